// The sound entities of scenes and screens, one template over the entity
// base each: a sound entity owns a positional Sound and moves its source to
// the entity's world position and facing on every update; a listener entity
// moves the one OpenAL listener (the services' sound manager) the same way,
// so the last listener updated in a frame wins. One engine thread.
#pragma once

#include "ZarnMatrix4.h"
#include "ZarnSound.h"

namespace Zarnock {

template <class Base>
class SoundEntity : public Base {
public:
    // The sound is made positional with these distances, and not started.
    SoundEntity(const String& fileName, Number referenceDistance, Number maxDistance)
        : sound(createPositionalSound(fileName, referenceDistance, maxDistance))
    {
    }
    ~SoundEntity() override { delete sound; }

    void Update() override { sound->placeByMatrix(this->getWorldMatrix()); }
    Sound* getSound() const { return sound; }

private:
    Sound* sound = nullptr;
};

// Places the services' listener as an entity with this world matrix.
void placeListenerOfServices(const Matrix4& world);

template <class Base>
class SoundListenerEntity : public Base {
public:
    void Update() override { placeListenerOfServices(this->getWorldMatrix()); }
};

}  // namespace Zarnock
