// An event handler that sends events to an ordered list of (handler, code)
// registrations. The list does not own its handlers. Main thread only.
// Delivery is synchronous and walks the live list by position, so handlers may
// register, unregister, delete each other or destroy this dispatcher while it
// is delivering.
#pragma once

#include <vector>

#include "ZarnEventHandler.h"

namespace Zarnock {

class Event;

class EventDispatcher : public EventHandler {
public:
    EventDispatcher() = default;

    // Registrations refer to this object: a copy would hold entries that their
    // handlers never remove.
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Appends; the same pair may stand in the list more than once.
    void addEventListener(EventHandler* handler, int code);
    // Removes every entry of that pair; the rest keep their order.
    void removeEventListener(EventHandler* handler, int code);
    // Removes every entry whose handler is at that address, whatever its code.
    // The address is compared with the stored EventHandler*: engine code
    // passes static_cast<EventHandler*>(object), which differs from the
    // object's own address when EventHandler is not its first base.
    void removeAllHandlersForListener(void* listener);
    void removeAllHandlers();
    // Removes every entry but those of that handler, which keep their order.
    void removeAllHandlersExcept(EventHandler* kept);

    // Stamps the event with this dispatcher and the code, calls the handlers
    // registered for the code in order of registration, then deletes the
    // event. A null event is ignored.
    void dispatchEvent(Event* event, int code);
    // The same delivery; the event stays the caller's.
    void dispatchEventNoDelete(Event* event, int code);
    void __dispatchEvent(Event* event, int code);
    // Entries in the list, for checks that nothing stays registered.
    size_t getRegistrationCount() const { return registrations.size(); }

private:
    struct Registration {
        EventHandler* handler;
        int eventCode;
        // A handler deleted without unregistering is passed over, not called.
        LifetimeWatch handlerLife;
    };

    void deliver(Event* event, int code);

    std::vector<Registration> registrations;
};

}  // namespace Zarnock
