// Sound in 3D scenes: a scene sound owns a positional sound placed by its
// world matrix; a scene sound listener places the listener (see
// ZarnSoundEntity.h).
#pragma once

#include "ZarnSceneEntity.h"
#include "ZarnSoundEntity.h"

namespace Zarnock {

class SceneSound : public SoundEntity<SceneEntity> {
public:
    using SoundEntity::SoundEntity;
};

class SceneSoundListener : public SoundListenerEntity<SceneEntity> {};

}  // namespace Zarnock
