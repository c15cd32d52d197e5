// Sound in 3D scenes. A scene sound owns a positional Sound and moves its
// source to the entity's world position and facing on every update; a scene
// sound listener moves the one OpenAL listener (through the services' sound
// manager) the same way. The last listener updated in a frame wins.
#pragma once

#include "ZarnSceneEntity.h"

namespace Zarnock {

class Sound;

class SceneSound : public SceneEntity {
public:
    // The sound is made positional with these distances, and not started.
    SceneSound(const String& fileName, Number referenceDistance, Number maxDistance);
    ~SceneSound() override;

    void Update() override;
    Sound* getSound() const { return sound; }

private:
    Sound* sound = nullptr;
};

class SceneSoundListener : public SceneEntity {
public:
    SceneSoundListener() = default;
    ~SceneSoundListener() override = default;

    void Update() override;
};

}  // namespace Zarnock
