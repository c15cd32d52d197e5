// Sound on 2D screens: the twins of the scene sound and its listener, placed
// by the screen entity's world matrix. Screen coordinates are used as sound
// coordinates unchanged, so with y down on the screen and the listener's up
// at +y, what is above on the screen sounds below.
#pragma once

#include "ZarnScreenEntity.h"

namespace Zarnock {

class Sound;

class ScreenSound : public ScreenEntity {
public:
    // The sound is made positional with these distances, and not started.
    ScreenSound(const String& fileName, Number referenceDistance, Number maxDistance);
    ~ScreenSound() override;

    void Update() override;
    Sound* getSound() const { return sound; }

private:
    Sound* sound = nullptr;
};

class ScreenSoundListener : public ScreenEntity {
public:
    ScreenSoundListener() = default;
    ~ScreenSoundListener() override = default;

    void Update() override;
};

}  // namespace Zarnock
