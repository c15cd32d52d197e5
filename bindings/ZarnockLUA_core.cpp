// Rows of the core, the services, input and the module and view bases.
#include "ZarnCore.h"
#include "ZarnCoreInput.h"
#include "ZarnCoreServices.h"
#include "ZarnInputEvent.h"
#include "ZarnLuaBinding.h"
#include "ZarnModule.h"
#include "ZarnockLUA_rows.h"
#include "ZarnockView.h"

namespace Zarnock::zarncore {

using namespace bind;

// Key codes are declared int but cross as handles to 4-byte cells.
using KeyCell = Cell<ZarnKEY>;

// Args<KeyCell> makes the key argument of getKeyState and setKeyState a handle to a cell of
// ZarnKEY's width, and Returns<KeyCell> does the same for getKey's result; Returns<Cell<unsigned
// int>> likewise gives getTicks a cell result. The FieldAddress getters yield the field's address
// rather than its value, so a script reads or writes key and the joystick fields through that
// handle; InputEvent has setters only for mouseButton and timestamp. Of the five string results,
// three are marked NewString and two ScriptString, choosing the newString and scriptString result
// forms. Static rows such as getInstance and setInstance need no object handle.
const Row coreRows[] = {
    {"Core_Update", method<&Core::Update>},
    {"Core_enableMouse", method<&Core::enableMouse>},
    {"Core_setCursor", method<&Core::setCursor>},
    {"Core_createThread", method<&Core::createThread>},
    {"Core_lockMutex", method<&Core::lockMutex>},
    {"Core_unlockMutex", method<&Core::unlockMutex>},
    {"Core_createMutex", method<&Core::createMutex>},
    {"Core_copyStringToClipboard", method<&Core::copyStringToClipboard>},
    {"Core_getClipboardString", method<&Core::getClipboardString, Returns<NewString>>},
    {"Core_getServices", method<&Core::getServices>},
    {"Core_getFPS", method<&Core::getFPS>},
    {"Core_Shutdown", method<&Core::Shutdown>},
    {"Core_isFullscreen", method<&Core::isFullscreen>},
    {"Core_getAALevel", method<&Core::getAALevel>},
    {"Core_getInput", method<&Core::getInput>},
    {"Core_getXRes", method<&Core::getXRes>},
    {"Core_getYRes", method<&Core::getYRes>},
    {"Core_getNumVideoModes", method<&Core::getNumVideoModes>},
    {"Core_createFolder", method<&Core::createFolder>},
    {"Core_copyDiskItem", method<&Core::copyDiskItem>},
    {"Core_moveDiskItem", method<&Core::moveDiskItem>},
    {"Core_removeDiskItem", method<&Core::removeDiskItem>},
    {"Core_openFolderPicker", method<&Core::openFolderPicker, Returns<NewString>>},
    {"Core_setVideoModeIndex", method<&Core::setVideoModeIndex>},
    {"Core_setVideoMode", method<&Core::setVideoMode>},
    {"Core_resizeTo", method<&Core::resizeTo>},
    {"Core_doSleep", method<&Core::doSleep>},
    {"Core_getElapsed", method<&Core::getElapsed>},
    {"Core_getTicks", method<&Core::getTicks, Returns<Cell<unsigned int>>>},
    {"Core_getTicksFloat", method<&Core::getTicksFloat>},
    {"Core_setUserPointer", method<&Core::setUserPointer>},
    {"Core_getUserPointer", method<&Core::getUserPointer>},
    {"Core_getDefaultWorkingDirectory",
     method<&Core::getDefaultWorkingDirectory, Returns<ScriptString>>},
    {"Core_getUserHomeDirectory", method<&Core::getUserHomeDirectory, Returns<ScriptString>>},
    {"delete_Core", destructor<Core>},

    {"CoreServices_getInstance", staticMethod<&CoreServices::getInstance>},
    {"CoreServices_setInstance", staticMethod<&CoreServices::setInstance>},
    {"CoreServices_getRenderMutex", staticMethod<&CoreServices::getRenderMutex>},
    {"CoreServices_setRenderer", method<&CoreServices::setRenderer>},
    {"CoreServices_getRenderer", method<&CoreServices::getRenderer>},
    {"CoreServices_Update", method<&CoreServices::Update>},
    {"CoreServices_setCore", method<&CoreServices::setCore>},
    {"CoreServices_getCore", method<&CoreServices::getCore>},
    {"CoreServices_installModule", method<&CoreServices::installModule>},
    {"CoreServices_getMaterialManager", method<&CoreServices::getMaterialManager>},
    {"CoreServices_getScreenManager", method<&CoreServices::getScreenManager>},
    {"CoreServices_getSceneManager", method<&CoreServices::getSceneManager>},
    {"CoreServices_getTimerManager", method<&CoreServices::getTimerManager>},
    {"CoreServices_getTweenManager", method<&CoreServices::getTweenManager>},
    {"CoreServices_getResourceManager", method<&CoreServices::getResourceManager>},
    {"CoreServices_getSoundManager", method<&CoreServices::getSoundManager>},
    {"CoreServices_getFontManager", method<&CoreServices::getFontManager>},
    {"CoreServices_getConfig", method<&CoreServices::getConfig>},
    {"CoreServices_getScreenInfo", method<&CoreServices::getScreenInfo>},
    {"delete_CoreServices", destructor<CoreServices>},

    {"CoreInput", constructor<CoreInput()>},
    {"CoreInput_getMousePosition", method<&CoreInput::getMousePosition>},
    {"CoreInput_getKeyState", method<&CoreInput::getKeyState, Args<KeyCell>>},
    {"CoreInput_getMouseDelta", method<&CoreInput::getMouseDelta>},
    {"CoreInput_getMouseButtonState", method<&CoreInput::getMouseButtonState>},
    {"CoreInput_getNumJoysticks", method<&CoreInput::getNumJoysticks>},
    {"CoreInput_getJoystickInfoByIndex", method<&CoreInput::getJoystickInfoByIndex>},
    {"CoreInput_getJoystickInfoByID", method<&CoreInput::getJoystickInfoByID>},
    {"CoreInput_addJoystick", method<&CoreInput::addJoystick>},
    {"CoreInput_removeJoystick", method<&CoreInput::removeJoystick>},
    {"CoreInput_joystickAxisMoved", method<&CoreInput::joystickAxisMoved>},
    {"CoreInput_joystickButtonDown", method<&CoreInput::joystickButtonDown>},
    {"CoreInput_joystickButtonUp", method<&CoreInput::joystickButtonUp>},
    {"CoreInput_mouseWheelUp", method<&CoreInput::mouseWheelUp>},
    {"CoreInput_mouseWheelDown", method<&CoreInput::mouseWheelDown>},
    {"CoreInput_setMouseButtonState", method<&CoreInput::setMouseButtonState>},
    {"CoreInput_setMousePosition", method<&CoreInput::setMousePosition>},
    {"CoreInput_setKeyState", method<&CoreInput::setKeyState, Args<KeyCell>>},
    {"CoreInput_setDeltaPosition", method<&CoreInput::setDeltaPosition>},
    {"CoreInput_createEvent", staticMethod<&CoreInput::createEvent>},
    {"delete_CoreInput", destructor<CoreInput>},

    {"InputEvent_get_mouseButton", getter<&InputEvent::mouseButton>},
    {"InputEvent_get_mousePosition", getter<&InputEvent::mousePosition>},
    {"InputEvent_get_key", getter<&InputEvent::key, FieldAddress>},
    {"InputEvent_get_charCode", getter<&InputEvent::charCode>},
    {"InputEvent_get_timestamp", getter<&InputEvent::timestamp>},
    {"InputEvent_get_joystickDeviceID", getter<&InputEvent::joystickDeviceID, FieldAddress>},
    {"InputEvent_get_joystickAxisValue", getter<&InputEvent::joystickAxisValue, FieldAddress>},
    {"InputEvent_get_joystickButton", getter<&InputEvent::joystickButton, FieldAddress>},
    {"InputEvent_get_joystickAxis", getter<&InputEvent::joystickAxis, FieldAddress>},
    {"InputEvent_set_mouseButton", setter<&InputEvent::mouseButton>},
    {"InputEvent_set_timestamp", setter<&InputEvent::timestamp>},
    {"InputEvent", constructor<InputEvent()>},
    {"InputEvent_getMousePosition", method<&InputEvent::getMousePosition>},
    {"InputEvent_getKey", method<&InputEvent::getKey, Returns<KeyCell>>},
    {"InputEvent_getMouseButton", method<&InputEvent::getMouseButton>},
    {"InputEvent_keyCode", method<&InputEvent::keyCode>},
    {"delete_InputEvent", destructor<InputEvent>},

    {"ZarnockModule", constructor<ZarnockModule()>},
    {"ZarnockModule_getType", method<&ZarnockModule::getType>},
    {"delete_ZarnockModule", destructor<ZarnockModule>},

    {"ZarnockViewBase", constructor<ZarnockViewBase()>},
    {"delete_ZarnockViewBase", destructor<ZarnockViewBase>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
