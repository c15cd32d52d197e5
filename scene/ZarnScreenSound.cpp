/*
 * Places a positional sound, and the sound manager's listener, at their entity's concatenated
 * transform on each update. The screen sound deletes its sound when it dies.
 */
#include "ZarnScreenSound.h"

#include "ZarnCoreServices.h"
#include "ZarnSound.h"
#include "ZarnSoundManager.h"

namespace Zarnock {

ScreenSound::ScreenSound(const String& fileName, Number referenceDistance, Number maxDistance)
    : sound(createPositionalSound(fileName, referenceDistance, maxDistance)) {}

ScreenSound::~ScreenSound() { delete sound; }

// The sound is placed only here, so it moves only when updated.
void ScreenSound::Update() { sound->placeByMatrix(getConcatenatedMatrix()); }

void ScreenSoundListener::Update() {
    CoreServices::getInstance()->getSoundManager()->placeListenerByMatrix(getConcatenatedMatrix());
}

}  // namespace Zarnock
