#include "ZarnSoundManager.h"

#include <AL/al.h>

#include "ZarnLogger.h"
#include "ZarnSound.h"

namespace Zarnock {

namespace {

// The listener at the origin, at rest, facing -z with +y up.
constexpr ALfloat INITIAL_POSITION[] = {0, 0, 0};
constexpr ALfloat INITIAL_VELOCITY[] = {0, 0, 0};
constexpr ALfloat INITIAL_ORIENTATION[] = {0, 0, -1, 0, 1, 0};

}  // namespace

SoundManager::SoundManager()
{
    initAL();
}

SoundManager::~SoundManager()
{
    if (context)
        alcSuspendContext(context);
    closeOutput();
}

void SoundManager::initAL()
{
    alGetError();
    if (alcGetCurrentContext()) {
        Logger::log("AL already initialized\n");
        return;
    }
    device = alcOpenDevice(nullptr);
    context = nullptr;
    if (!device) {
        Logger::log("InitializeAL: Cannot open preferred device\n");
        return;
    }
    // The remaining failures close what was opened, without a log line.
    if (alcGetError(device) != ALC_NO_ERROR) {
        closeOutput();
        return;
    }
    context = alcCreateContext(device, nullptr);
    if (!context || alcGetError(device) != ALC_NO_ERROR ||
        alcMakeContextCurrent(context) != ALC_TRUE || alcGetError(device) != ALC_NO_ERROR) {
        closeOutput();
        return;
    }
    alGetError();
    alListenerfv(AL_POSITION, INITIAL_POSITION);
    alListenerfv(AL_VELOCITY, INITIAL_VELOCITY);
    alListenerfv(AL_ORIENTATION, INITIAL_ORIENTATION);
    alGetError();
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    Logger::log("OpenAL initialized...\n");
}

// Also unwinds a half-opened output, whose context may not be current yet.
// Destroying the current context would leave the library pointing at it.
// OpenAL frees the sources and buffers still made on them.
void SoundManager::closeOutput()
{
    if (context) {
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device)
        alcCloseDevice(device);
    device = nullptr;
    context = nullptr;
}

void SoundManager::setListenerPosition(Vector3 position)
{
    const ALfloat values[] = {ALfloat(position.x), ALfloat(position.y), ALfloat(position.z)};
    alListenerfv(AL_POSITION, values);
}

void SoundManager::setListenerOrientation(Vector3 facing)
{
    const ALfloat values[] = {ALfloat(facing.x),      ALfloat(facing.y),
                              ALfloat(facing.z),      INITIAL_ORIENTATION[3],
                              INITIAL_ORIENTATION[4], INITIAL_ORIENTATION[5]};
    alListenerfv(AL_ORIENTATION, values);
}

void SoundManager::setGlobalVolume(Number gain)
{
    alListenerf(AL_GAIN, ALfloat(gain));
}

void SoundManager::placeListenerByMatrix(const Matrix4& world)
{
    setListenerPosition(soundPositionOf(world));
    setListenerOrientation(soundFacingOf(world));
}

}  // namespace Zarnock
