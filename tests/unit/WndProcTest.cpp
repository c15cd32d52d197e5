// The window procedure's routing, the key-down look-ahead for its character,
// closing the window and the frame loop, all over the FakePlatform. The
// application object draws through OpenGL: its test is a gl one.
#include <gtest/gtest.h>

#include "FakeCoreRig.h"
#include "FakeRenderer.h"
#include "ZarnCoreServices.h"

using namespace Zarnock;

namespace {

// Collects the message codes of a queue snapshot in queue order, so a test can compare what stays
// queued against a plain list of codes.
std::vector<UINT> codesOf(const std::vector<MSG>& messages)
{
    std::vector<UINT> codes;
    for (const MSG& message : messages) {
        codes.push_back(message.message);
    }
    return codes;
}

}  // namespace

// Each case gets its own rig and recorder, so nothing carries over between cases. Exactly one
// event must come out, and its code and mouse button must match. Key and wheel cases expect button
// 0.
TEST(WndProc, RoutesInputMessagesToTheirInputEvents)
{
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int code;
        int mouseButton;
    };
    // The key-up lParam sets KEY_WAS_DOWN and KEY_RELEASED beside the count of 1. The wheel
    // direction follows the sign of wParam's high word: +WHEEL_DELTA gives INPUT_WHEEL_UP and
    // -WHEEL_DELTA gives INPUT_WHEEL_DOWN.
    const Case cases[] = {
        {"key down", WM_KEYDOWN, 'A', 1, INPUT_KEY_DOWN, 0},
        {"key up", WM_KEYUP, 'A', 1 | KEY_WAS_DOWN | KEY_RELEASED, INPUT_KEY_UP, 0},
        {"move", WM_MOUSEMOVE, 0, makeLParam(3, 4), INPUT_MOUSE_MOVE, 0},
        {"left down", WM_LBUTTONDOWN, 0, 0, INPUT_MOUSE_DOWN, MOUSE_BUTTON_LEFT},
        {"left up", WM_LBUTTONUP, 0, 0, INPUT_MOUSE_UP, MOUSE_BUTTON_LEFT},
        {"right down", WM_RBUTTONDOWN, 0, 0, INPUT_MOUSE_DOWN, MOUSE_BUTTON_RIGHT},
        {"right up", WM_RBUTTONUP, 0, 0, INPUT_MOUSE_UP, MOUSE_BUTTON_RIGHT},
        {"middle down", WM_MBUTTONDOWN, 0, 0, INPUT_MOUSE_DOWN, MOUSE_BUTTON_MIDDLE},
        {"middle up", WM_MBUTTONUP, 0, 0, INPUT_MOUSE_UP, MOUSE_BUTTON_MIDDLE},
        {"wheel forward", WM_MOUSEWHEEL, makeWParam(0, WHEEL_DELTA), 0, INPUT_WHEEL_UP, 0},
        {"wheel backward", WM_MOUSEWHEEL, makeWParam(0, -WHEEL_DELTA), 0, INPUT_WHEEL_DOWN, 0},
    };
    for (const Case& c : cases) {
        FakeCoreRig rig;
        InputRecorder recorder;
        recorder.listen(rig.core.getInput(),
                        {INPUT_MOUSE_DOWN, INPUT_MOUSE_UP, INPUT_MOUSE_MOVE, INPUT_WHEEL_UP,
                         INPUT_WHEEL_DOWN, INPUT_KEY_DOWN, INPUT_KEY_UP});
        rig.send(c.message, c.wParam, c.lParam);
        // Records are read only after checkEvents, so each case covers the whole way from the
        // window procedure to the input listeners.
        rig.core.checkEvents();
        ASSERT_EQ(recorder.records.size(), 1u) << c.name;
        EXPECT_EQ(recorder.records[0].code, c.code) << c.name;
        EXPECT_EQ(recorder.records[0].mouseButton, c.mouseButton) << c.name;
    }
}

// Alt, F10, a WM_CHAR with no key-down before it, WM_SYSCHAR and the private code 0x0400 must
// raise no key event. The window must also outlive each of them, so neither Alt nor F10 closes it.
TEST(WndProc, SystemKeysStrayCharactersAndUnknownMessagesReachNoInput)
{
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const Case cases[] = {
        {"alt down", WM_SYSKEYDOWN, VK_MENU},    {"alt up", WM_SYSKEYUP, VK_MENU},
        {"F10 down", WM_SYSKEYDOWN, VK_F10},     {"a character alone", WM_CHAR, 'a'},
        {"a system character", WM_SYSCHAR, 'x'}, {"a message of its own", 0x0400, 0},
    };
    for (const Case& c : cases) {
        FakeCoreRig rig;
        InputRecorder recorder;
        recorder.listen(rig.core.getInput(), {INPUT_KEY_DOWN, INPUT_KEY_UP});
        rig.send(c.message, c.wParam, 1);
        rig.core.checkEvents();
        EXPECT_TRUE(recorder.records.empty()) << c.name;
        EXPECT_TRUE(Platform::get().isWindow(rig.window())) << c.name;
    }
}

