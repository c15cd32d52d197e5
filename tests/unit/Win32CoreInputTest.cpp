// The raw input queue: what the window procedure's handlers queue and what the
// once-per-frame drain hands to the CoreInput, in which order and with which
// positions, characters and time stamps.
#include <gtest/gtest.h>

#include "FakeCoreRig.h"

using namespace Zarnock;

namespace {

// Drives input through a FakeCoreRig: each case sends window messages whose handlers queue input,
// one checkEvents drains the queue, and an InputRecorder listening on every code collects what the
// CoreInput hands on. The records are compared in order with the expected positions, mapped keys,
// characters and time stamps, and the input's mouse delta, key state and button state are read
// during or after the drain. Each case builds its own rig, so no queue or pointer state carries
// over.
const std::initializer_list<int> ALL_CODES = {INPUT_MOUSE_DOWN, INPUT_MOUSE_UP,   INPUT_MOUSE_MOVE,
                                              INPUT_WHEEL_UP,   INPUT_WHEEL_DOWN, INPUT_KEY_DOWN,
                                              INPUT_KEY_UP};

struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Sends every message before the single drain, so all the records come from that one checkEvents.
std::vector<InputRecorder::Record> drain(FakeCoreRig& rig, const std::vector<Sent>& messages)
{
    InputRecorder recorder;
    recorder.listen(rig.core.getInput(), ALL_CODES);
    for (const Sent& sent : messages) {
        rig.send(sent.message, sent.wParam, sent.lParam);
    }
    rig.core.checkEvents();
    // The recorder is a local, so its handlers are taken off the input before it goes out of
    // scope.
    rig.core.getInput()->removeAllHandlersForListener(static_cast<EventHandler*>(&recorder));
    return recorder.records;
}

}  // namespace

TEST(Win32CoreInput, PointerPositionsAndDeltas)
{
    struct Case {
        const char* name;
        std::vector<Sent> messages;
        Vector2 position;  // of the last event
        Vector2 delta;     // the input's after the drain
    };
    // The delta is the last move minus the move before it, starting from (-1, -1): a first move to
    // (10, 20) gives (11, 21), and (10, 20) then (15, 12) gives (5, -8). A click sets the position
    // the next move counts from but leaves the delta alone. A wheel message, with lParam 0 here,
    // is recorded at the last known pointer position.
    const Case cases[] = {
        {"the first move counts from (-1, -1)",
         {{WM_MOUSEMOVE, 0, makeLParam(10, 20)}},
         Vector2(10, 20),
         Vector2(11, 21)},
        {"a later move counts from the previous one",
         {{WM_MOUSEMOVE, 0, makeLParam(10, 20)}, {WM_MOUSEMOVE, 0, makeLParam(15, 12)}},
         Vector2(15, 12),
         Vector2(5, -8)},
        {"coordinates are signed 16-bit halves",
         {{WM_MOUSEMOVE, 0, makeLParam(-5, -300)}},
         Vector2(-5, -300),
         Vector2(-4, -299)},
        {"a click before any move is where its message says",
         {{WM_LBUTTONDOWN, 0, makeLParam(50, 60)}},
         Vector2(50, 60),
         Vector2(0, 0)},
        {"a click is where its message says, not at the last move",
         {{WM_MOUSEMOVE, 0, makeLParam(7, 8)}, {WM_RBUTTONUP, 0, makeLParam(99, 99)}},
         Vector2(99, 99),
         Vector2(8, 9)},
        {"a move after a click counts from the click",
         {{WM_LBUTTONDOWN, 0, makeLParam(50, 60)}, {WM_MOUSEMOVE, 0, makeLParam(55, 58)}},
         Vector2(55, 58),
         Vector2(5, -2)},
        {"the wheel is at the last click",
         {{WM_MOUSEMOVE, 0, makeLParam(1, 2)},
          {WM_LBUTTONUP, 0, makeLParam(30, 40)},
          {WM_MOUSEWHEEL, makeWParam(0, -240), 0}},
         Vector2(30, 40),
         Vector2(2, 3)},
        {"the wheel is at the pointer",
         {{WM_MOUSEMOVE, 0, makeLParam(30, 40)}, {WM_MOUSEWHEEL, makeWParam(0, -240), 0}},
         Vector2(30, 40),
         Vector2(31, 41)},
    };
    for (const Case& c : cases) {
        FakeCoreRig rig;
        const auto records = drain(rig, c.messages);
        // Every message, the wheel's included, yields exactly one record, so the last record
        // belongs to the last message.
        ASSERT_EQ(records.size(), c.messages.size()) << c.name;
        EXPECT_EQ(records.back().position.x, c.position.x) << c.name;
        EXPECT_EQ(records.back().position.y, c.position.y) << c.name;
        EXPECT_EQ(rig.core.getInput()->getMouseDelta().x, c.delta.x) << c.name;
        EXPECT_EQ(rig.core.getInput()->getMouseDelta().y, c.delta.y) << c.name;
    }
}

