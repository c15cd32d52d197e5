/*
 * Gives a z-order request the type name its screen tells it apart by.
 */
#include "ZarnScreenEvent.h"

namespace Zarnock {

ScreenEvent::ScreenEvent()
{
    eventType = "ScreenEvent";
}

ScreenEvent::~ScreenEvent() = default;

}  // namespace Zarnock
