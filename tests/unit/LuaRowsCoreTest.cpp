// The rows of the core, services, input and events that do more than a plain
// call: new cells, field addresses, key codes read through handles, static
// rows, String objects and the logger's text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FakeCoreRig.h"
#include "LuaTestState.h"
#include "ZarnCoreServices.h"
#include "ZarnInputEvent.h"
#include "ZarnLuaBinding.h"
#include "ZarnockLUA.h"

using namespace Zarnock;
using testing::HasSubstr;

namespace {

// Each test runs real Lua against a state with the Zarncore table open; run fails the test with
// the script's error text whenever a chunk does not run cleanly.
class LuaRowsCoreTest : public testing::Test {
protected:
    void SetUp() override { lua.openZarncore(); }

    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    // Takes a cell a row made for the script; the test frees it.
    std::unique_ptr<ValueCell> takeCell(const char* name)
    {
        // handle reads the global as an address; the unique_ptr makes the test its owner, so the
        // cell is freed when the pointer leaves scope and no delete row is needed.
        return std::unique_ptr<ValueCell>(static_cast<ValueCell*>(lua.handle(name)));
    }

    // Reads the first four bytes of a cell as an unsigned 32-bit number, for cells a row has
    // written through their address.
    static std::uint32_t low32(const ValueCell& cell)
    {
        std::uint32_t value = 0;
        std::memcpy(&value, &cell, sizeof value);
        return value;
    }

