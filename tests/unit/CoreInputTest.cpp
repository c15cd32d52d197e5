/*
 * Unit tests pin down how CoreInput turns key, mouse, wheel and joystick calls into stored state
 * and dispatched InputEvents. A Recorder subscribes to a dispatcher's codes, snapshots each
 * delivered event into a Seen entry, and can run onEvent during delivery so a test reads
 * CoreInput's state at that moment. The CoreInputTest fixture subscribes one Recorder to every
 * input code in SetUp. Table-driven tests instead build a fresh CoreInput and Recorder per case,
 * so no case inherits another's state or events.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ZarnCoreInput.h"

using namespace Zarnock;

namespace {

// What a listener saw of one delivered event, copied because the event is
// deleted when the delivery ends.
struct Seen {
    // handleEvent always overwrites this, so -1 stays only in a default-constructed Seen.
    int code = -1;
    std::string type;
    EventDispatcher* dispatcher = nullptr;
    // Used only as a holder for the input fields; for an event that is not an InputEvent they keep
    // the default constructor's values.
    InputEvent fields;
};

class Recorder : public EventHandler {
public:
    // Registers this handler with sender once per code in the list, so one Recorder can collect
    // several event kinds from one dispatcher.
    void listenTo(EventDispatcher& sender, std::initializer_list<int> codes)
    {
        for (int code : codes)
            sender.addEventListener(this, code);
    }

    void handleEvent(Event* event) override
    {
        Seen seen;
        seen.code = event->getEventCode();
        // The type name is copied into a std::string so it survives after the event is gone.
        seen.type = event->getEventType().c_str();
        seen.dispatcher = event->getDispatcher();
        // The cast separates input events from plain ones; only input events fill fields.
        if (auto* input = dynamic_cast<InputEvent*>(event)) {
            seen.fields.mouseButton = input->mouseButton;
            seen.fields.mousePosition = input->mousePosition;
            seen.fields.key = input->key;
            seen.fields.charCode = input->charCode;
            seen.fields.timestamp = input->timestamp;
            seen.fields.joystickDeviceID = input->joystickDeviceID;
            seen.fields.joystickAxisValue = input->joystickAxisValue;
            seen.fields.joystickButton = input->joystickButton;
            seen.fields.joystickAxis = input->joystickAxis;
        }
        // The snapshot is stored before onEvent runs, so a callback can already see this event in
        // events.
        events.push_back(seen);
        if (onEvent)
            onEvent();
    }

    std::vector<Seen> events;
    // Optional hook run inside delivery; tests use it to sample CoreInput state while listeners
    // are being called.
    std::function<void()> onEvent;
};

// All twelve input event codes, so a recorder subscribed to this list receives every input kind.
const std::initializer_list<int> allInputCodes = {
    INPUT_MOUSE_DOWN,    INPUT_MOUSE_UP,       INPUT_MOUSE_MOVE,   INPUT_WHEEL_UP,
    INPUT_WHEEL_DOWN,    INPUT_KEY_DOWN,       INPUT_KEY_UP,       INPUT_JOY_BUTTON_DOWN,
    INPUT_JOY_BUTTON_UP, INPUT_JOY_AXIS_MOVED, INPUT_JOY_ATTACHED, INPUT_JOY_DETACHED};

class CoreInputTest : public ::testing::Test {
protected:
    void SetUp() override { recorder.listenTo(input, allInputCodes); }

    // input is declared before recorder, so the recorder is destroyed first.
    CoreInput input;
    Recorder recorder;
};

// Each of the three constructors sets only its own fields; every field it does not take must read
// zero, and all report the type name "InputEvent".
TEST(InputEventTest, ConstructorsLeaveUnsetFieldsZero)
{
    const InputEvent joystick;
    const InputEvent key(97, u'\u00e9', 1234);
    const InputEvent pointer(Vector2(5, -6), 77);

    for (const InputEvent* event : {&joystick, &key, &pointer}) {
        EXPECT_EQ(std::string(event->getEventType().c_str()), "InputEvent");
        EXPECT_EQ(event->joystickDeviceID, 0u);
        EXPECT_EQ(event->joystickAxisValue, 0.0f);
        EXPECT_EQ(event->joystickButton, 0u);
        EXPECT_EQ(event->joystickAxis, 0u);
        EXPECT_EQ(event->mouseButton, 0);
    }
    EXPECT_EQ(joystick.key, 0);
    EXPECT_EQ(joystick.charCode, 0);
    EXPECT_EQ(joystick.timestamp, 0);
    EXPECT_EQ(key.mousePosition.x, 0);
    EXPECT_EQ(key.mousePosition.y, 0);
    EXPECT_EQ(key.getKey(), 97);
    EXPECT_EQ(key.charCode, u'\u00e9');
    EXPECT_EQ(pointer.key, 0);
    EXPECT_EQ(pointer.charCode, 0);
    EXPECT_EQ(pointer.getMousePosition().y, -6);
    EXPECT_EQ(pointer.timestamp, 77);
}

// A fresh CoreInput reports every sampled key and the three mouse buttons up, a zero position and
// delta, and no joysticks, including the edge key codes 0 and 511.
TEST(CoreInputStateTest, StartsWithEverythingUpAndZero)
{
    const CoreInput fresh;
    for (int key : {0, 27, 97, 511})
        EXPECT_FALSE(fresh.getKeyState(key)) << key;
    for (int button : {0, 1, 2})
        EXPECT_FALSE(fresh.getMouseButtonState(button));
    EXPECT_EQ(fresh.getMousePosition().x, 0);
    EXPECT_EQ(fresh.getMouseDelta().y, 0);
    EXPECT_EQ(fresh.getNumJoysticks(), 0);
}

struct KeyCase {
    const char* name;
    ZarnKEY key;
    bool down;
    // Code the single event must carry; stored says whether the key code is kept in the state
    // table.
    int expectedCode;
    bool stored;
};

// Keys 0 to 511 are stored and anything else is ignored, but an event is sent either way, and the
// state is updated before listeners run.
TEST_F(CoreInputTest, KeyStateIsStoredBeforeListenersRunAndOnlyInRange)
{
    const KeyCase cases[] = {
        {"letter down", 97, true, INPUT_KEY_DOWN, true},
        {"last stored code", 511, true, INPUT_KEY_DOWN, true},
        {"code above 511", 512, true, INPUT_KEY_DOWN, false},
        {"far above", 100000, true, INPUT_KEY_DOWN, false},
        {"negative code", -3, true, INPUT_KEY_DOWN, false},
        {"negative code up", -3, false, INPUT_KEY_UP, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CoreInput fresh;
        Recorder listener;
        listener.listenTo(fresh, {INPUT_KEY_DOWN, INPUT_KEY_UP});
        // Starts opposite to c.down, so the final check proves the callback wrote it: for 97 down
        // it starts false and the listener must read true.
        bool stateSeenByListener = !c.down;
        listener.onEvent = [&] { stateSeenByListener = fresh.getKeyState(c.key); };

        fresh.setKeyState(c.key, u'x', c.down, 500);

        ASSERT_EQ(listener.events.size(), 1u);
        EXPECT_EQ(listener.events[0].code, c.expectedCode);
        EXPECT_EQ(listener.events[0].fields.key, c.key);
        EXPECT_EQ(listener.events[0].fields.charCode, u'x');
        EXPECT_EQ(listener.events[0].fields.timestamp, 500);
        EXPECT_EQ(listener.events[0].dispatcher, &fresh);
        // Out-of-range codes such as 512 or -3 read false both inside the listener and afterwards,
        // even though the event was delivered.
        EXPECT_EQ(stateSeenByListener, c.stored && c.down);
        EXPECT_EQ(fresh.getKeyState(c.key), c.stored && c.down);
    }
}

// Repeated downs on a held key each send an event with that call's character; no de-duplication
// takes place. The up event carries the character passed with it, here 0.
TEST_F(CoreInputTest, HeldKeyRepeatsDownThenOneUpWithItsCharacter)
{
    input.setKeyState(97, u'a', true, 10);
    input.setKeyState(97, u'a', true, 40);
    input.setKeyState(97, u'\u4e2d', true, 70);
    input.setKeyState(97, 0, false, 90);

    ASSERT_EQ(recorder.events.size(), 4u);
    EXPECT_EQ(recorder.events[2].fields.charCode, u'\u4e2d');
    EXPECT_EQ(recorder.events[3].code, INPUT_KEY_UP);
    EXPECT_EQ(recorder.events[3].fields.charCode, 0);
    EXPECT_FALSE(input.getKeyState(97));
}

struct ButtonCase {
    const char* name;
    int button;
    bool stored;
};

// Buttons 0 to 2 are stored only after listeners have run; 3 and -1 are never stored, yet both
// presses and releases are still sent.
TEST_F(CoreInputTest, MouseButtonStateIsStoredAfterListenersRunAndOnlyInRange)
{
    const ButtonCase cases[] = {
        {"left", MOUSE_BUTTON_LEFT, true},
        {"middle", MOUSE_BUTTON_MIDDLE, true},
        {"past the last button", 3, false},
        {"negative", -1, false},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        CoreInput fresh;
        Recorder listener;
        listener.listenTo(fresh, {INPUT_MOUSE_DOWN, INPUT_MOUSE_UP});
        // Starts true so the false check proves the listener actually read the not-yet-updated
        // state.
        bool stateSeenByListener = true;
        listener.onEvent = [&] { stateSeenByListener = fresh.getMouseButtonState(c.button); };

        fresh.setMouseButtonState(c.button, true, 321);

        ASSERT_EQ(listener.events.size(), 1u);
        EXPECT_EQ(listener.events[0].code, INPUT_MOUSE_DOWN);
        EXPECT_EQ(listener.events[0].fields.mouseButton, c.button);
        EXPECT_EQ(listener.events[0].fields.timestamp, 321);
        EXPECT_FALSE(stateSeenByListener);
        EXPECT_EQ(fresh.getMouseButtonState(c.button), c.stored);

        // The release is sent even for an ignored button, and afterwards the button reads up.
        fresh.setMouseButtonState(c.button, false, 322);
        EXPECT_EQ(listener.events.back().code, INPUT_MOUSE_UP);
        EXPECT_FALSE(fresh.getMouseButtonState(c.button));
    }
}

// A button event carries the last position set by setMousePosition; the first press, before any
// move, carries 0,0.
TEST_F(CoreInputTest, MouseDownCarriesTheLastMovedPosition)
{
    input.setMouseButtonState(MOUSE_BUTTON_LEFT, true, 1);
    input.setMousePosition(40, -12, 2);
    input.setMouseButtonState(MOUSE_BUTTON_RIGHT, true, 3);

    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[0].fields.mousePosition.x, 0);
    EXPECT_EQ(recorder.events[0].fields.mousePosition.y, 0);
    EXPECT_EQ(recorder.events[1].code, INPUT_MOUSE_MOVE);
    EXPECT_EQ(recorder.events[1].fields.mousePosition.x, 40);
    EXPECT_EQ(recorder.events[1].fields.timestamp, 2);
    EXPECT_EQ(recorder.events[2].fields.mousePosition.x, 40);
    EXPECT_EQ(recorder.events[2].fields.mousePosition.y, -12);
    EXPECT_EQ(recorder.events[2].fields.mouseButton, MOUSE_BUTTON_RIGHT);
}

// setDeltaPosition only stores the delta and notifies no one.
TEST_F(CoreInputTest, DeltaIsStoredWithoutAnEvent)
{
    input.setDeltaPosition(-4, 9);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(input.getMouseDelta().x, -4);
    EXPECT_EQ(input.getMouseDelta().y, 9);
}

TEST_F(CoreInputTest, WheelTurnsCarryThePointerPositionAndChangeNoState)
{
    input.setMousePosition(7, 8, 1);
    // Drops the move event so only the wheel events are counted below.
    recorder.events.clear();

    // Wheel turns send events carrying the current pointer position and timestamp, and leave every
    // button up.
    input.mouseWheelUp(50);
    input.mouseWheelDown(60);

    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].code, INPUT_WHEEL_UP);
    EXPECT_EQ(recorder.events[1].code, INPUT_WHEEL_DOWN);
    EXPECT_EQ(recorder.events[1].fields.mousePosition.x, 7);
    EXPECT_EQ(recorder.events[1].fields.mousePosition.y, 8);
    EXPECT_EQ(recorder.events[1].fields.timestamp, 60);
    for (int button : {0, 1, 2})
        EXPECT_FALSE(input.getMouseButtonState(button));
}

TEST_F(CoreInputTest, JoystickAttachAndDetachKeepListOrder)
{
    input.addJoystick(4);
    input.addJoystick(9);
    input.addJoystick(2);
    ASSERT_EQ(input.getNumJoysticks(), 3);
    // Attach events come in call order, so the second one is for device 9.
    EXPECT_EQ(recorder.events[1].code, INPUT_JOY_ATTACHED);
    EXPECT_EQ(recorder.events[1].fields.joystickDeviceID, 9u);

    // Removing the middle joystick sends a detach for it and keeps the remaining order 4, 2.
    input.removeJoystick(9);

    EXPECT_EQ(recorder.events.back().code, INPUT_JOY_DETACHED);
    EXPECT_EQ(recorder.events.back().fields.joystickDeviceID, 9u);
    ASSERT_EQ(input.getNumJoysticks(), 2);
    EXPECT_EQ(input.getJoystickInfoByIndex(0)->deviceID, 4u);
    EXPECT_EQ(input.getJoystickInfoByIndex(1)->deviceID, 2u);
    EXPECT_EQ(input.getJoystickInfoByID(9), nullptr);
}

TEST_F(CoreInputTest, NewJoystickHasAllAxesZeroAndButtonsUp)
{
    input.addJoystick(1);
    const JoystickInfo* joystick = input.getJoystickInfoByID(1);
    ASSERT_NE(joystick, nullptr);
    for (float axis : joystick->joystickAxis)
        EXPECT_EQ(axis, 0.0f);
    for (bool button : joystick->joystickButtonState)
        EXPECT_FALSE(button);
}

// Index 1 is one past the end with a single joystick; 0xFFFFFFFFu checks that the largest unsigned
// index also yields null rather than wrapping.
TEST_F(CoreInputTest, LookupsOutsideTheListGiveNull)
{
    input.addJoystick(5);
    EXPECT_EQ(input.getJoystickInfoByIndex(1), nullptr);
    EXPECT_EQ(input.getJoystickInfoByIndex(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(input.getJoystickInfoByID(6), nullptr);
}

// Every call naming an ID that is not in the list sends nothing and leaves the count unchanged.
TEST_F(CoreInputTest, OperationsOnAnUnknownJoystickSendNothing)
{
    input.addJoystick(5);
    recorder.events.clear();

    input.removeJoystick(6);
    input.joystickButtonDown(0, 6);
    input.joystickButtonUp(0, 6);
    input.joystickAxisMoved(0, 0.5f, 6);

    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(input.getNumJoysticks(), 1);
}

struct JoystickChangeCase {
    const char* name;
    // Performs one joystick call on the case's CoreInput; button, axis and value are what the
    // event must report.
    std::function<void(CoreInput&)> change;
    int expectedCode;
    unsigned int button;
    unsigned int axis;
    float value;
};

// Every joystick change is sent with its device, button, axis and value, even for indices the case
// names call past the record; storage is checked only below MAX_BUTTONS or MAX_AXES.
TEST_F(CoreInputTest, JoystickChangesAreStoredInRangeAndAlwaysSent)
{
    const JoystickChangeCase cases[] = {
        {"button down", [](CoreInput& in) { in.joystickButtonDown(3, 8); }, INPUT_JOY_BUTTON_DOWN,
         3, 0, 0},
        {"last button", [](CoreInput& in) { in.joystickButtonDown(63, 8); }, INPUT_JOY_BUTTON_DOWN,
         63, 0, 0},
        {"button past the record", [](CoreInput& in) { in.joystickButtonDown(64, 8); },
         INPUT_JOY_BUTTON_DOWN, 64, 0, 0},
        {"button up", [](CoreInput& in) { in.joystickButtonUp(3, 8); }, INPUT_JOY_BUTTON_UP, 3, 0,
         0},
        {"axis", [](CoreInput& in) { in.joystickAxisMoved(31, -0.25f, 8); }, INPUT_JOY_AXIS_MOVED,
         0, 31, -0.25f},
        {"axis past the record", [](CoreInput& in) { in.joystickAxisMoved(32, 1.0f, 8); },
         INPUT_JOY_AXIS_MOVED, 0, 32, 1.0f},
    };
    for (const JoystickChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CoreInput fresh;
        // The joystick is attached before the listener subscribes, so its attach event is not
        // among the recorded events.
        fresh.addJoystick(8);
        Recorder listener;
        listener.listenTo(fresh, allInputCodes);

        c.change(fresh);

        ASSERT_EQ(listener.events.size(), 1u);
        const Seen& seen = listener.events[0];
        EXPECT_EQ(seen.code, c.expectedCode);
        EXPECT_EQ(seen.fields.joystickDeviceID, 8u);
        EXPECT_EQ(seen.fields.joystickButton, c.button);
        EXPECT_EQ(seen.fields.joystickAxis, c.axis);
        EXPECT_EQ(seen.fields.joystickAxisValue, c.value);
        const JoystickInfo* joystick = fresh.getJoystickInfoByID(8);
        // Indices at or above the limit have no slot to check, so for 64 or 32 only the event is
        // verified.
        if (c.expectedCode == INPUT_JOY_BUTTON_DOWN && c.button < JoystickInfo::MAX_BUTTONS) {
            EXPECT_TRUE(joystick->joystickButtonState[c.button]);
        }
        if (c.expectedCode == INPUT_JOY_AXIS_MOVED && c.axis < JoystickInfo::MAX_AXES) {
            EXPECT_EQ(joystick->joystickAxis[c.axis], c.value);
        }
    }
}

// A button-up clears the flag set by the matching button-down.
TEST_F(CoreInputTest, ButtonUpClearsTheButton)
{
    input.addJoystick(8);
    input.joystickButtonDown(3, 8);
    input.joystickButtonUp(3, 8);
    EXPECT_FALSE(input.getJoystickInfoByID(8)->joystickButtonState[3]);
}

// Adding the same ID twice lists both entries, but ID lookups and removal act on the first: the
// button goes to index 0, and removing 3 leaves the untouched second entry at index 0.
TEST_F(CoreInputTest, DuplicateIdsAreAllListedAndTheFirstIsFound)
{
    input.addJoystick(3);
    input.addJoystick(3);
    input.joystickButtonDown(1, 3);

    EXPECT_EQ(input.getNumJoysticks(), 2);
    EXPECT_TRUE(input.getJoystickInfoByIndex(0)->joystickButtonState[1]);
    EXPECT_FALSE(input.getJoystickInfoByIndex(1)->joystickButtonState[1]);
    input.removeJoystick(3);
    EXPECT_EQ(input.getNumJoysticks(), 1);
    EXPECT_FALSE(input.getJoystickInfoByIndex(0)->joystickButtonState[1]);
}

// createEvent returns its argument unchanged when it is an InputEvent and null for a plain Event
// or a null pointer.
TEST_F(CoreInputTest, CreateEventSeesOnlyInputEvents)
{
    InputEvent inputEvent;
    Event plain;
    EXPECT_EQ(CoreInput::createEvent(&inputEvent), &inputEvent);
    EXPECT_EQ(CoreInput::createEvent(&plain), nullptr);
    EXPECT_EQ(CoreInput::createEvent(nullptr), nullptr);
}

}  // namespace
