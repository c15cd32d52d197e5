// The audio output: opens the default OpenAL device and a current context,
// and steers the one listener. The core services own one; scripts may make
// more. An output that failed to open leaves the manager silent, and sounds
// made meanwhile simply play nowhere. One engine thread.
#pragma once

#include <AL/alc.h>

#include "ZarnVector3.h"

namespace Zarnock {

class SoundManager {
public:
    SoundManager();
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Opens a device and a context and makes it current. Called again while
    // open, it opens a further pair and leaves the first one as it is.
    void initAL();

    void setListenerPosition(Vector3 position);
    // Faces the listener along `facing`, keeping the up vector (0, 1, 0).
    void setListenerOrientation(Vector3 facing);
    // Scales every source.
    void setGlobalVolume(Number gain);

    bool isOpen() const { return context != nullptr; }

private:
    void closeOutput();

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

}  // namespace Zarnock
