// The audio output: opens the default OpenAL device and a current context,
// and steers the one listener. The core services own one; scripts may make
// more, which stay closed while an output is open. An output that failed to
// open leaves the manager silent, and sounds made meanwhile are quiet no-ops.
// One engine thread.
#pragma once

#include <AL/alc.h>

#include "ZarnMatrix4.h"
#include "ZarnVector3.h"

namespace Zarnock {

class SoundManager {
public:
    SoundManager();
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Opens a device and a context and makes it current. While any context
    // is current (this manager's or another's) it only says so: sounds made
    // on that context must keep talking to it.
    void initAL();
    // Releases the context and closes the device; the manager stays closed
    // until the next initAL. The game calls it when its loop ends.
    void closeOutput();

    void setListenerPosition(Vector3 position);
    // Faces the listener along `facing`, keeping the up vector (0, 1, 0).
    void setListenerOrientation(Vector3 facing);
    // Scales every source.
    void setGlobalVolume(Number gain);
    // Position and facing of an entity whose world matrix this is.
    void placeListenerByMatrix(const Matrix4& world);

    bool isOpen() const { return context != nullptr; }

private:
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

}  // namespace Zarnock
