// Rows of the sound classes and the scene and screen sound entities. OpenAL
// buffer and source numbers cross as handles to new cells holding them.
#include "ZarnLuaBinding.h"
#include "ZarnSceneSound.h"
#include "ZarnScreenSound.h"
#include "ZarnSound.h"
#include "ZarnSoundManager.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

using namespace bind;

namespace {

using ALName = Cell<unsigned int>;

}  // namespace

// Only the return of loadWAV and loadOGG is wrapped as ALName. GenSource, picked by its
// unsigned-to-unsigned signature, also takes its argument as ALName, so the handle a load returns
// can go straight into GenSource, and the source comes back as another handle. SceneSound and
// ScreenSound have no defaults, so their String and both Numbers are always required. The two
// listener classes bind nothing beyond construction, Update and deletion, and SoundManager takes
// no constructor arguments.
const Row soundRows[] = {
    {"Sound", constructor<Sound(const String&)>},
    // Only a boolean is taken: a number plays without looping.
    {"Sound_Play", method<&Sound::Play, Defaults<false>>},
    {"Sound_Stop", method<&Sound::Stop>},
    {"Sound_setVolume", method<&Sound::setVolume>},
    {"Sound_setPitch", method<&Sound::setPitch>},
    {"Sound_isPlaying", method<&Sound::isPlaying>},
    {"Sound_setIsPositional", method<&Sound::setIsPositional>},
    {"Sound_setSoundPosition", method<&Sound::setSoundPosition>},
    {"Sound_setSoundVelocity", method<&Sound::setSoundVelocity>},
    {"Sound_setSoundDirection", method<&Sound::setSoundDirection>},
    {"Sound_setPositionalProperties", method<&Sound::setPositionalProperties>},
    {"Sound_loadWAV", method<&Sound::loadWAV, Returns<ALName>>},
    {"Sound_loadOGG", method<&Sound::loadOGG, Returns<ALName>>},
    {"Sound_GenSource",
     method<pick<unsigned int(unsigned int)>(&Sound::GenSource), Args<ALName>, Returns<ALName>>},
    {"Sound_checkALError", method<&Sound::checkALError>},
    {"Sound_soundError", method<&Sound::soundError>},
    {"Sound_soundCheck", method<&Sound::soundCheck>},
    {"delete_Sound", destructor<Sound>},

    {"SoundManager", constructor<SoundManager()>},
    {"SoundManager_setListenerPosition", method<&SoundManager::setListenerPosition>},
    {"SoundManager_setListenerOrientation", method<&SoundManager::setListenerOrientation>},
    {"SoundManager_initAL", method<&SoundManager::initAL>},
    {"SoundManager_setGlobalVolume", method<&SoundManager::setGlobalVolume>},
    {"delete_SoundManager", destructor<SoundManager>},

    {"SceneSound", constructor<SceneSound(const String&, Number, Number)>},
    {"SceneSound_Update", method<&SceneSound::Update>},
    {"SceneSound_getSound", method<&SceneSound::getSound>},
    {"delete_SceneSound", destructor<SceneSound>},

    {"SceneSoundListener", constructor<SceneSoundListener()>},
    {"SceneSoundListener_Update", method<&SceneSoundListener::Update>},
    {"delete_SceneSoundListener", destructor<SceneSoundListener>},

    {"ScreenSound", constructor<ScreenSound(const String&, Number, Number)>},
    {"ScreenSound_Update", method<&ScreenSound::Update>},
    {"ScreenSound_getSound", method<&ScreenSound::getSound>},
    {"delete_ScreenSound", destructor<ScreenSound>},

    {"ScreenSoundListener", constructor<ScreenSoundListener()>},
    {"ScreenSoundListener_Update", method<&ScreenSoundListener::Update>},
    {"delete_ScreenSoundListener", destructor<ScreenSoundListener>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