// A key-down takes a WM_CHAR that is queued for its own window and removes it, reading only the
// low 16 bits of wParam (0x10041 gives 'A'). A mouse move ahead of the character blocks it, and
// both messages stay queued. A 0x0500 message or a thread message ahead of it is passed over: it
// stays queued while the character behind it is taken.
TEST(WndProc, KeyDownTakesTheCharacterRightBehindIt)
{
    struct Case {
        const char* name;
        std::vector<MSG> queued;  // what is queued when the key-down is handled
        wchar16 character;
        std::vector<UINT> left;  // the codes that stay queued
    };
    HWND own = reinterpret_cast<HWND>(1);  // replaced by the rig's window
    const Case cases[] = {
        {"nothing queued", {}, 0, {}},
        {"its character", {{own, WM_CHAR, 'a', 1}}, u'a', {}},
        {"a character above 255", {{own, WM_CHAR, 0x20AC, 1}}, 0x20AC, {}},
        {"the low 16 bits of wParam", {{own, WM_CHAR, 0x10041, 1}}, u'A', {}},
        {"a character behind a move stays",
         {{own, WM_MOUSEMOVE, 0, 0}, {own, WM_CHAR, 'a', 1}},
         0,
         {WM_MOUSEMOVE, WM_CHAR}},
        {"a message past the keyboard range is passed over",
         {{own, 0x0500, 0, 0}, {own, WM_CHAR, 'b', 1}},
         u'b',
         {0x0500}},
        {"a thread message is passed over",
         {{nullptr, WM_QUIT, 0, 0}, {own, WM_CHAR, 'c', 1}},
         u'c',
         {WM_QUIT}},
    };
    for (const Case& c : cases) {
        FakeCoreRig rig;
        InputRecorder recorder;
        recorder.listen(rig.core.getInput(), {INPUT_KEY_DOWN});
        // Messages are posted before the key-down is sent, so they are already waiting when it is
        // handled. A null hwnd stays null and posts a thread message.
        for (MSG message : c.queued) {
            rig.platform.postMessage(message.hwnd ? rig.window() : nullptr, message.message,
                                     message.wParam, message.lParam);
        }
        rig.send(WM_KEYDOWN, 'A', 1);
        rig.core.checkEvents();
        ASSERT_EQ(recorder.records.size(), 1u) << c.name;
        EXPECT_EQ(recorder.records[0].charCode, c.character) << c.name;
        // What remains in the queue shows which messages the look-ahead removed and which it left.
        EXPECT_EQ(codesOf(rig.platform.queuedCopy()), c.left) << c.name;
    }
}

// With no renderer, a WM_SIZE must be harmless. With a renderer, a width or height of zero is
// skipped, so only 1024x768 reaches Resize.
TEST(WndProc, SizeResizesTheRendererUnlessTheWindowHasNoArea)
{
    FakeCoreRig rig;
    rig.core.getServices()->setRenderer(nullptr);
    rig.send(WM_SIZE, SIZE_RESTORED, makeLParam(800, 600));  // no renderer: nothing to do
    FakeRenderer renderer;
    rig.core.getServices()->setRenderer(&renderer);
    rig.send(WM_SIZE, SIZE_RESTORED, makeLParam(1024, 768));
    rig.send(WM_SIZE, SIZE_RESTORED, makeLParam(0, 0));
    rig.send(WM_SIZE, SIZE_RESTORED, makeLParam(640, 0));
    EXPECT_EQ(renderer.callsNamed("Resize"), std::vector<std::string>{"Resize(1024, 768)"});
    // The renderer is declared after the rig and so is destroyed first. Detaching it keeps the
    // services from holding it past its life.
    rig.core.getServices()->setRenderer(nullptr);
}

// After WM_CLOSE, Update returns false and the window is gone. The queued mouse move for it is
// dropped, leaving only WM_QUIT with exit code 0. Posting to the dead window then fails.
TEST(WndProc, CloseStopsTheCoreDestroysTheWindowAndPostsQuit)
{
    FakeCoreRig rig;
    rig.platform.postMessage(rig.window(), WM_MOUSEMOVE, 0, 0);
    rig.send(WM_CLOSE, 0, 0);
    EXPECT_FALSE(rig.core.Update());
    EXPECT_FALSE(Platform::get().isWindow(rig.window()));
    const std::vector<MSG> left = rig.platform.queuedCopy();
    ASSERT_EQ(codesOf(left), std::vector<UINT>{WM_QUIT}) << "the window's messages are gone";
    EXPECT_EQ(left[0].wParam, 0u);
    EXPECT_FALSE(rig.platform.postMessage(rig.window(), WM_CLOSE, 0, 0));
}

