/*
 * Exercises EventDispatcher under GoogleTest. Handlers write their names into a shared journal,
 * are registered under integer codes, and each test compares the journal's contents and order
 * after a dispatch. Events that count their own destruction show when a dispatch deletes its
 * event, and which dispatcher and code it carried at that moment. Many cases change the handler
 * list, delete a handler or delete the dispatcher from inside a callback, so the expected journals
 * pin down how delivery walks a list that changes under it. Table-driven tests build a fresh
 * dispatcher and listener set for every case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ZarnEvent.h"
#include "ZarnEventDispatcher.h"

using namespace Zarnock;

namespace {

using Journal = std::vector<std::string>;

// Writes its name into a shared journal for every event it receives, then
// runs its action, if any.
class RecordingHandler : public EventHandler {
public:
    RecordingHandler(std::string newName, Journal& newJournal)
        : name(std::move(newName)), journal(newJournal)
    {
    }

    // The name is logged before the action runs, so a handler whose action stops delivery still
    // appears in the journal.
    void handleEvent(Event* event) override
    {
        journal.push_back(name);
        if (action) {
            action(event);
        }
    }

    // Public so each test can set per-handler behaviour after construction; an empty function
    // means the handler only logs.
    std::function<void(Event*)> action;

private:
    std::string name;
    Journal& journal;
};

// Counts its destructions and remembers the stamp it carried when it died.
class TrackedEvent : public Event {
public:
    struct Record {
        int destroyed = 0;
        EventDispatcher* lastDispatcher = nullptr;
        int lastCode = -1;
    };

    explicit TrackedEvent(Record& newRecord) : record(newRecord) {}
    // Reads the stamp as the event dies, which is the only way to see it once dispatchEvent has
    // deleted the event.
    ~TrackedEvent() override
    {
        ++record.destroyed;
        record.lastDispatcher = getDispatcher();
        record.lastCode = getEventCode();
    }

private:
    Record& record;
};

// Handlers A, B and C, which registerOn adds in that order for code 1, and a
// spare D.
struct Listeners {
    // Declared before the handlers so it is constructed before they bind to it and destroyed after
    // them.
    Journal journal;
    RecordingHandler a{"A", journal};
    RecordingHandler b{"B", journal};
    RecordingHandler c{"C", journal};
    RecordingHandler d{"D", journal};

    void registerOn(EventDispatcher& dispatcher)
    {
        for (RecordingHandler* handler : {&a, &b, &c}) {
            dispatcher.addEventListener(handler, 1);
        }
    }

    // Clears the journal first, so the result holds only this delivery. The new Event is handed to
    // dispatchEvent, which deletes it, and a copy of the journal is returned.
    Journal deliver(EventDispatcher& dispatcher, int code)
    {
        journal.clear();
        dispatcher.dispatchEvent(new Event(), code);
        return journal;
    }
};

}  // namespace

TEST(Event, StartsUnstamped)
{
    const Event plain;
    EXPECT_EQ(plain.getEventType().contents, "Event");
    EXPECT_EQ(plain.getDispatcher(), nullptr);
    EXPECT_EQ(plain.getEventCode(), 0);
    // The code given to the constructor is kept until a dispatch overwrites it.
    EXPECT_EQ(Event(5).getEventCode(), 5);
    EXPECT_EQ(Event(5).getEventType().contents, "Event");
}

TEST(EventDispatcher, EmptyListStampsAndDeletesTheEvent)
{
    EventDispatcher dispatcher;
    TrackedEvent::Record record;
    // No handler is registered, yet the event is still stamped with this dispatcher and code 4,
    // and then deleted exactly once.
    dispatcher.dispatchEvent(new TrackedEvent(record), 4);
    EXPECT_EQ(record.destroyed, 1);
    EXPECT_EQ(record.lastDispatcher, &dispatcher);
    EXPECT_EQ(record.lastCode, 4);
}

TEST(EventDispatcher, DeliversToMatchingCodesInOrderOfRegistration)
{
    EventDispatcher dispatcher;
    Listeners listeners;
    // Registration keeps duplicates and order across codes. Code 1 holds A, A, C, B, and code 2
    // holds only B, which does not appear in code 1's delivery.
    dispatcher.addEventListener(&listeners.a, 1);
    dispatcher.addEventListener(&listeners.b, 2);
    dispatcher.addEventListener(&listeners.a, 1);
    dispatcher.addEventListener(&listeners.c, 1);
    dispatcher.addEventListener(&listeners.b, 1);

    EXPECT_EQ(listeners.deliver(dispatcher, 1), (Journal{"A", "A", "C", "B"}));
    EXPECT_EQ(listeners.deliver(dispatcher, 2), (Journal{"B"}));
    EXPECT_EQ(listeners.deliver(dispatcher, 3), (Journal{}));
}

TEST(EventDispatcher, HandlersSeeTheStampedEvent)
{
    EventDispatcher dispatcher;
    Listeners listeners;
    EventDispatcher* seenDispatcher = nullptr;
    int seenCode = -1;
    listeners.a.action = [&](Event* event) {
        seenDispatcher = event->getDispatcher();
        seenCode = event->getEventCode();
    };
    dispatcher.addEventListener(&listeners.a, 9);
    // The event is built with code 3, but handlers see 9, so dispatching overwrites the code.
    // dispatchEvent deletes the event, so the pointer is not used afterwards.
    Event* event = new Event(3);
    dispatcher.dispatchEvent(event, 9);
    EXPECT_EQ(seenDispatcher, &dispatcher);
    EXPECT_EQ(seenCode, 9);
}

TEST(EventDispatcher, Removal)
{
    struct Case {
        const char* name;
        std::function<void(EventDispatcher&, Listeners&)> remove;
        Journal code1;
        Journal code2;
    };
    // Registered: A1, B1, A2, A1, C1.
    const Case cases[] = {
        {"pair removes every duplicate",
         [](EventDispatcher& d, Listeners& l) { d.removeEventListener(&l.a, 1); },
         {"B", "C"},
         {"A"}},
        {"pair not registered changes nothing",
         [](EventDispatcher& d, Listeners& l) { d.removeEventListener(&l.c, 2); },
         {"A", "B", "A", "C"},
         {"A"}},
        {"handler never registered changes nothing",
         [](EventDispatcher& d, Listeners& l) { d.removeAllHandlersForListener(&l.d); },
         {"A", "B", "A", "C"},
         {"A"}},
        {"listener removes every code",
         [](EventDispatcher& d, Listeners& l) {
             // The cast passes the address of the EventHandler part, which is the address the
             // entries were registered under; the last test shows why this matters.
             d.removeAllHandlersForListener(static_cast<EventHandler*>(&l.a));
         },
         {"B", "C"},
         {}},
        {"all handlers", [](EventDispatcher& d, Listeners&) { d.removeAllHandlers(); }, {}, {}},
        {"all but one handler keeps its every entry in order",
         [](EventDispatcher& d, Listeners& l) { d.removeAllHandlersExcept(&l.a); },
         {"A", "A"},
         {"A"}},
        {"all but a handler never registered removes all",
         [](EventDispatcher& d, Listeners& l) { d.removeAllHandlersExcept(&l.d); },
         {},
         {}},
    };
    for (const Case& c : cases) {
        EventDispatcher dispatcher;
        Listeners listeners;
        dispatcher.addEventListener(&listeners.a, 1);
        dispatcher.addEventListener(&listeners.b, 1);
        dispatcher.addEventListener(&listeners.a, 2);
        dispatcher.addEventListener(&listeners.a, 1);
        dispatcher.addEventListener(&listeners.c, 1);
        // Each lambda runs against the five entries above. Without any removal, code 1 delivers A,
        // B, A, C and code 2 delivers A.
        c.remove(dispatcher, listeners);
        EXPECT_EQ(listeners.deliver(dispatcher, 1), c.code1) << c.name;
        EXPECT_EQ(listeners.deliver(dispatcher, 2), c.code2) << c.name;
    }
}

TEST(EventDispatcher, ChangesMadeDuringDeliveryFollowTheLiveList)
{
    struct Case {
        const char* name;
        char actor;  // the handler whose action changes the list
        std::function<void(EventDispatcher&, Listeners&)> change;
        Journal first;
        Journal second;
    };
    const Case cases[] = {
        {"appended entry is reached",
         'A',
         [](EventDispatcher& d, Listeners& l) { d.addEventListener(&l.d, 1); },
         {"A", "B", "C", "D"},
         {"A", "B", "C", "D"}},
        {"appended entry of another code is not",
         'A',
         [](EventDispatcher& d, Listeners& l) { d.addEventListener(&l.d, 2); },
         {"A", "B", "C"},
         {"A", "B", "C"}},
        {"self removal skips the next entry once",
         'A',
         [](EventDispatcher& d, Listeners& l) { d.removeEventListener(&l.a, 1); },
         {"A", "C"},
         {"B", "C"}},
        {"removing an earlier entry skips the next",
         'B',
         [](EventDispatcher& d, Listeners& l) { d.removeEventListener(&l.a, 1); },
         {"A", "B"},
         {"B", "C"}},
        {"removing a later entry before it is reached",
         'A',
         [](EventDispatcher& d, Listeners& l) { d.removeEventListener(&l.c, 1); },
         {"A", "B"},
         {"A", "B"}},
        {"removing all ends the walk",
         'B',
         [](EventDispatcher& d, Listeners&) { d.removeAllHandlers(); },
         {"A", "B"},
         {}},
    };
    for (const Case& c : cases) {
        EventDispatcher dispatcher;
        Listeners listeners;
        listeners.registerOn(dispatcher);
        // The table only names 'A' or 'B', so any other letter falls to B.
        RecordingHandler& actor = c.actor == 'A' ? listeners.a : listeners.b;
        bool changed = false;
        // The change is made only on the first call, so the second delivery shows the list as that
        // change left it. For "appended entry is reached", this means D was added once, not once
        // per delivery.
        actor.action = [&](Event*) {
            if (!changed) {
                changed = true;
                c.change(dispatcher, listeners);
            }
        };
        // Expectations follow a walk by position over A, B, C. Worked example: if A at position 0
        // removes itself, C moves to position 1 and is the next one visited, so B is skipped. If B
        // at position 1 removes A, the list shrinks to B, C, and position 2 is past its end.
        EXPECT_EQ(listeners.deliver(dispatcher, 1), c.first) << c.name;
        EXPECT_EQ(listeners.deliver(dispatcher, 1), c.second) << c.name;
    }
}

TEST(EventDispatcher, NestedDispatchFromAHandler)
{
    EventDispatcher dispatcher;
    Listeners listeners;
    listeners.registerOn(dispatcher);
    dispatcher.addEventListener(&listeners.d, 2);
    // The inner code 2 delivery runs to completion inside A's call, so D is logged before the
    // outer walk resumes with B.
    listeners.a.action = [&](Event*) { dispatcher.dispatchEvent(new Event(), 2); };
    EXPECT_EQ(listeners.deliver(dispatcher, 1), (Journal{"A", "D", "B", "C"}));
}

TEST(EventDispatcher, NoDeleteDeliveriesLeaveTheEventStampedWithTheCaller)
{
    struct Case {
        const char* name;
        // Both delivery functions share the signature void(Event*, int), so one table drives them
        // through a member pointer.
        void (EventDispatcher::*dispatch)(Event*, int);
    };
    const Case cases[] = {
        {"dispatchEventNoDelete", &EventDispatcher::dispatchEventNoDelete},
        {"__dispatchEvent", &EventDispatcher::__dispatchEvent},
    };
    for (const Case& c : cases) {
        EventDispatcher first;
        EventDispatcher second;
        Listeners listeners;
        listeners.registerOn(first);
        TrackedEvent::Record record;
        // Heap-allocated so the test can delete it itself after checking that neither delivery
        // did.
        TrackedEvent* event = new TrackedEvent(record);

        (first.*c.dispatch)(event, 1);
        EXPECT_EQ(listeners.journal, (Journal{"A", "B", "C"})) << c.name;
        EXPECT_EQ(record.destroyed, 0) << c.name;
        EXPECT_EQ(event->getDispatcher(), &first) << c.name;
        EXPECT_EQ(event->getEventCode(), 1) << c.name;

        // The same event may be sent again, by another dispatcher.
        (second.*c.dispatch)(event, 7);
        EXPECT_EQ(event->getDispatcher(), &second) << c.name;
        EXPECT_EQ(event->getEventCode(), 7) << c.name;
        delete event;
        EXPECT_EQ(record.destroyed, 1) << c.name;
    }
}

TEST(EventDispatcher, NullEventIsIgnored)
{
    EventDispatcher dispatcher;
    Listeners listeners;
    listeners.registerOn(dispatcher);
    // Each of the three entry points is given a null event with handlers registered for code 1,
    // and none of them calls a handler.
    dispatcher.dispatchEvent(nullptr, 1);
    dispatcher.dispatchEventNoDelete(nullptr, 1);
    dispatcher.__dispatchEvent(nullptr, 1);
    EXPECT_TRUE(listeners.journal.empty());
}

TEST(EventDispatcher, DestroyedByItsOwnListenerStopsDelivering)
{
    Listeners listeners;
    EventDispatcher* dispatcher = new EventDispatcher();
    listeners.registerOn(*dispatcher);
    // B deletes the dispatcher mid-walk, so C is never reached. The event is still deleted exactly
    // once, even though its dispatcher no longer exists.
    listeners.b.action = [&](Event*) { delete dispatcher; };
    TrackedEvent::Record record;

    dispatcher->dispatchEvent(new TrackedEvent(record), 1);

    EXPECT_EQ(listeners.journal, (Journal{"A", "B"}));
    EXPECT_EQ(record.destroyed, 1);
}

TEST(EventDispatcher, DestroyedDuringANestedDeliveryStopsBothWalks)
{
    Listeners listeners;
    EventDispatcher* dispatcher = new EventDispatcher();
    listeners.registerOn(*dispatcher);
    dispatcher->addEventListener(&listeners.d, 2);
    TrackedEvent::Record inner;
    // Order of events: A starts a code 2 dispatch, D deletes the dispatcher inside it, and neither
    // the inner walk nor the outer walk continues, so B and C never run. Each walk's event is
    // still deleted once.
    listeners.a.action = [&](Event*) { dispatcher->dispatchEvent(new TrackedEvent(inner), 2); };
    listeners.d.action = [&](Event*) { delete dispatcher; };
    TrackedEvent::Record outer;

    dispatcher->dispatchEvent(new TrackedEvent(outer), 1);

    EXPECT_EQ(listeners.journal, (Journal{"A", "D"}));
    EXPECT_EQ(inner.destroyed, 1);
    EXPECT_EQ(outer.destroyed, 1);
}

TEST(EventDispatcher, DestroyedDuringANoDeleteDeliveryLeavesTheEventToTheCaller)
{
    Listeners listeners;
    EventDispatcher* dispatcher = new EventDispatcher();
    listeners.registerOn(*dispatcher);
    listeners.a.action = [&](Event*) { delete dispatcher; };
    TrackedEvent::Record record;
    // Lives on the stack, so the expectation of zero destructions checks that
    // dispatchEventNoDelete never deletes the event, even when its dispatcher dies first.
    TrackedEvent event(record);

    dispatcher->dispatchEventNoDelete(&event, 1);

    EXPECT_EQ(listeners.journal, (Journal{"A"}));
    EXPECT_EQ(record.destroyed, 0);
}

namespace {

// Unregisters and deletes itself when it receives an event, as a script
// handler deleted from its own callback does.
class SelfDeletingHandler : public EventHandler {
public:
    SelfDeletingHandler(EventDispatcher& newDispatcher, Journal& newJournal)
        : dispatcher(newDispatcher), journal(newJournal)
    {
    }
    // Unregistering in the destructor removes this handler's entries while the dispatcher is still
    // walking them.
    ~SelfDeletingHandler() override
    {
        dispatcher.removeAllHandlersForListener(static_cast<EventHandler*>(this));
    }

    void handleEvent(Event*) override
    {
        journal.push_back("self");
        // Nothing may touch members after this line; the journal entry is written before it for
        // that reason.
        delete this;
    }

private:
    EventDispatcher& dispatcher;
    Journal& journal;
};

}  // namespace

TEST(EventDispatcher, HandlerMayDeleteItselfDuringDelivery)
{
    EventDispatcher dispatcher;
    Listeners listeners;
    // Registered before A, B and C, so it sits at position 0, and its removal shifts A into that
    // position.
    dispatcher.addEventListener(new SelfDeletingHandler(dispatcher, listeners.journal), 1);
    listeners.registerOn(dispatcher);

    // Its entry is gone, so the entry behind it moves into its place unvisited.
    EXPECT_EQ(listeners.deliver(dispatcher, 1), (Journal{"self", "B", "C"}));
    // The handler is gone, so the second delivery sees only the three listeners.
    EXPECT_EQ(listeners.deliver(dispatcher, 1), (Journal{"A", "B", "C"}));
}

namespace {

// Counts its calls and its death in counters that outlive it; when given a
// dispatcher, it unregisters from it as it dies.
class CountingHandler : public EventHandler {
public:
    CountingHandler(int& newCalls, int& newDeaths, EventDispatcher* newRegisteredWith)
        : calls(newCalls), deaths(newDeaths), registeredWith(newRegisteredWith)
    {
    }
    // When registeredWith is null, the destructor does nothing to the dispatcher, so in those
    // cases skipping the deleted victim cannot come from this class.
    ~CountingHandler() override
    {
        ++deaths;
        if (registeredWith)
            registeredWith->removeAllHandlersForListener(static_cast<EventHandler*>(this));
    }
    void handleEvent(Event*) override { ++calls; }

private:
    int& calls;
    int& deaths;
    EventDispatcher* registeredWith;
};

}  // namespace

// A (deleting the victim on its first call) and B are registered for code 1;
// the victim stands behind A, and in some cases before it too.
TEST(EventDispatcher, HandlerDeletedByAnEarlierOneIsNeverCalled)
{
    struct Case {
        const char* name;
        bool unregisters;
        bool alsoBeforeA;
        Journal first;
        int callsBeforeDeath;
    };
    const Case cases[] = {
        {"deleted without unregistering", false, false, {"A", "B"}, 0},
        {"deleted and unregistered", true, false, {"A", "B"}, 0},
        {"also standing before A, not unregistered", false, true, {"A", "B"}, 1},
        // Its entry before A leaves, so B moves into A's place unvisited.
        {"also standing before A, unregistered", true, true, {"A"}, 1},
    };
    for (const Case& c : cases) {
        EventDispatcher dispatcher;
        Listeners listeners;
        int calls = 0;
        int deaths = 0;
        // Only the unregistering cases pass the dispatcher, so the destructor can remove the
        // victim's entries.
        auto* victim = new CountingHandler(calls, deaths, c.unregisters ? &dispatcher : nullptr);
        if (c.alsoBeforeA)
            dispatcher.addEventListener(victim, 1);
        dispatcher.addEventListener(&listeners.a, 1);
        dispatcher.addEventListener(victim, 1);
        dispatcher.addEventListener(&listeners.b, 1);
        listeners.a.action = [&](Event*) {
            // Guards against deleting the victim a second time on the second delivery, when deaths
            // is already 1.
            if (deaths == 0)
                delete victim;
        };

        // Worked example for the last case: the list is victim, A, victim, B. The victim runs
        // once, then A deletes it. Unregistering leaves A, B with A now at position 0, so the next
        // position, 1, is past the end and B is not reached.
        EXPECT_EQ(listeners.deliver(dispatcher, 1), c.first) << c.name;
        EXPECT_EQ(listeners.deliver(dispatcher, 1), (Journal{"A", "B"})) << c.name;
        EXPECT_EQ(deaths, 1) << c.name;
        EXPECT_EQ(calls, c.callsBeforeDeath) << c.name;
    }
}

TEST(EventDispatcher, NullHandlerIsPassedOver)
{
    EventDispatcher dispatcher;
    Listeners listeners;
    // The null entry sits ahead of A, B and C and is passed over without being called.
    dispatcher.addEventListener(nullptr, 1);
    listeners.registerOn(dispatcher);
    EXPECT_EQ(listeners.deliver(dispatcher, 1), (Journal{"A", "B", "C"}));
}

namespace {

struct SomeOtherBase {
    virtual ~SomeOtherBase() = default;
    // Gives the first base both a vtable and data, so the RecordingHandler base is placed after
    // it.
    int payload = 0;
};

// A handler whose EventHandler part does not begin at the object's address,
// like a screen entity's dispatcher part behind its entity part.
class LaterBaseHandler : public SomeOtherBase, public RecordingHandler {
public:
    explicit LaterBaseHandler(Journal& newJournal) : RecordingHandler("L", newJournal) {}
};

}  // namespace

TEST(EventDispatcher, ListenerAddressIsTheHandlerPart)
{
    EventDispatcher dispatcher;
    Journal journal;
    LaterBaseHandler handler(journal);
    EventHandler* handlerPart = static_cast<EventHandler*>(&handler);
    // Confirms that the EventHandler part's address really differs from the object's address;
    // otherwise the rest of the test would prove nothing.
    ASSERT_NE(static_cast<void*>(handlerPart), static_cast<void*>(&handler));
    dispatcher.addEventListener(handlerPart, 1);

    // The whole object's address matches no entry, because registration used the handler part's
    // address. The next dispatch therefore still reaches L.
    dispatcher.removeAllHandlersForListener(static_cast<void*>(&handler));
    dispatcher.dispatchEvent(new Event(), 1);
    EXPECT_EQ(journal, (Journal{"L"}));

    // Removing by the registered handler-part address takes the entry out, so this dispatch adds
    // nothing to the journal.
    dispatcher.removeAllHandlersForListener(handlerPart);
    dispatcher.dispatchEvent(new Event(), 1);
    EXPECT_EQ(journal, (Journal{"L"}));
}