    // Destroyed after each test body, so every handle the test compares must be read before the
    // fixture goes.
    LuaTestState lua;
};

TEST_F(LuaRowsCoreTest, EachTickCountComesInANewCellOfItsOwn)
{
    FakeCoreRig rig;
    // CoreServices_getInstance is a static row and takes nil in slot 1; the core it reaches is the
    // rig's fake, so the fake platform's ticks feed Core_getTicks.
    run("core = Zarncore.CoreServices_getCore(Zarncore.CoreServices_getInstance(nil))");
    ASSERT_EQ(lua.handle("core"), static_cast<Core*>(&rig.core));
    rig.platform.ticks = 123456;
    run("first = Zarncore.Core_getTicks(core)");
    // 0xFFFFFFF0 sits near the top of 32 bits, so it must come back whole and unsigned.
    rig.platform.ticks = 0xFFFFFFF0u;
    run("second = Zarncore.Core_getTicks(core); same = first == second");
    // The comparison is of the two cell addresses, which differ because each call makes its own
    // cell.
    lua.expect({{"same", false}});
    const auto first = takeCell("first");
    const auto second = takeCell("second");
    // Both cells are still live here because the script never deleted them, and takeCell now owns
    // each.
    EXPECT_EQ(*first, 123456u) << "4 bytes of value, 4 of zeros";
    EXPECT_EQ(*second, 0xFFFFFFF0u);
}

TEST_F(LuaRowsCoreTest, ScreenInfoIsWrittenThroughTheScriptsCells)
{
    FakeCoreRig rig;
    rig.platform.desktop = {1280, 800, 75};
    // Core_getTicks serves here only to make three fresh cells; getScreenInfo then writes the
    // desktop's width, height and rate into them through their addresses, in that order.
    run("core = Zarncore.CoreServices_getCore(Zarncore.CoreServices_getInstance(nil)); "
        "w = Zarncore.Core_getTicks(core); h = Zarncore.Core_getTicks(core); "
        "hz = Zarncore.Core_getTicks(core); "
        "Zarncore.CoreServices_getScreenInfo(Zarncore.CoreServices_getInstance(nil), w, h, hz)");
    EXPECT_EQ(low32(*takeCell("w")), 1280u);
    EXPECT_EQ(low32(*takeCell("h")), 800u);
    EXPECT_EQ(low32(*takeCell("hz")), 75u);
}

TEST_F(LuaRowsCoreTest, AKeyCodeIsANumberAFieldAddressOrANewCellByRow)
{
    // Key 65 and character 'a'; only the key is read back below.
    InputEvent event(65, u'a', 7);
    lua.setHandle("e", &event);
    run("code = Zarncore.InputEvent_keyCode(e); field = Zarncore.InputEvent_get_key(e); "
        "k1 = Zarncore.InputEvent_getKey(e); k2 = Zarncore.InputEvent_getKey(e); "
        "same = k1 == k2; joy = Zarncore.InputEvent_get_joystickAxisValue(e)");
    // keyCode gives a plain number, while getKey makes a new cell per call, so k1 and k2 hold the
    // same 65 at different addresses.
    lua.expect({
        {"code", 65},
        {"same", false},
    });
    // The get_ rows hand back the address of the event's own field, not a copy.
    EXPECT_EQ(lua.handle("field"), &event.key);
    EXPECT_EQ(lua.handle("joy"), &event.joystickAxisValue);
    EXPECT_EQ(*takeCell("k1"), 65u);
    EXPECT_EQ(*takeCell("k2"), 65u);
}

TEST_F(LuaRowsCoreTest, KeyStateRowsReadTheKeyAndCharacterThroughHandles)
{
    InputEvent event(65, u'a', 7);
    lua.setHandle("e", &event);
    // The listener is registered for code 13 on the input; sent being 65 shows setKeyState
    // dispatched to it an event whose key is the one read through e's key handle, and createEvent
    // turned that event back into an input event. Handlers are removed before the handler and the
    // input are deleted.
    run(R"(
        input = Zarncore.CoreInput()
        pressed = {}
        listener = {}
        function listener:__handleEvent(ev)
            pressed[#pressed + 1] = Zarncore.InputEvent_keyCode(Zarncore.CoreInput_createEvent(nil, ev))
        end
        handler = Zarncore.EventHandler(listener)
        Zarncore.EventDispatcher_addEventListener(input, handler, 13)
        Zarncore.CoreInput_setKeyState(input, Zarncore.InputEvent_get_key(e),
                                       Zarncore.InputEvent_get_charCode(e), true, 9)
        down = Zarncore.CoreInput_getKeyState(input, Zarncore.InputEvent_get_key(e))
        sent = pressed[1]
        Zarncore.EventDispatcher_removeAllHandlersForListener(input, handler)
        Zarncore.delete_EventHandler(handler)
        Zarncore.delete_CoreInput(input)
    )");
    lua.expect({
        {"down", true},
        {"sent", 65},
    });
}

TEST_F(LuaRowsCoreTest, EventFieldSettersTakeSlot2WithoutATypeCheck)
{
    InputEvent event;
    lua.setHandle("e", &event);
    // The string '3' is accepted and stored as 3, and 2.5 is stored as 2 with its fraction
    // dropped.
    run("Zarncore.InputEvent_set_mouseButton(e, '3'); Zarncore.InputEvent_set_timestamp(e, 2.5)");
    EXPECT_EQ(event.mouseButton, 3);
    EXPECT_EQ(event.timestamp, 2);
}

// A plain event read as an input event would be read past its end: nil.
TEST_F(LuaRowsCoreTest, CreateEventHandsBackTheSameAddressAndChecksSlot2)
{
    // createEvent returns its slot 2 argument's address unchanged for an input event and nil for a
    // plain Event.
    InputEvent event;
    Event plain;
    lua.setHandle("e", &event);
    lua.setHandle("p", &plain);
    run("same = Zarncore.CoreInput_createEvent(nil, e) == e; "
        "none = Zarncore.CoreInput_createEvent(nil, p)");
    lua.expect({
        {"same", true},
        {"none", kNil, "not an input event"},
    });
    // Slot 1 is nil in the calls above; nil in slot 2 is what raises Lua's standard bad-argument
    // error.
    EXPECT_THAT(
        lua.run("Zarncore.CoreInput_createEvent(e, nil)"),
        HasSubstr("bad argument #2 to 'CoreInput_createEvent' (userdata expected, got nil)"));
}

TEST_F(LuaRowsCoreTest, AnEventKeptByNoDeleteDispatchIsFreedOnceByItsScript)
{
    // dispatchEventNoDelete leaves the event alive, so the script can still read its code and
    // sender after dispatch and must delete it once itself; the dispatcher is deleted before the
    // handler it holds.
    run(R"(
        calls = 0
        counter = {}
        function counter:__handleEvent(ev) calls = calls + 1 end
        d = Zarncore.EventDispatcher()
        h = Zarncore.EventHandler(counter)
        Zarncore.EventDispatcher_addEventListener(d, h, 2)
        ev = Zarncore.Event()
        Zarncore.EventDispatcher_dispatchEventNoDelete(d, ev, 2)
        code = Zarncore.Event_getEventCode(ev)
        sender = Zarncore.Event_getDispatcher(ev) == d
        Zarncore.delete_Event(ev)
        Zarncore.delete_EventDispatcher(d)
        Zarncore.delete_EventHandler(h)
    )");
    lua.expect({
        {"calls", 1},
        {"code", 2},
        {"sender", true},
    });
}

// getEventType makes a new String the script owns; the test reads it before delete_String frees
// it.
TEST_F(LuaRowsCoreTest, TheEventTypeComesAsANewStringObject)
{
    run("ev = Zarncore.Event(); t = Zarncore.Event_getEventType(ev); Zarncore.delete_Event(ev)");
    const auto* type = static_cast<String*>(lua.handle("t"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getSTLString(), "Event");
    run("Zarncore.delete_String(t)");
}

TEST_F(LuaRowsCoreTest, TheLoggerWritesAScriptsTextAsItStands)
{
    run(R"(
        config = Zarncore.Config()
        Zarncore.Config_setStringValue(config, 'log', 'line', '100%d %s done\n')
        text = Zarncore.Config_getStringValue(config, 'log', 'line')
    )");
    testing::internal::CaptureStderr();
    // Logger_log takes nil in slot 1 and its text in slot 2, and passes the text as data, so %d
    // and %s come out as written.
    run("Zarncore.Logger_log(nil, Zarncore.String_c_str(text))");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "100%d %s done\n");
    // With one argument the text lands in slot 1 and slot 2 is empty, which raises the error.
    EXPECT_THAT(lua.run("Zarncore.Logger_log(Zarncore.String_c_str(text))"),
                HasSubstr("bad argument #2 to 'Logger_log' (userdata expected, got no value)"));
    run("Zarncore.delete_String(text); Zarncore.delete_Config(config)");
}

// A null pointer result reaches Lua as nil, not as an address of zero; joystick ID 99 finds no
// info in the rig's input.
TEST_F(LuaRowsCoreTest, PointerResultsThatAreNullComeBackAsNil)
{
    FakeCoreRig rig;
    run("core = Zarncore.CoreServices_getCore(Zarncore.CoreServices_getInstance(nil)); "
        "pointer = Zarncore.Core_getUserPointer(core); "
        "joystick = Zarncore.CoreInput_getJoystickInfoByID(Zarncore.Core_getInput(core), 99)");
    lua.expect({
        {"pointer", kNil},
        {"joystick", kNil},
    });
}

}  // namespace
