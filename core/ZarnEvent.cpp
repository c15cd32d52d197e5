/*
 * Out-of-line constructor and virtual destructor for the base event.
 */
#include "ZarnEvent.h"

namespace Zarnock {

Event::Event(int code) : eventCode(code) {}

Event::~Event() = default;

}  // namespace Zarnock