TEST(WndProc, AltF4ClosesTheWindow)
{
    FakeCoreRig rig;
    // WM_SYSKEYDOWN for F4 with KEY_ALT_CONTEXT closes the window the way WM_CLOSE does, unlike
    // the system keys that reach no input.
    rig.send(WM_SYSKEYDOWN, VK_F4, 1 | KEY_ALT_CONTEXT);
    EXPECT_FALSE(rig.core.Update());
    EXPECT_FALSE(Platform::get().isWindow(rig.window()));
}

// WndProc is called directly with no core built. Key-down and size messages must leave the window
// as it is. Close falls to default processing, which destroys the window but queues no quit.
TEST(WndProc, MessagesBeforeTheCoreExistsGetDefaultProcessing)
{
    FakePlatform platform;
    ZarnockView view(nullptr, SW_SHOW, u"Early");
    WndProc(view.hwnd, WM_KEYDOWN, 'A', 1);
    WndProc(view.hwnd, WM_SIZE, 0, makeLParam(800, 600));
    EXPECT_TRUE(platform.isWindow(view.hwnd));
    WndProc(view.hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(platform.isWindow(view.hwnd)) << "the default destroys the window";
    EXPECT_TRUE(platform.queuedCopy().empty()) << "and its WM_DESTROY posts no quit";
}

// The title is passed as UTF-16 and logged as UTF-8. The window is made at 0,0 with a size of
// 640x480 and shown with SW_SHOWNORMAL, logged as 1. windowData points at the hwnd. A second view
// must still get a window, while refuseWindows makes creation give a null hwnd.
TEST(WndProc, TheViewMakesTheNamedWindowAndShowsIt)
{
    FakePlatform platform;
    ZarnockView view(nullptr, SW_SHOWNORMAL, u"Harrowmede \u00e9");
    EXPECT_EQ(platform.calls, (std::vector<std::string>{
                                  "createWindow Harrowmede \xC3\xA9 0,0 640x480", "showWindow 1"}));
    EXPECT_EQ(*static_cast<HWND*>(view.windowData), view.hwnd);
    ZarnockView second(nullptr, SW_SHOW, u"Second");
    EXPECT_NE(second.hwnd, nullptr) << "a second view finds the class registered";
    platform.refuseWindows = true;
    ZarnockView refused(nullptr, SW_SHOW, u"Refused");
    EXPECT_EQ(refused.hwnd, nullptr);
}

// Three key-downs are scripted. Each pass takes one message before calling the frame, so the
// counts seen at each frame run 2, 1, 0, 0, 0. The fifth call returns false and ends the loop.
TEST(FrameLoop, TakesOneMessagePerPassUntilTheFrameSaysStop)
{
    FakeCoreRig rig;
    InputRecorder recorder;
    recorder.listen(rig.core.getInput(), {INPUT_KEY_DOWN});
    for (WPARAM key : {'A', 'B', 'C'}) {
        rig.platform.scriptMessage(rig.window(), WM_KEYDOWN, key, 1);
    }
    std::vector<size_t> queuedAtFrame;
    const int result = runFrameLoop([&] {
        queuedAtFrame.push_back(rig.platform.queuedMessages());
        return queuedAtFrame.size() < 5;
    });
    EXPECT_EQ(queuedAtFrame, (std::vector<size_t>{2, 1, 0, 0, 0}));
    // The result is the wParam of the last message taken, not of the last pass.
    EXPECT_EQ(result, 'C') << "the wParam of the last message taken";
}

// A posted quit with code 7 does not end the loop: the frames go on until the third call returns
// false. The result is the quit's wParam.
TEST(FrameLoop, QuitIsDispatchedAndDoesNotEndTheLoop)
{
    FakeCoreRig rig;
    rig.platform.postQuitMessage(7);
    int frames = 0;
    const int result = runFrameLoop([&] { return ++frames < 3; });
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(result, 7);
}

// With an empty queue and a frame that stops at once, no message is taken and the result is 0.
TEST(FrameLoop, ReturnsZeroWhenNoMessageWasTaken)
{
    FakePlatform platform;
    EXPECT_EQ(runFrameLoop([] { return false; }), 0);
}
