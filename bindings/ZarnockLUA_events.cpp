// Rows of the event classes and the logger.
#include "ZarnEvent.h"
#include "ZarnEventDispatcher.h"
#include "ZarnLogger.h"
#include "ZarnLuaBinding.h"
#include "ZarnLuaEventHandler.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

namespace {

// A script's text is written as it stands, never read as a format.
void logText(const char* text)
{
    // A null pointer from the script logs nothing, so the argument matched to %s in Logger::log is
    // never null.
    if (text)
        Logger::log("%s", text);
}

}  // namespace

using namespace bind;

// Logger_log goes through logText instead of binding Logger::log directly, so script text never
// becomes the format, while Logger_logw is bound to the member as it stands. The EventHandler row
// calls createLuaEventHandler in place of a constructor<> instantiation, but delete_EventHandler
// still uses destructor<EventHandler>. Event_getEventType's result crosses as a new String object
// through Returns<NewString>. The null pair closes the table, so new rows go above it.
const Row eventRows[] = {
    {"Event", constructor<Event()>},
    {"Event_getEventCode", method<&Event::getEventCode>},
    {"Event_getDispatcher", method<&Event::getDispatcher>},
    {"Event_setEventCode", method<&Event::setEventCode>},
    {"Event_setDispatcher", method<&Event::setDispatcher>},
    {"Event_getEventType", method<&Event::getEventType, Returns<NewString>>},
    {"delete_Event", destructor<Event>},

    {"EventDispatcher", constructor<EventDispatcher()>},
    {"EventDispatcher_removeAllHandlers", method<&EventDispatcher::removeAllHandlers>},
    {"EventDispatcher_removeAllHandlersForListener",
     method<&EventDispatcher::removeAllHandlersForListener>},
    {"EventDispatcher_addEventListener", method<&EventDispatcher::addEventListener>},
    {"EventDispatcher_removeEventListener", method<&EventDispatcher::removeEventListener>},
    {"EventDispatcher___dispatchEvent", method<&EventDispatcher::__dispatchEvent>},
    {"EventDispatcher_dispatchEvent", method<&EventDispatcher::dispatchEvent>},
    {"EventDispatcher_dispatchEventNoDelete", method<&EventDispatcher::dispatchEventNoDelete>},
    {"delete_EventDispatcher", destructor<EventDispatcher>},

    {"EventHandler", createLuaEventHandler},
    {"delete_EventHandler", destructor<EventHandler>},

    {"Logger", constructor<Logger()>},
    {"Logger_log", staticMethod<&logText>},
    {"Logger_logw", staticMethod<&Logger::logw>},
    {"delete_Logger", destructor<Logger>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
