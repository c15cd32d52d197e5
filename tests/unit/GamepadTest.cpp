// The joystick scan and poll over scripted FakePlatform joysticks: axis
// numbering, axis values, the hat as two axes, buttons, unplugging and the
// rescan that finds a joystick plugged in again.
#include <gtest/gtest.h>

#include "FakeCoreRig.h"

using namespace Zarnock;

namespace {

// Every joystick event code, so a recorder listening to these sees attach and detach as well as
// axis and button changes.
const std::initializer_list<int> JOYSTICK_CODES = {INPUT_JOY_BUTTON_DOWN, INPUT_JOY_BUTTON_UP,
                                                   INPUT_JOY_AXIS_MOVED, INPUT_JOY_ATTACHED,
                                                   INPUT_JOY_DETACHED};

FakePlatform::Joystick joystick(UINT axes, UINT buttons, UINT flags)
{
    FakePlatform::Joystick stick;
    stick.caps.wNumAxes = axes;
    stick.caps.wNumButtons = buttons;
    stick.caps.wCaps = flags;
    // Every axis range ends at 100; the minimum stays as FakePlatform::Joystick starts it, and
    // tests that need another range set wXmin themselves.
    stick.caps.wXmax = stick.caps.wYmax = stick.caps.wZmax = 100;
    stick.caps.wRmax = stick.caps.wUmax = stick.caps.wVmax = 100;
    return stick;
}

// A rig whose core has scanned joystick 0 and records joystick events.
class JoystickRig {
public:
    explicit JoystickRig(const FakePlatform::Joystick& stick)
    {
        // Slot 0 is filled before the scan, so the scan finds it.
        rig.platform.joysticks[0] = stick;
        rig.core.detectGamepads();
        // Listening starts after the scan, so the attach event the scan raised is not among the
        // records.
        recorder.listen(rig.core.getInput(), JOYSTICK_CODES);
    }

    // Polls once with the joystick's state changed by `change`.
    std::vector<InputRecorder::Record> poll(const std::function<void(JOYINFOEX&)>& change)
    {
        // change edits the platform state that the next poll reads.
        change(rig.platform.joysticks[0].state);
        // Cleared first, so the result holds only this poll's events.
        recorder.records.clear();
        rig.core.Gamepad_processEvents();
        return recorder.records;
    }

    FakeCoreRig rig;
    InputRecorder recorder;
};

struct AxisEvent {
    unsigned int axis;
    float value;
};

std::vector<AxisEvent> axisEventsOf(const std::vector<InputRecorder::Record>& records)
{
    std::vector<AxisEvent> events;
    for (const auto& record : records) {
        // Every record is expected to be an axis move; a record with another code fails the test
        // but is still collected.
        EXPECT_EQ(record.code, INPUT_JOY_AXIS_MOVED);
        events.push_back({record.joystickAxis, record.joystickAxisValue});
    }
    return events;
}

void expectAxisEvents(const std::vector<AxisEvent>& actual, const std::vector<AxisEvent>& expected,
                      const char* name)
{
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].axis, expected[i].axis) << name << " #" << i;
        // Exact float comparison: every expected value is -1, -0.5, 0 or 1.
        EXPECT_EQ(actual[i].value, expected[i].value) << name << " #" << i;
    }
}

}  // namespace

TEST(Gamepad, ScanNumbersThePresentAxesThenTheHat)
{
    struct Case {
        const char* name;
        UINT axes;
        UINT flags;
        std::vector<unsigned int> movedAxes;  // X, Y, Z, R, U, V, hat left, hat back
    };
    // From the cases: X and Y always take 0 and 1. Z, R, U and V follow in that order, but only
    // when flagged and within wNumAxes. The hat takes the next two numbers. So R and V with 4 axes
    // become 2 and 3, and Z flagged with only 2 axes is not reported.
    const Case cases[] = {
        {"X and Y only", 2, 0, {0, 1}},
        {"all six axes",
         6,
         JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASU | JOYCAPS_HASV,
         {0, 1, 2, 3, 4, 5}},
        {"R and V number on from 2", 4, JOYCAPS_HASR | JOYCAPS_HASV, {0, 1, 2, 3}},
        {"the hat follows the last axis", 3, JOYCAPS_HASZ | JOYCAPS_HASPOV, {0, 1, 2, 3, 4}},
        {"a hat on two axes", 2, JOYCAPS_HASPOV, {0, 1, 2, 3}},
        {"a flagged axis past the axis count is not reported", 2, JOYCAPS_HASZ, {0, 1}},
    };
    for (const Case& c : cases) {
        JoystickRig stick(joystick(c.axes, 0, c.flags));
        // Every axis goes to its maximum and the hat to a diagonal, so each present axis reports a
        // move, both hat axes included.
        const auto records = stick.poll([](JOYINFOEX& state) {
            state.dwXpos = state.dwYpos = state.dwZpos = 100;
            state.dwRpos = state.dwUpos = state.dwVpos = 100;
            state.dwPOV = 31500;  // forward-left: both hat axes move
        });
        std::vector<unsigned int> moved;
        for (const auto& record : records) {
            moved.push_back(record.joystickAxis);
        }
        EXPECT_EQ(moved, c.movedAxes) << c.name;
    }
}

