/*
 * Each constructor stores the fields it takes and sets eventType to "InputEvent"; every other
 * field keeps its declared default.
 */
#include "ZarnInputEvent.h"

namespace Zarnock {

InputEvent::InputEvent()
{
    eventType = "InputEvent";
}

InputEvent::InputEvent(ZarnKEY newKey, wchar16 newCharCode, int newTimestamp)
    : key(newKey), charCode(newCharCode), timestamp(newTimestamp)
{
    eventType = "InputEvent";
}

InputEvent::InputEvent(Vector2 newMousePosition, int newTimestamp)
    : mousePosition(newMousePosition), timestamp(newTimestamp)
{
    eventType = "InputEvent";
}

}  // namespace Zarnock
