// Engine events reaching script objects through the EventHandler row: one
// "__handleEvent" call per matching dispatch, errors that reach the script
// which started the dispatch, and the panic when the engine dispatched alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "HeapProbe.h"
#include "LuaTestState.h"
#include "ZarnEvent.h"
#include "ZarnEventDispatcher.h"
#include "ZarnLuaBinding.h"
#include "ZarnLuaEventHandler.h"
#include "ZarnockLUA.h"

using namespace Zarnock;
using testing::HasSubstr;

namespace {

// Counts CountedEvent destructions for the whole program and is never reset, so each test reads a
// `before` snapshot and checks how much it rose, not its absolute value.
int eventsDestroyed = 0;

// Tells a test whether a dispatch deleted the event it was handed: dispatchEvent should raise the
// count by one, and dispatchEventNoDelete should leave the deletion to the test.
class CountedEvent : public Event {
public:
    ~CountedEvent() override { ++eventsDestroyed; }
};

// A listener of C++ code, appending its name to the scripts' log.
class NativeListener : public EventHandler {
public:
    explicit NativeListener(lua_State* newL) : L(newL) {}
    // Uses an unprotected lua_call, so an error from "note" would leave through this C++ frame.
    // The function and its argument are both consumed and no results are kept, so the stack ends
    // as it started.
    void handleEvent(Event*) override
    {
        lua_getglobal(L, "note");
        lua_pushstring(L, "native");
        lua_call(L, 1, 0);
    }

private:
    // Not owned; the Lua state has to outlive the listener, as it does when the listener is a
    // local in a test body.
    lua_State* L;
};

// Script objects whose "__handleEvent" notes their name and the event's code,
// and fails when their `fails` field says so.
const char* const listenerScript = R"(
    log = {}
    function note(text) log[#log + 1] = text end
    function listener(name, fails)
        local object = {name = name, fails = fails}
        function object:__handleEvent(event)
            note(self.name .. ':' .. Zarncore.Event_getEventCode(event))
            seenSelf, seenEvent = self, event
            if self.fails then error(self.fails, 0) end
        end
        return object, Zarncore.EventHandler(object)
    end
    function logged() return table.concat(log, ',') end
)";

// Each test gets a fresh state with the Zarnock library and listenerScript loaded, and two
// dispatchers exposed as the globals d and d2. Members are destroyed in reverse order, so both
// dispatchers go before the Lua state.
class BindingEventTest : public testing::Test {
protected:
    // luaopen_Zarnock leaves one value on the stack. The pop keeps the stack empty, which TearDown
    // checks.
    void SetUp() override
    {
        lua_State* L = lua.state();
        luaopen_Zarnock(L);
        lua_pop(L, 1);
        run(listenerScript);
        lua.setHandle("d", &dispatcher);
        lua.setHandle("d2", &second);
    }

    // Any handler a test puts in the global `handlers` table is deleted here. Handlers that a test
    // deletes itself, such as hq, h or the killed hb, are kept out of that table so they are not
    // deleted twice.
    void TearDown() override
    {
        // Handlers live until their script deletes them.
        run("for _, h in ipairs(handlers or {}) do Zarncore.delete_EventHandler(h) end");
        EXPECT_EQ(lua_gettop(lua.state()), 0);
        EXPECT_EQ(ScriptCall::innermost(), nullptr);
    }

    // lua.run returns the empty string on success and error text otherwise; a failure shows that
    // text with the code. Being an ASSERT inside a helper, it ends only this call, not the calling
    // test.
    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    // References are numbered from the registry's length on, and freed ones
    // are taken again first: released references keep it short.
    size_t referencesTaken() { return lua_objlen(lua.state(), LUA_REGISTRYINDEX); }

    // Clears the log after reading it, so each check sees only the entries since the previous
    // call. For example, one dispatch to b then a gives "b:3,a:3".
    std::string logged()
    {
        run("result = logged(); log = {}");
        return lua.text("result");
    }

