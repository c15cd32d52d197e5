// One playable sound: an OpenAL source with one buffer holding the whole
// decoded WAV or Ogg Vorbis file, read once through the file layer. Owns its
// source and the buffer attached to it. Needs the sound manager's context to
// be current; without one every operation is a quiet no-op, except that a
// sound file that cannot be opened is still reported. Problems become
// "SOUND ERROR" log lines, never failures. One engine thread.
#pragma once

#include <cstdint>

#include "ZarnMatrix4.h"
#include "ZarnString.h"
#include "ZarnVector3.h"

namespace Zarnock {

class Sound {
public:
    // Loads by the extension after the last "." ("wav", "WAV", "ogg", "OGG");
    // any other name gives a sound without buffer, silently. The source starts
    // relative to the listener and at it.
    explicit Sound(const String& fileName);
    virtual ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Playing a sound that plays restarts it.
    void Play(bool loop);
    void Stop();
    bool isPlaying();
    void setVolume(Number gain);
    void setPitch(Number pitch);
    // Apply whether or not the sound is positional.
    void setPositionalProperties(Number referenceDistance, Number maxDistance);
    // Off puts the source back at the listener, at rest and undirected.
    void setIsPositional(bool positional);
    // These three act only while the sound is positional.
    void setSoundPosition(Vector3 position);
    void setSoundVelocity(Vector3 velocity);
    void setSoundDirection(Vector3 direction);
    // Position and facing of an entity whose world matrix this is.
    void placeByMatrix(const Matrix4& world);

    // A new source at pitch 1, gain 1, rest, not looping; 0 when none can be
    // made. The second form attaches `buffer` to it.
    unsigned int GenSource();
    unsigned int GenSource(unsigned int buffer);
    // New buffers. A WAV file that cannot be opened gives 0; an Ogg file that
    // cannot be read gives an empty buffer, and so does a file whose samples
    // cannot play right (a coding, depth or channel count this output does
    // not take), with one line saying why.
    unsigned int loadWAV(const String& fileName);
    unsigned int loadOGG(const String& fileName);

    // Reads and clears OpenAL's pending error and reports it against
    // `operation`.
    void checkALError(const String& operation);
    void soundError(const String& message);
    void soundCheck(bool ok, const String& message);

    static std::uint32_t readByte32(const unsigned char* bytes);
    static std::uint16_t readByte16(const unsigned char* bytes);

    unsigned int getSoundSource() const { return soundSource; }
    bool getIsPositional() const { return isPositional; }

private:
    bool isPositional = false;
    unsigned int soundSource = 0;
};

// A new positional sound with these distances, not started: the sound of
// the scene and screen sound entities.
Sound* createPositionalSound(const String& fileName, Number referenceDistance, Number maxDistance);

// What an entity hands to a source or the listener: the translation row of
// its world matrix, and its -z axis turned and scaled by the matrix (not
// normalised).
Vector3 soundPositionOf(const Matrix4& world);
Vector3 soundFacingOf(const Matrix4& world);

}  // namespace Zarnock
