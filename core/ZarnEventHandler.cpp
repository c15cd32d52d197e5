/*
 * Out-of-line definitions: a defaulted destructor and two handlers that ignore their event.
 */
#include "ZarnEventHandler.h"

namespace Zarnock {

EventHandler::~EventHandler() = default;

void EventHandler::handleEvent(Event*) {}

void EventHandler::secondaryHandler(Event*) {}

}  // namespace Zarnock