TEST(Gamepad, AxisValuesSpanTheRangeFromMinusOneToOne)
{
    struct Case {
        const char* name;
        UINT minimum;
        UINT maximum;
        DWORD position;
        float value;
    };
    // value = (position - min) / (max - min) * 2 - 1. For example, 1100 in the range 1000 to 1400
    // gives 100 / 400 = 0.25, then 0.5 - 1 = -0.5. A range whose max equals its min gives 0
    // instead.
    const Case cases[] = {
        {"minimum", 0, 100, 0, -1.0f},
        {"maximum", 0, 100, 100, 1.0f},
        {"middle", 0, 100, 50, 0.0f},
        {"quarter of an offset range", 1000, 1400, 1100, -0.5f},
        {"full 16-bit range", 0, 65535, 65535, 1.0f},
        {"an empty range reports the centre", 7, 7, 9, 0.0f},
    };
    for (const Case& c : cases) {
        FakePlatform::Joystick stick = joystick(2, 0, 0);
        stick.caps.wXmin = c.minimum;
        stick.caps.wXmax = c.maximum;
        // Starting one step away makes the polled position a change that gets reported.
        stick.state.dwXpos = c.position + 1;
        JoystickRig rig(stick);
        const auto records = rig.poll([&](JOYINFOEX& state) { state.dwXpos = c.position; });
        expectAxisEvents(axisEventsOf(records), {{0, c.value}}, c.name);
    }
}

TEST(Gamepad, TheHatMovesTwoAxesWhenItsDirectionsChange)
{
    struct Case {
        const char* name;
        DWORD from;
        DWORD to;
        std::vector<AxisEvent> events;
    };
    // With two axes, the hat is axis 2 (horizontal, right is 1) and axis 3 (vertical, forward is
    // -1), and only a hat axis whose value changes is reported. Directions are hundredths of
    // degrees: exactly 0, 9000, 18000 and 27000 leave one axis at 0, and any angle between them
    // moves both. So 18001 is already left, 27001 is already forward, and 17999 is still right and
    // back.
    const Case cases[] = {
        {"centred to forward-right", JOY_POVCENTERED, 4500, {{2, 1.0f}, {3, -1.0f}}},
        {"forward to right", 0, 9000, {{2, 1.0f}, {3, 0.0f}}},
        {"forward to centred", 0, JOY_POVCENTERED, {{3, 0.0f}}},
        {"right to back", 9000, 18000, {{2, 0.0f}, {3, 1.0f}}},
        {"back to left", 18000, 27000, {{2, -1.0f}, {3, 0.0f}}},
        {"just past back", 18000, 18001, {{2, -1.0f}}},
        {"just before back keeps back's vertical", 18000, 17999, {{2, 1.0f}}},
        {"left to just past left", 27000, 27001, {{3, -1.0f}}},
        {"forward-left to forward", 31500, 0, {{2, 0.0f}}},
        {"no change", 4500, 4500, {}},
    };
    for (const Case& c : cases) {
        FakePlatform::Joystick stick = joystick(2, 0, JOYCAPS_HASPOV);
        stick.state.dwPOV = c.from;
        JoystickRig rig(stick);
        const auto records = rig.poll([&](JOYINFOEX& state) { state.dwPOV = c.to; });
        expectAxisEvents(axisEventsOf(records), c.events, c.name);
    }
}

