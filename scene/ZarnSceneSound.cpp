/*
 * Each Update hands the entity's concatenated matrix either to its owned positional sound or to
 * the sound manager's listener, so both follow every parent transform.
 */
#include "ZarnSceneSound.h"

#include "ZarnCoreServices.h"
#include "ZarnSound.h"
#include "ZarnSoundManager.h"

namespace Zarnock {

SceneSound::SceneSound(const String& fileName, Number referenceDistance, Number maxDistance)
    : sound(createPositionalSound(fileName, referenceDistance, maxDistance)) {}

SceneSound::~SceneSound() { delete sound; }

void SceneSound::Update() { sound->placeByMatrix(getConcatenatedMatrix()); }

void SceneSoundListener::Update() {
    CoreServices::getInstance()->getSoundManager()->placeListenerByMatrix(getConcatenatedMatrix());
}

}  // namespace Zarnock
