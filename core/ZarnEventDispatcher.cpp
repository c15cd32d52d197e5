#include "ZarnEventDispatcher.h"

#include <algorithm>

#include "ZarnEvent.h"

namespace Zarnock {

// A null handler stands in the list but is never called.
void EventDispatcher::addEventListener(EventHandler* handler, int code)
{
    registrations.push_back({handler, code, handler ? handler->watch() : LifetimeWatch()});
}

void EventDispatcher::removeEventListener(EventHandler* handler, int code)
{
    std::erase_if(registrations, [&](const Registration& entry) {
        return entry.handler == handler && entry.eventCode == code;
    });
}

void EventDispatcher::removeAllHandlersForListener(void* listener)
{
    std::erase_if(registrations, [&](const Registration& entry) {
        return static_cast<void*>(entry.handler) == listener;
    });
}

void EventDispatcher::removeAllHandlers()
{
    registrations.clear();
}

void EventDispatcher::removeAllHandlersExcept(EventHandler* kept)
{
    std::erase_if(registrations, [&](const Registration& entry) { return entry.handler != kept; });
}

void EventDispatcher::dispatchEvent(Event* event, int code)
{
    deliver(event, code);
    // The event is ours even when a handler destroyed this dispatcher.
    delete event;
}

void EventDispatcher::dispatchEventNoDelete(Event* event, int code)
{
    deliver(event, code);
}

void EventDispatcher::__dispatchEvent(Event* event, int code)
{
    deliver(event, code);
}

// Walks the live list by position and reads its length again after every
// call: an entry appended by a handler is reached in this delivery, and
// removing the current entry skips the one that moves into its place. An
// entry whose handler died meanwhile is passed over, and the walk stops once
// a handler has destroyed this dispatcher.
void EventDispatcher::deliver(Event* event, int code)
{
    if (!event) {
        return;
    }
    event->setDispatcher(this);
    event->setEventCode(code);
    const LifetimeWatch self = watch();
    for (size_t i = 0; self.alive() && i < registrations.size(); ++i) {
        const Registration& entry = registrations[i];
        if (entry.eventCode != code || !entry.handlerLife.alive()) {
            continue;
        }
        // The call may change the list, so the entry is not read after it.
        entry.handler->handleEvent(event);
        EventHandler::secondaryHandler(event);
    }
}

}  // namespace Zarnock
