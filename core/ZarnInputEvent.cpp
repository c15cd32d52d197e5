#include "ZarnInputEvent.h"

namespace Zarnock {

InputEvent::InputEvent() { eventType = "InputEvent"; }

InputEvent::InputEvent(ZarnKEY key, wchar16 charCode, int timestamp)
    : key(key), charCode(charCode), timestamp(timestamp) {
    eventType = "InputEvent";
}

InputEvent::InputEvent(Vector2 mousePosition, int timestamp)
    : mousePosition(mousePosition), timestamp(timestamp) {
    eventType = "InputEvent";
}

}  // namespace Zarnock