    // Declared first so it is destroyed last, after both dispatchers.
    LuaTestState lua;
    EventDispatcher dispatcher;
    EventDispatcher second;
};

// Registration is hb then ha for code 3, and hc for code 4. The expected order "b:3,a:3" therefore
// follows registration, not creation, and code 4 stays out of a code-3 dispatch.
TEST_F(BindingEventTest, EachMatchingDispatchCallsTheObjectOnceInRegistrationOrder)
{
    run(R"(
        a, ha = listener('a'); b, hb = listener('b'); c, hc = listener('c')
        handlers = {ha, hb, hc}
        Zarncore.EventDispatcher_addEventListener(d, hb, 3)
        Zarncore.EventDispatcher_addEventListener(d, ha, 3)
        Zarncore.EventDispatcher_addEventListener(d, hc, 4)
    )");
    auto* event = new CountedEvent;
    const int before = eventsDestroyed;
    // With NoDelete, the test keeps ownership. The count rising by exactly one at the explicit
    // delete shows the dispatch did not free the event.
    dispatcher.dispatchEventNoDelete(event, 3);
    EXPECT_EQ(lua_gettop(lua.state()), 0) << "the dispatch leaves the stack as it was";
    EXPECT_EQ(logged(), "b:3,a:3");
    run("selfIsObject = seenSelf == a");
    EXPECT_TRUE(lua.boolean("selfIsObject"));
    // The script receives the very Event the C++ caller passed, not a copy.
    EXPECT_EQ(lua.handle("seenEvent"), static_cast<Event*>(event));
    delete event;
    EXPECT_EQ(eventsDestroyed, before + 1);

    run("Zarncore.EventDispatcher_dispatchEvent(d, Zarncore.Event(), 4)");
    EXPECT_EQ(logged(), "c:4");
    // Unregisters hb from every code, so the later code-3 dispatch reaches only a.
    run("Zarncore.EventDispatcher_removeAllHandlersForListener(d, hb)");
    run("Zarncore.EventDispatcher_dispatchEvent(d, Zarncore.Event(), 3)");
    EXPECT_EQ(logged(), "a:3");
    // Clears the registrations before TearDown deletes the handlers they point to.
    dispatcher.removeAllHandlers();
}

TEST_F(BindingEventTest, AnErrorReachesTheScriptThatStartedTheDispatch)
{
    NativeListener native(lua.state());
    run(R"(
        a, ha = listener('a', 'boom'); b, hb = listener('b')
        handlers = {ha, hb}
        Zarncore.EventDispatcher_addEventListener(d, ha, 3)
    )");
    // Registering the native listener between ha and hb makes the order a, native, b. This shows
    // that b is skipped after a's error while the C++ listener is not.
    dispatcher.addEventListener(&native, 3);
    run("Zarncore.EventDispatcher_addEventListener(d, hb, 3)");
    lua.setHandle("event", new CountedEvent);
    const int before = eventsDestroyed;

    // The event was set with setHandle, and this dispatch owns it. That is why the destruction
    // count below rises even though the dispatch failed.
    run("ok, err = pcall(Zarncore.EventDispatcher_dispatchEvent, d, event, 3)");
    EXPECT_FALSE(lua.boolean("ok"));
    EXPECT_EQ(lua.text("err"), "boom");
    // The failing call ends the script side of the dispatch; C++ listeners
    // still run, and the event is deleted as the dispatch ends.
    EXPECT_EQ(logged(), "a:3,native");
    EXPECT_EQ(eventsDestroyed, before + 1);

    run("Zarncore.EventDispatcher_removeEventListener(d, ha, 3)");
    run("Zarncore.EventDispatcher_dispatchEvent(d, Zarncore.Event(), 3)");
    // With ha gone the order is native then b. A clean log here shows the earlier "boom" did not
    // resurface.
    EXPECT_EQ(logged(), "native,b:3") << "no error is left pending";
    dispatcher.removeAllHandlers();
}

TEST_F(BindingEventTest, AnErrorValueKeepsItsIdentity)
{
    // The error value is a table, so `same` is true only if the dispatch hands back that table
    // itself rather than a string made from it.
    run(R"(
        problem = {}
        a, ha = listener('a', problem)
        handlers = {ha}
        Zarncore.EventDispatcher_addEventListener(d, ha, 1)
        ok, err = pcall(Zarncore.EventDispatcher_dispatchEvent, d, Zarncore.Event(), 1)
        same = err == problem
    )");
    EXPECT_FALSE(lua.boolean("ok"));
    EXPECT_TRUE(lua.boolean("same"));
    dispatcher.removeAllHandlers();
}

TEST_F(BindingEventTest, AnErrorInANestedDispatchTravelsOutwardThroughBoth)
{
    // outer, on d, dispatches on d2 from inside its own callback; inner fails with 'deep'. The
    // missing "not reached" entry shows the inner error unwinds out of outer's callback too,
    // before reaching the pcall.
    run(R"(
        inner, hInner = listener('inner', 'deep')
        outer = {}
        function outer:__handleEvent(event)
            note('outer')
            Zarncore.EventDispatcher_dispatchEvent(d2, Zarncore.Event(), 2)
            note('not reached')
        end
        hOuter = Zarncore.EventHandler(outer)
        handlers = {hInner, hOuter}
        Zarncore.EventDispatcher_addEventListener(d, hOuter, 1)
        Zarncore.EventDispatcher_addEventListener(d2, hInner, 2)
        ok, err = pcall(Zarncore.EventDispatcher_dispatchEvent, d, Zarncore.Event(), 1)
    )");
    EXPECT_FALSE(lua.boolean("ok"));
    EXPECT_EQ(lua.text("err"), "deep");
    EXPECT_EQ(logged(), "outer,inner:2");
    dispatcher.removeAllHandlers();
    second.removeAllHandlers();
}

// One failing listener: a label for messages, the Lua expression passed to Zarncore.EventHandler,
// and a substring of the error it must produce.
struct BrokenListenerCase {
    const char* name;
    const char* object;
    const char* message;
};

TEST_F(BindingEventTest, ABrokenScriptObjectFailsInsideTheProtectedCall)
{
    const BrokenListenerCase cases[] = {
        {"an object without the method", "{}", "attempt to call a nil value"},
        {"a nil object", "nil", "attempt to index a nil value"},
    };
    // Each case unregisters and deletes its own h, so nothing from one case is left for the next
    // or for TearDown.
    for (const BrokenListenerCase& c : cases) {
        run(std::string("h = Zarncore.EventHandler(") + c.object + ")");
        run("Zarncore.EventDispatcher_addEventListener(d, h, 1)");
        run("ok, err = pcall(Zarncore.EventDispatcher_dispatchEvent, d, Zarncore.Event(), 1)");
        EXPECT_FALSE(lua.boolean("ok")) << c.name;
        EXPECT_THAT(lua.text("err"), HasSubstr(c.message)) << c.name;
        run("Zarncore.EventDispatcher_removeAllHandlersForListener(d, h)");
        run("Zarncore.delete_EventHandler(h)");
    }
}

TEST_F(BindingEventTest, TheRowNeedsTheScriptObject)
{
    // Only an absent argument is rejected; an explicit nil is accepted by the row and fails later,
    // in the broken-listener test.
    EXPECT_THAT(lua.run("Zarncore.EventHandler()"),
                HasSubstr("bad argument #1 to 'EventHandler' (value expected)"));
}

TEST_F(BindingEventTest, AHandlerMadeInACoroutineIsCalledOutsideIt)
{
    // The coroutine is suspended when the event comes, then finishes.
    run(R"(
        watcher = {}
        function watcher:__handleEvent(event) note('watcher'); runner = coroutine.running() end
        worker = coroutine.create(function()
            creator = coroutine.running()
            handlers = {Zarncore.EventHandler(watcher)}
            Zarncore.EventDispatcher_addEventListener(d, handlers[1], 5)
            coroutine.yield()
            return 'finished'
        end)
        assert(coroutine.resume(worker))
    )");
    // The dispatcher takes ownership of the new Event.
    dispatcher.dispatchEvent(new Event, 5);
    run("resumed, outcome = coroutine.resume(worker); elsewhere = runner ~= nil and runner ~= "
        "creator");
    EXPECT_EQ(logged(), "watcher");
    EXPECT_TRUE(lua.boolean("elsewhere"));
    EXPECT_TRUE(lua.boolean("resumed"));
    EXPECT_EQ(lua.text("outcome"), "finished");

    // Dropping the worker and its thread, then collecting, shows the handler still works without
    // the coroutine that created it.
    run("worker = nil; creator = nil; collectgarbage(); collectgarbage()");
    dispatcher.dispatchEvent(new Event, 5);
    EXPECT_EQ(logged(), "watcher");
    dispatcher.removeAllHandlers();
}

TEST_F(BindingEventTest, AScriptMayDeleteTheDispatcherFromItsOwnCallback)
{
    // wrecker is registered first and deletes its own dispatcher mid-dispatch. The log ending at
    // "wrecker" shows the dispatch stops there instead of going on to a. Both handlers stay in
    // `handlers` for TearDown.
    run(R"(
        own = Zarncore.EventDispatcher()
        wrecker = {}
        function wrecker:__handleEvent(event)
            note('wrecker')
            Zarncore.delete_EventDispatcher(own)
        end
        a, ha = listener('a')
        hw = Zarncore.EventHandler(wrecker)
        handlers = {hw, ha}
        Zarncore.EventDispatcher_addEventListener(own, hw, 1)
        Zarncore.EventDispatcher_addEventListener(own, ha, 1)
        Zarncore.EventDispatcher_dispatchEvent(own, Zarncore.Event(), 1)
    )");
    EXPECT_EQ(logged(), "wrecker");
}

// One run of the quitter: `fails` is the Lua expression stored in its fails field, where "nil"
// means it returns normally.
struct SelfDeletionCase {
    const char* name;
    const char* fails;
    // What pcall hands back after the dispatch.
    bool ok;
    const char* err;
};

// The handler's own script deletes it mid-call; an error raised after that
// still reaches the script that started the dispatch.
TEST_F(BindingEventTest, AScriptMayDeleteItsHandlerFromItsOwnCallback)
{
    // On success pcall returns only true, so err is nil, which lua.text reports as "(no text)".
    const SelfDeletionCase cases[] = {
        {"then returns", "nil", true, "(no text)"},
        {"then fails", "'gone'", false, "gone"},
    };
    run("a, ha = listener('a'); handlers = {ha}");
    for (const SelfDeletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // ha is removed and re-added after hq, so hq comes first. Each pass builds a new quitter
        // and hq, which delete themselves, so neither goes into `handlers`.
        run(std::string("quitter = {fails = ") + c.fails + "}" + R"(
            function quitter:__handleEvent(event)
                note('quitter')
                Zarncore.EventDispatcher_removeEventListener(d, hq, 1)
                Zarncore.delete_EventHandler(hq)
                if self.fails then error(self.fails, 0) end
            end
            hq = Zarncore.EventHandler(quitter)
            Zarncore.EventDispatcher_removeEventListener(d, ha, 1)
            Zarncore.EventDispatcher_addEventListener(d, hq, 1)
            Zarncore.EventDispatcher_addEventListener(d, ha, 1)
            ok, err = pcall(Zarncore.EventDispatcher_dispatchEvent, d, Zarncore.Event(), 1)
        )");
        EXPECT_EQ(lua.boolean("ok"), c.ok);
        EXPECT_EQ(lua.text("err"), c.err);
        // Removing the current entry skips the one moved into its place.
        EXPECT_EQ(logged(), "quitter");
        run("Zarncore.EventDispatcher_dispatchEvent(d, Zarncore.Event(), 1)");
        EXPECT_EQ(logged(), "a:1") << "only the remaining listener is called";
    }
    dispatcher.removeAllHandlers();
}

// A script may delete another object's handler without unregistering it:
// neither the dispatch under way nor a later one calls it.
TEST_F(BindingEventTest, AHandlerDeletedByAnEarlierOneIsNotCalled)
{
    // The order is a, killer, b, c. killer deletes hb once, on its first call, and clears the
    // global, so its second call does nothing. b is still registered in both dispatches and never
    // logged.
    run(R"(
        a, ha = listener('a'); b, hb = listener('b'); c, hc = listener('c')
        killer = {}
        function killer:__handleEvent(event)
            note('killer')
            if hb then Zarncore.delete_EventHandler(hb); hb = nil end
        end
        hk = Zarncore.EventHandler(killer)
        handlers = {ha, hc, hk}
        for _, h in ipairs({ha, hk, hb, hc}) do Zarncore.EventDispatcher_addEventListener(d, h, 1) end
        Zarncore.EventDispatcher_dispatchEvent(d, Zarncore.Event(), 1)
    )");
    EXPECT_EQ(logged(), "a:1,killer,c:1");
    run("Zarncore.EventDispatcher_dispatchEvent(d, Zarncore.Event(), 1)");
    EXPECT_EQ(logged(), "a:1,killer,c:1");
    dispatcher.removeAllHandlers();
}

// Each subscription a room makes and cancels creates and deletes a handler:
// deleting one must let its script object go, and the thread that a handler
// made inside a coroutine is called on, or every room visit keeps them.
TEST_F(BindingEventTest, DeletingAHandlerReleasesItsObjectAndItsThread)
{
    // `kept` has weak values, so its entries disappear once the object or thread is collected;
    // `released` below checks both. When deletesItself is set, the callback unregisters and
    // deletes h, then collects, while its own call is still running.
    run(R"(
        kept = setmetatable({}, {__mode = 'v'})
        function make(deletesItself)
            local object = {}
            function object:__handleEvent(event)
                kept.thread = coroutine.running()
                if deletesItself then
                    Zarncore.EventDispatcher_removeEventListener(d, h, 1)
                    Zarncore.delete_EventHandler(h)
                    collectgarbage()
                end
            end
            kept.object = object
            return Zarncore.EventHandler(object)
        end
        function inCoroutine(deletesItself)
            return select(2, coroutine.resume(coroutine.create(make), deletesItself))
        end
    )");
    // One handler origin per case: where `make` runs, and whether the callback deletes its own
    // handler or the loop does.
    const struct {
        const char* name;
        const char* make;
        bool deletesItself;
    } cases[] = {
        {"made on the main thread", "h = make(false)", false},
        {"made in a coroutine", "h = inCoroutine(false)", false},
        {"made in a coroutine, deleted by its own call", "h = inCoroutine(true)", true},
    };
    const size_t before = referencesTaken();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Twenty visits per case. If a visit leaked a reference, the registry length would grow by
        // about twenty, far past the bound of two checked below.
        for (int visit = 0; visit < 20; ++visit) {
            run(c.make);
            run("Zarncore.EventDispatcher_addEventListener(d, h, 1); "
                "Zarncore.EventDispatcher_dispatchEvent(d, Zarncore.Event(), 1)");
            if (!c.deletesItself)
                run("Zarncore.EventDispatcher_removeEventListener(d, h, 1); "
                    "Zarncore.delete_EventHandler(h)");
        }
        run("h = nil; collectgarbage(); collectgarbage(); "
            "released = kept.object == nil and kept.thread == nil");
        EXPECT_TRUE(lua.boolean("released"));
        EXPECT_LE(referencesTaken(), before + 2) << "an object and a thread at a time";
        // Every visit unregisters its handler, either in the callback or in the loop, so none stay
        // registered.
        EXPECT_EQ(dispatcher.getRegistrationCount(), 0u);
    }
}

