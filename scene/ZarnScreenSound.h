// Sound on 2D screens: the twins of the scene sound and its listener (see
// ZarnSoundEntity.h). Screen coordinates are used as sound coordinates
// unchanged, so with y down on the screen and the listener's up at +y, what
// is above on the screen sounds below.
#pragma once

#include "ZarnScreenEntity.h"
#include "ZarnSoundEntity.h"

namespace Zarnock {

class ScreenSound : public SoundEntity<ScreenEntity> {
public:
    using SoundEntity::SoundEntity;
};

class ScreenSoundListener : public SoundListenerEntity<ScreenEntity> {};

}  // namespace Zarnock
