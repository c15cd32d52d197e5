#include "ZarnEventDispatcher.h"

#include <algorithm>

#include "ZarnEvent.h"

namespace Zarnock {

EventDispatcher::~EventDispatcher() { *alive = false; }

void EventDispatcher::addEventListener(EventHandler* handler, int code) {
    registrations.push_back({handler, code});
}

void EventDispatcher::removeEventListener(EventHandler* handler, int code) {
    std::erase_if(registrations, [&](const Registration& entry) {
        return entry.handler == handler && entry.eventCode == code;
    });
}

void EventDispatcher::removeAllHandlersForListener(void* listener) {
    std::erase_if(registrations, [&](const Registration& entry) {
        return static_cast<void*>(entry.handler) == listener;
    });
}

void EventDispatcher::removeAllHandlers() { registrations.clear(); }

void EventDispatcher::dispatchEvent(Event* event, int code) {
    deliver(event, code);
    // The event is ours even when a handler destroyed this dispatcher.
    delete event;
}

void EventDispatcher::dispatchEventNoDelete(Event* event, int code) { deliver(event, code); }

void EventDispatcher::__dispatchEvent(Event* event, int code) { deliver(event, code); }

// Walks the live list by position and reads its length again after every
// call: an entry appended by a handler is reached in this delivery, and
// removing the current entry skips the one that moves into its place.
void EventDispatcher::deliver(Event* event, int code) {
    if (!event) {
        return;
    }
    event->setDispatcher(this);
    event->setEventCode(code);
    const std::shared_ptr<bool> stillAlive = alive;
    for (size_t i = 0; *stillAlive && i < registrations.size(); ++i) {
        if (registrations[i].eventCode != code) {
            continue;
        }
        registrations[i].handler->handleEvent(event);
        EventHandler::secondaryHandler(event);
    }
}

}  // namespace Zarnock