// The row makes the handler, and in a coroutine first the anchor of its
// thread, without throwing: whichever of their blocks memory cannot hold, it
// fails with a memory error and lets the object and the thread go, however
// often it is tried; with memory it works as ever.
TEST_F(BindingEventTest, AHandlerWithoutMemoryFailsAndReleasesItsObjectAndItsThread)
{
    // inCoroutine turns a failed resume into an error in the caller, so a memory error inside the
    // coroutine reaches the lua_pcall below.
    run(R"(
        kept = setmetatable({}, {__mode = 'v'})
        function make()
            local object = {}
            function object:__handleEvent(event) end
            kept.object = object
            return Zarncore.EventHandler(object)
        end
        function inCoroutine()
            local made, result = coroutine.resume(coroutine.create(make))
            if not made then error(result, 0) end
            return result
        end
    )");
    // Each case limits the bytes operator new may hand out. Every budget is short of what the row
    // needs, as ASSERT_TRUE(failed) requires.
    const struct {
        const char* name;
        const char* make;
        size_t spare;
    } cases[] = {
        {"on the main thread, no memory", "h = make()", 0},
        {"on the main thread, memory for the handler's own block alone", "h = make()",
         sizeof(LuaEventHandler)},
        {"in a coroutine, no memory", "h = inCoroutine()", 0},
        {"in a coroutine, memory for the anchor alone", "h = inCoroutine()",
         sizeof(RegistryAnchor)},
        {"in a coroutine, memory for the anchor and the handler's own block", "h = inCoroutine()",
         sizeof(RegistryAnchor) + sizeof(LuaEventHandler)},
    };
    lua_State* L = lua.state();
    const size_t before = referencesTaken();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int attempt = 0; attempt < 20; ++attempt) {
            // Lua allocates through realloc: only the row asks operator new.
            int failed = 0;
            {
                // The braces end the limit right after the call, before the checks and the pop
                // below run.
                MemoryBudget budget(c.spare);
                // If loading fails, the short-circuit skips lua_pcall. In either case an error
                // message sits on top of the stack until the pop below.
                failed = luaL_loadstring(L, c.make) || lua_pcall(L, 0, 0, 0);
            }
            ASSERT_TRUE(failed);
            EXPECT_THAT(lua_tostring(L, -1), testing::EndsWith("not enough memory"));
            lua_pop(L, 1);
        }
        // After twenty failed attempts, the object must be collectable, or the failed row kept it.
        run("collectgarbage(); collectgarbage(); released = kept.object == nil");
        EXPECT_TRUE(lua.boolean("released"));
        EXPECT_LE(referencesTaken(), before + 2) << "an object and a thread at a time";
        // Without a budget the same code succeeds; the handler is deleted at once, not registered
        // and not in `handlers`.
        run(std::string(c.make) + "; Zarncore.delete_EventHandler(h)");
    }
}

