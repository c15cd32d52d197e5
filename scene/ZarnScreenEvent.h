// The event by which a top-level screen entity asks its screen for a new
// place in the drawing order. It carries only its type name, "ScreenEvent",
// and the code the sender dispatches it with. Deleted by the dispatcher.
#pragma once

#include "ZarnEvent.h"

namespace Zarnock {

// The z-order request codes; they share their numbers with input codes, so a
// screen tells them apart by the event's type name alone.
enum ScreenEventCode : int {
    ZORDER_FRONT = 0,
    ZORDER_BACK = 1,
    ZORDER_UP = 2,
    ZORDER_DOWN = 3,
};

class ScreenEvent : public Event {
public:
    ScreenEvent();
    ~ScreenEvent() override;
};

}  // namespace Zarnock