TEST(Win32CoreInput, KeysCarryTheirMappedCodeAndCharacter)
{
    struct Case {
        const char* name;
        std::vector<Sent> messages;
        std::vector<int> codes;
        std::vector<ZarnKEY> keys;
        std::vector<wchar16> characters;
    };
    // A repeat flagged KEY_WAS_DOWN is queued as another key-down rather than dropped.
    // KEY_EXTENDED tells the two control keys apart, giving different codes, while both shifts
    // give 0. With no WM_CHAR queued, every character is 0.
    const Case cases[] = {
        {"a held key repeats its key-down, then one key-up",
         {{WM_KEYDOWN, 'A', 1},
          {WM_KEYDOWN, 'A', 1 | KEY_WAS_DOWN},
          {WM_KEYDOWN, 'A', 1 | KEY_WAS_DOWN},
          {WM_KEYUP, 'A', 1 | KEY_WAS_DOWN | KEY_RELEASED}},
         {INPUT_KEY_DOWN, INPUT_KEY_DOWN, INPUT_KEY_DOWN, INPUT_KEY_UP},
         {97, 97, 97, 97},
         {0, 0, 0, 0}},
        {"either shift sends 0",
         {{WM_KEYDOWN, VK_SHIFT, 1}, {WM_KEYDOWN, VK_SHIFT, 1 | KEY_EXTENDED}},
         {INPUT_KEY_DOWN, INPUT_KEY_DOWN},
         {0, 0},
         {0, 0}},
        {"control by side",
         {{WM_KEYDOWN, VK_CONTROL, 1}, {WM_KEYDOWN, VK_CONTROL, 1 | KEY_EXTENDED}},
         {INPUT_KEY_DOWN, INPUT_KEY_DOWN},
         {306, 305},
         {0, 0}},
        {"page up", {{WM_KEYDOWN, VK_PRIOR, 1 | KEY_EXTENDED}}, {INPUT_KEY_DOWN}, {280}, {0}},
    };
    for (const Case& c : cases) {
        FakeCoreRig rig;
        const auto records = drain(rig, c.messages);
        ASSERT_EQ(records.size(), c.codes.size()) << c.name;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].code, c.codes[i]) << c.name << " #" << i;
            EXPECT_EQ(records[i].key, c.keys[i]) << c.name << " #" << i;
            EXPECT_EQ(records[i].charCode, c.characters[i]) << c.name << " #" << i;
        }
    }
}

TEST(Win32CoreInput, TheKeyUpOfAKeyWithACharacterCarriesNone)
{
    FakeCoreRig rig;
    // The WM_CHAR is already waiting in the fake platform's queue when the key-down is sent; the
    // key-down record carries it, and the key-up that follows carries none.
    rig.platform.postMessage(rig.window(), WM_CHAR, 0x00E9, 1);
    const auto records = drain(
        rig, {{WM_KEYDOWN, VK_OEM_7, 1}, {WM_KEYUP, VK_OEM_7, 1 | KEY_WAS_DOWN | KEY_RELEASED}});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].charCode, 0x00E9);
    EXPECT_EQ(records[0].key, 39);
    EXPECT_EQ(records[1].charCode, 0);
}

TEST(Win32CoreInput, ListenersSeeKeyStateAlreadyAndButtonStateNotYet)
{
    FakeCoreRig rig;
    CoreInput* input = rig.core.getInput();
    InputRecorder recorder;
    recorder.listen(input, {INPUT_KEY_DOWN, INPUT_MOUSE_DOWN});
    std::vector<bool> seen;
    // Runs inside the drain at each event: a key is already marked down when its event goes out,
    // while a mouse button is stored only after the listeners have run.
    recorder.onEvent = [&](InputEvent* event) {
        seen.push_back(event->getEventCode() == INPUT_KEY_DOWN ? input->getKeyState(97)
                                                               : input->getMouseButtonState(0));
    };
    rig.send(WM_KEYDOWN, 'A', 1);
    rig.send(WM_LBUTTONDOWN, 0, 0);
    rig.core.checkEvents();
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(input->getMouseButtonState(0)) << "stored after the listeners";
}

TEST(Win32CoreInput, EventsAreStampedWithTheDrainsTicks)
{
    FakeCoreRig rig;
    // Queued at tick 1000 and drained at 2345, both records carry 2345, so a time stamp is the
    // drain's tick count, not the moment the message arrived.
    rig.platform.ticks = 1000;
    rig.send(WM_KEYDOWN, 'A', 1);
    rig.platform.ticks = 2345;
    const auto records = drain(rig, {{WM_MOUSEMOVE, 0, 0}});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].timestamp, 2345);
    EXPECT_EQ(records[1].timestamp, 2345);
}

TEST(Win32CoreInput, InputQueuedByAListenerIsHandedOnInTheSameDrain)
{
    FakeCoreRig rig;
    InputRecorder recorder;
    recorder.listen(rig.core.getInput(), {INPUT_KEY_DOWN});
    // Enough records to make the queue's storage move while it is walked.
    recorder.onEvent = [&](InputEvent* event) {
        // The chain stops at 97 + 25, so the drain ends after 26 key-downs.
        if (event->key == 97 + 25) {
            return;
        }
        // Queues the next letter from inside the drain: key 97 sends VK_A + 1, reported as 98, and
        // so on. The drain must keep walking a queue that grows beneath it.
        rig.send(WM_KEYDOWN, WPARAM(VK_A + (event->key - 97) + 1), 1);
    };
    rig.send(WM_KEYDOWN, 'A', 1);
    rig.core.checkEvents();
    ASSERT_EQ(recorder.records.size(), 26u);
    EXPECT_EQ(recorder.records.back().key, 97 + 25);
    // A second drain with nothing sent shows that the first consumed everything queued during it.
    rig.core.checkEvents();
    EXPECT_EQ(recorder.records.size(), 26u) << "the queue is empty after the drain";
}