TEST(Gamepad, ButtonsReportEachChangedBitInRisingOrder)
{
    struct Case {
        const char* name;
        UINT buttons;
        DWORD from;
        DWORD to;
        std::vector<std::pair<int, unsigned int>> events;  // code, button
    };
    // Each bit that differs between polls gives one event, lowest bit first; 0x2 to 0x5 presses 0,
    // releases 1 and presses 2. Bits at or past wNumButtons are ignored. With 40 buttons, only the
    // 32 bits of dwButtons can change, so bit 31 is button 31.
    const Case cases[] = {
        {"one press", 4, 0, 0x1, {{INPUT_JOY_BUTTON_DOWN, 0}}},
        {"press and release together",
         4,
         0x2,
         0x5,
         {{INPUT_JOY_BUTTON_DOWN, 0}, {INPUT_JOY_BUTTON_UP, 1}, {INPUT_JOY_BUTTON_DOWN, 2}}},
        {"bits past the button count are ignored", 2, 0, 0xC, {}},
        {"the 32nd button", 32, 0, 0x80000000u, {{INPUT_JOY_BUTTON_DOWN, 31}}},
        {"more buttons than bits", 40, 0x80000000u, 0, {{INPUT_JOY_BUTTON_UP, 31}}},
    };
    for (const Case& c : cases) {
        FakePlatform::Joystick stick = joystick(2, c.buttons, 0);
        stick.state.dwButtons = c.from;
        JoystickRig rig(stick);
        const auto records = rig.poll([&](JOYINFOEX& state) { state.dwButtons = c.to; });
        std::vector<std::pair<int, unsigned int>> events;
        for (const auto& record : records) {
            events.emplace_back(record.code, record.joystickButton);
        }
        EXPECT_EQ(events, c.events) << c.name;
    }
}

TEST(Gamepad, ScanSkipsJoysticksThatFailOrAreKnown)
{
    FakeCoreRig rig;
    InputRecorder recorder;
    recorder.listen(rig.core.getInput(), JOYSTICK_CODES);
    rig.platform.joysticks[1] = joystick(2, 2, 0);
    rig.platform.joysticks[3] = joystick(2, 2, 0);
    // Slot 3 fails its capability query and is skipped.
    rig.platform.joysticks[3].capsResult = JOYERR_PARMS;
    rig.platform.joysticks[5] = joystick(2, 2, 0);
    rig.core.detectGamepads();
    // The second scan reports nothing for joysticks it already knows.
    rig.core.detectGamepads();
    ASSERT_EQ(recorder.records.size(), 2u);
    EXPECT_EQ(recorder.records[0].code, INPUT_JOY_ATTACHED);
    // Device ids follow scan order, 0 and 1, rather than the platform slot numbers 1 and 5.
    EXPECT_EQ(recorder.records[0].deviceID, 0u);
    EXPECT_EQ(recorder.records[1].deviceID, 1u);
    EXPECT_EQ(rig.core.getInput()->getNumJoysticks(), 2);
}

TEST(Gamepad, UnpluggedJoystickIsDetachedOnceAndReattachedWithANewId)
{
    JoystickRig stick(joystick(2, 2, 0));
    FakeCoreRig& rig = stick.rig;
    rig.platform.joysticks.erase(0);
    // With slot 0 gone, the first poll reports one detach and the second reports nothing more.
    rig.core.Gamepad_processEvents();
    rig.core.Gamepad_processEvents();
    ASSERT_EQ(stick.recorder.records.size(), 1u);
    EXPECT_EQ(stick.recorder.records[0].code, INPUT_JOY_DETACHED);
    EXPECT_EQ(stick.recorder.records[0].deviceID, 0u);

    rig.platform.joysticks[0] = joystick(2, 2, 0);
    // Exactly 3000 ms since the detach is not enough for a rescan; 3001 is, and the joystick comes
    // back with id 1 rather than its old id.
    rig.platform.ticks += 3000;
    rig.core.Gamepad_processEvents();
    EXPECT_EQ(stick.recorder.records.size(), 1u) << "no scan until more than 3000 ms passed";
    rig.platform.ticks += 1;
    rig.core.Gamepad_processEvents();
    ASSERT_EQ(stick.recorder.records.size(), 2u);
    EXPECT_EQ(stick.recorder.records[1].code, INPUT_JOY_ATTACHED);
    EXPECT_EQ(stick.recorder.records[1].deviceID, 1u);
}

TEST(Gamepad, AFailedPollReportsNothingAndKeepsTheJoystick)
{
    JoystickRig stick(joystick(2, 2, 0));
    // A failed poll reports nothing and does not detach; the change it missed is still pending, so
    // the next successful poll reports X at 100 as 1.0.
    stick.rig.platform.joysticks[0].pollResult = JOYERR_PARMS;
    EXPECT_TRUE(stick.poll([](JOYINFOEX& state) { state.dwXpos = 100; }).empty());
    stick.rig.platform.joysticks[0].pollResult = JOYERR_NOERROR;
    expectAxisEvents(axisEventsOf(stick.poll([](JOYINFOEX&) {})), {{0, 1.0f}},
                     "the change is reported by the next poll that succeeds");
}
