// The receiver of events: a dispatcher calls handleEvent for every event sent
// with a code the handler registered for. A handler removes its own
// registrations before it dies; a dispatcher also watches each registered
// handler's lifetime and never calls one that died.
#pragma once

#include "ZarnLifetime.h"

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

    // Taken before a call that may destroy this object; tells afterwards.
    LifetimeWatch watch() const { return lifetime.watch(); }

protected:
    // For a destructor whose own work must already find this object dead.
    void endLifetime() { lifetime.end(); }

private:
    Lifetime lifetime;
};

}  // namespace Zarnock
