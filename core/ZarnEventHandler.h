// The receiver of events: a dispatcher calls handleEvent for every event sent
// with a code the handler registered for. A handler removes its own
// registrations before it dies; dispatchers never learn of its death.
#pragma once

namespace Zarnock {

class Event;

class EventHandler {
public:
    EventHandler() = default;
    virtual ~EventHandler();

    virtual void handleEvent(Event* event);

    // Called after every handleEvent and does nothing. Static, because the
    // handler it follows may have deleted itself inside handleEvent.
    static void secondaryHandler(Event* event);
};

}  // namespace Zarnock
