/*
 * Implements a playable sound over OpenAL. The constructor picks a loader by file extension,
 * attaches the resulting buffer to a new source, and then puts the source back at the listener.
 * The destructor finds the buffer through that source, so the two are freed together. The
 * position, velocity and direction setters reach the source only while the sound is positional,
 * and placeByMatrix feeds them from a world matrix. OpenAL's pending error is read after each step
 * and becomes a log line.
 */
#include "ZarnSound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "ZarnLogger.h"

namespace Zarnock {

namespace {

// Maps OpenAL's error codes to the text logged after an operation's name; any code outside the
// five listed gets the generic text.
const char* alErrorText(ALenum error)
{
    switch (error) {
    case AL_INVALID_NAME:
        return "AL error: a bad name (ID) was passed to an OpenAL function";
    case AL_INVALID_ENUM:
        return "AL error: an invalid enum value was passed to an OpenAL function";
    case AL_INVALID_VALUE:
        return "AL error: an invalid value was passed to an OpenAL function";
    case AL_INVALID_OPERATION:
        return "AL error: the requested operation is not valid";
    case AL_OUT_OF_MEMORY:
        return "AL error: the requested operation resulted in OpenAL running out of memory";
    default:
        return "AL error: unknown error";
    }
}

void setSourceVector(unsigned int source, ALenum property, const Vector3& value)
{
    alSource3f(source, property, ALfloat(value.x), ALfloat(value.y), ALfloat(value.z));
}

}  // namespace

Sound::Sound(const String& fileName)
{
    const size_t dot = fileName.rfind(".");
    // Only the text after the last dot counts: "a.tar.ogg" gives "ogg", and a name without a dot
    // gives an empty extension, so no loader runs and buffer stays 0. Mixed case such as "Wav"
    // matches neither branch.
    const String extension = dot == String::npos ? String() : fileName.substr(dot + 1);
    ALuint buffer = 0;
    if (extension == "wav" || extension == "WAV") {
        buffer = loadWAV(fileName);
    } else if (extension == "ogg" || extension == "OGG") {
        buffer = loadOGG(fileName);
    }
    // A buffer of 0 gives a source with no buffer attached.
    soundSource = GenSource(buffer);
    // Past OpenAL's source limit no source holds the buffer, and the
    // destructor finds it only through the source.
    if (!soundSource && buffer)
        alDeleteBuffers(1, &buffer);
    // Must follow GenSource, because it writes to the source just made.
    setIsPositional(false);
}

// The buffer goes with the source: nothing else refers to it. A buffer that
// a script attached to a further source stays (OpenAL refuses to delete a
// buffer in use), and that refusal is nobody's error to report.
Sound::~Sound()
{
    Logger::log("destroying sound...\n");
    if (!soundSource || !alcGetCurrentContext())
        return;
    ALint buffer = 0;
    // The buffer name has to be read before the source is deleted, since the source is the only
    // thing holding it.
    alGetSourcei(soundSource, AL_BUFFER, &buffer);
    alDeleteSources(1, &soundSource);
    const ALuint bufferName = ALuint(buffer);
    if (bufferName)
        alDeleteBuffers(1, &bufferName);
    // Clears the error left by a refused buffer deletion, so the next checkALError does not report
    // it against an unrelated operation.
    alGetError();
}

void Sound::Play(bool loop)
{
    // Looping is written on every call, so an earlier loop setting never carries over.
    alSourcei(soundSource, AL_LOOPING, loop ? 1 : 0);
    alSourcePlay(soundSource);
}

void Sound::Stop()
{
    alSourceStop(soundSource);
}

bool Sound::isPlaying()
{
    ALint state = 0;
    alGetSourcei(soundSource, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void Sound::setVolume(Number gain)
{
    alSourcef(soundSource, AL_GAIN, ALfloat(gain));
}

void Sound::setPitch(Number pitch)
{
    alSourcef(soundSource, AL_PITCH, ALfloat(pitch));
}

void Sound::setPositionalProperties(Number referenceDistance, Number maxDistance)
{
    alSourcef(soundSource, AL_REFERENCE_DISTANCE, ALfloat(referenceDistance));
    alSourcef(soundSource, AL_MAX_DISTANCE, ALfloat(maxDistance));
}

void Sound::setIsPositional(bool positional)
{
    isPositional = positional;
    if (positional) {
        // World coordinates from here on; the source keeps whatever position it last had.
        alSourcei(soundSource, AL_SOURCE_RELATIVE, AL_FALSE);
        return;
    }
    // Relative to the listener and at zero offset, the sound stays at the listener wherever the
    // listener moves.
    alSourcei(soundSource, AL_SOURCE_RELATIVE, AL_TRUE);
    for (ALenum property : {AL_POSITION, AL_VELOCITY, AL_DIRECTION})
        setSourceVector(soundSource, property, Vector3());
}

void Sound::setSoundPosition(Vector3 position)
{
    // While the sound is not positional, the value is dropped rather than stored, so switching
    // positional on later does not apply it.
    if (isPositional)
        setSourceVector(soundSource, AL_POSITION, position);
}

void Sound::setSoundVelocity(Vector3 velocity)
{
    if (isPositional)
        setSourceVector(soundSource, AL_VELOCITY, velocity);
}

void Sound::setSoundDirection(Vector3 direction)
{
    if (isPositional)
        setSourceVector(soundSource, AL_DIRECTION, direction);
}

void Sound::placeByMatrix(const Matrix4& world)
{
    // Velocity is left untouched, and both calls are dropped for a non-positional sound.
    setSoundPosition(soundPositionOf(world));
    setSoundDirection(soundFacingOf(world));
}

// Without a context OpenAL makes no names and reports every call as invalid,
// so a silent machine would log errors for each sound: nothing is tried.
unsigned int Sound::GenSource()
{
    if (!alcGetCurrentContext())
        return 0;
    // Clears any earlier pending error, so the check below blames only alGenSources.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    // If generation fails, the source stays 0 and 0 is what is returned.
    checkALError("Generating sources");
    alSourcef(source, AL_PITCH, 1);
    alSourcef(source, AL_GAIN, 1);
    setSourceVector(source, AL_POSITION, Vector3());
    setSourceVector(source, AL_VELOCITY, Vector3());
    alSourcei(source, AL_LOOPING, AL_FALSE);
    checkALError("Setting source properties");
    return source;
}

unsigned int Sound::GenSource(unsigned int buffer)
{
    if (!alcGetCurrentContext())
        return 0;
    alGetError();
    const unsigned int source = GenSource();
    alSourcei(source, AL_BUFFER, ALint(buffer));
    checkALError("Setting source buffer");
    return source;
}

void Sound::checkALError(const String& operation)
{
    // Reading the error clears it, so each check covers only the calls made since the last read.
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        soundError(operation + ": " + alErrorText(error));
}

void Sound::soundError(const String& message)
{
    Logger::log("SOUND ERROR: %s\n", message.c_str());
}

void Sound::soundCheck(bool ok, const String& message)
{
    if (!ok)
        soundError(message);
}

std::uint32_t Sound::readByte32(const unsigned char* bytes)
{
    // The bytes are little-endian: {0x01, 0x02, 0x00, 0x00} gives 513. Casting each byte before
    // the shift keeps bytes[3] << 24 within unsigned range.
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

std::uint16_t Sound::readByte16(const unsigned char* bytes)
{
    // {0x10, 0x27} gives 0x2710, which is 10000.
    return std::uint16_t(bytes[0] | bytes[1] << 8);
}

Sound* createPositionalSound(const String& fileName, Number referenceDistance, Number maxDistance)
{
    // The sound is returned raw, and the caller deletes it.
    auto* sound = new Sound(fileName);
    // Made positional first, so later position, velocity and direction calls take effect.
    sound->setIsPositional(true);
    sound->setPositionalProperties(referenceDistance, maxDistance);
    return sound;
}

Vector3 soundPositionOf(const Matrix4& world)
{
    // Reads the fourth row, the translation: a matrix translating by (3, 4, 5) gives (3, 4, 5).
    return Vector3(world[3][0], world[3][1], world[3][2]);
}

// (0, 0, -1) as a row vector times the matrix: minus its third row.
Vector3 soundFacingOf(const Matrix4& world)
{
    // The identity matrix gives (0, 0, -1), which is the listener's initial facing.
    return Vector3(-world[2][0], -world[2][1], -world[2][2]);
}

}  // namespace Zarnock
