// A notification sent by an EventDispatcher to the handlers registered for
// its code. Created on the heap by the sender; dispatchEvent deletes it after
// the last handler returns, so no handler may keep the pointer.
#pragma once

#include "ZarnString.h"

namespace Zarnock {

class EventDispatcher;

class Event {
public:
    Event() = default;
    explicit Event(int code);
    virtual ~Event();

    String getEventType() const { return eventType; }
    int getEventCode() const { return eventCode; }
    void setEventCode(int code) { eventCode = code; }
    EventDispatcher* getDispatcher() const { return dispatcher; }
    void setDispatcher(EventDispatcher* sender) { dispatcher = sender; }

protected:
    // Subclasses put their own class name here ("InputEvent", ...).
    String eventType = "Event";

private:
    // Both are stamped by every dispatch; null and 0 until the first one.
    EventDispatcher* dispatcher = nullptr;
    int eventCode = 0;
};

}  // namespace Zarnock