// One death case: a label and the Lua text placed in the callback before its error.
struct PanicCase {
    const char* name;
    // Script run by "__handleEvent" before it fails.
    const char* before;
};

TEST(BindingEventDeathTest, AnErrorWhileTheEngineDispatchesAloneEndsTheProgram)
{
    // The threadsafe style re-runs the test binary for the child, so the state below is built in a
    // fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const PanicCase cases[] = {
        {"the object fails", ""},
        {"the object deletes its handler, then fails",
         "Zarncore.EventDispatcher_removeEventListener(d, handler, 1) "
         "Zarncore.delete_EventHandler(handler)"},
    };
    for (const PanicCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The dispatch starts from C++ with no script call under way, so the error finds no
        // protected call and Lua's panic path prints the message and exits with EXIT_FAILURE. The
        // parentheses in the pattern are escaped because it is a regular expression.
        EXPECT_EXIT(
            {
                LuaTestState lua;
                EventDispatcher dispatcher;
                lua_State* L = lua.state();
                luaopen_Zarnock(L);
                lua_pop(L, 1);
                lua.setHandle("d", &dispatcher);
                lua.run(std::string("local object = {}\n"
                                    "function object:__handleEvent(event) ") +
                        c.before + R"(
                        error('frame loop failure', 0)
                    end
                    handler = Zarncore.EventHandler(object)
                    Zarncore.EventDispatcher_addEventListener(d, handler, 1)
                )");
                dispatcher.dispatchEvent(new Event, 1);
            },
            testing::ExitedWithCode(EXIT_FAILURE),
            "PANIC: unprotected error in call to Lua API \\(frame loop failure\\)");
    }
}

}  // namespace
