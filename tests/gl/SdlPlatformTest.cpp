// The SDL platform on SDL's offscreen driver: synthetic SDL events become the
// Windows messages the window procedure expects, the window and its OpenGL
// context, the clock, the cursor count and SDL's virtual joysticks.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <time.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "SdlInputEvents.h"
#include "ZarnSdlPlatform.h"

using namespace Zarnock;

namespace {

// Every call that reaches recordingProcedure lands here; SetUp clears it after the window is
// shown, so a test sees only the calls its own actions caused.
std::vector<MSG> procedureCalls;

// Registered as the window procedure of the "SdlPlatformTest" class in SetUp. It records the call
// and then forwards it to the platform's default procedure, so default handling still runs. The
// close test relies on that: dispatching WM_CLOSE must bring WM_DESTROY back through here.
LRESULT recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    procedureCalls.push_back(MSG{window, message, wParam, lParam});
    // Platform::get() is only valid between SetUp's Platform::set(&platform) and TearDown.
    return Platform::get().defWindowProc(window, message, wParam, lParam);
}

// One expected message. translateAll compares only these three fields; the window handle is
// checked by separate tests.
struct Expected {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The lParam of a key-up: a repeat count of 1 plus the previously-down and released flags. The "a
// key-up has no character" case expects WM_KEYUP with exactly this value.
constexpr LPARAM UP = 1 | KEY_WAS_DOWN | KEY_RELEASED;

// The events are pushed in the order given, and the messages must match in exactly that order. An
// empty list of messages means the events must produce nothing.
struct TranslationCase {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Expected> messages;
};

// The offscreen driver has no pointer of its own; this platform's system
// reports one where a test puts it, as X reports the real pointer while SDL's
// idea of it is stale.
class PointerReportingPlatform : public SdlPlatform {
public:
    // Empty until reportPointer is called. While it is empty, getSystemPointer defers to
    // SdlPlatform, and the first case of the click test shows that messages then keep SDL's own
    // coordinates.
    std::optional<PointerPlace> reported;

    // Each test gets a new fixture and so a new platform; a reported place lasts only until the
    // end of the test that set it.
    void reportPointer(int x, int y) { reported = PointerPlace{x, y}; }

protected:
    std::optional<PointerPlace> getSystemPointer(SDL_Window* native) const override
    {
        // Returns the reported place when there is one; otherwise it returns whatever the base
        // class returns.
        return reported ? reported : SdlPlatform::getSystemPointer(native);
    }
};

class SdlPlatformTest : public testing::Test {
protected:
    // Order matters here. The platform must be global before anything reaches Platform::get, and
    // the class must be registered before a window of that class name is made. The ASSERT ends
    // SetUp early and prints SDL's error if creation fails. windowID is the SDL id that pushTo
    // addresses events to.
    void SetUp() override
    {
        Platform::set(&platform);
        platform.registerClass("SdlPlatformTest", recordingProcedure);
        window = platform.createWindow("SdlPlatformTest", "test", 0, 0, 64, 48);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        windowID = SDL_GetWindowID(platform.getNativeWindow(window));
        platform.showWindow(window, SW_SHOW);
        // Messages queued by showing the window are drained and discarded. procedureCalls is
        // cleared afterwards as well, so neither the queue nor the record starts with leftovers.
        takeAll();  // whatever showing the window produced
        procedureCalls.clear();
    }

    // Clears the global pointer so nothing refers to this fixture's platform once the fixture is
    // destroyed.
    void TearDown() override { Platform::set(nullptr); }

    // Drains the queue: a null window with a 0..0 filter takes every message for every window, and
    // PM_REMOVE takes each one off. Nothing here dispatches the messages.
    std::vector<MSG> takeAll()
    {
        std::vector<MSG> messages;
        MSG message;
        while (platform.peekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            messages.push_back(message);
        }
        return messages;
    }

    // Pushes each case's events and compares the messages they became.
    void translateAll(const std::vector<TranslationCase>& cases)
    {
        for (const TranslationCase& c : cases) {
            for (const SDL_Event& event : c.events) {
                pushTo(event, windowID);
            }
            // All of a case's events are queued before any are taken. This is what allows
            // consecutive moves to merge and a queued size to be replaced.
            const std::vector<MSG> actual = takeAll();
            ASSERT_EQ(actual.size(), c.messages.size()) << c.name;
            for (size_t i = 0; i < actual.size(); ++i) {
                EXPECT_EQ(actual[i].message, c.messages[i].message) << c.name << " #" << i;
                EXPECT_EQ(actual[i].wParam, c.messages[i].wParam) << c.name << " #" << i;
                EXPECT_EQ(actual[i].lParam, c.messages[i].lParam) << c.name << " #" << i;
            }
        }
    }

    PointerReportingPlatform platform;
    HWND window = nullptr;
    Uint32 windowID = 0;
};

// SDL_MOUSEWHEEL_FLIPPED makes the platform negate the turn: wheel(0, 1, FLIPPED) is expected as a
// delta of -120.
SDL_Event wheel(int x, int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.x = x;
    event.wheel.y = y;
    event.wheel.direction = direction;
    return event;
}

// For SDL_WINDOWEVENT_SIZE_CHANGED, data1 and data2 are the new width and height: (800, 600) is
// expected as makeLParam(800, 600).
SDL_Event windowEvent(Uint8 which, int data1 = 0, int data2 = 0)
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = which;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// The pixel at (x, y) of the current context's back buffer, y from the
// bottom; black where the driver fills nothing in.
Rgba pixelAt(int x, int y)
{
    unsigned char bytes[4] = {};
    // Reads one RGBA byte pixel with GL's bottom-left origin, so (width - 1, height - 1) is the
    // top-right pixel.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// SDL_QUIT names no window, yet the last mouse case expects it to become WM_CLOSE just like the
// close button.
SDL_Event quit()
{
    SDL_Event event = {};
    event.type = SDL_QUIT;
    return event;
}

}  // namespace

TEST_F(SdlPlatformTest, KeysBecomeVirtualKeyMessagesWithTheirCharacters)
{
    // Worked rules these cases fix. Letters take their virtual key from the keycode: scancode Q
    // with SDLK_a gives 'A'. Digits and punctuation take it from the scancode: scancode 1 with '&'
    // gives '1'. Control with a letter gives letter minus 0x40: 'A' is 1 and 'Z' is 26. Control
    // with backspace gives 127, and control with enter gives 10 instead of 13. A character above
    // U+FFFF becomes two WM_CHARs, high surrogate first. A keypad key gives VK_NUMPAD only under
    // num lock; otherwise it gives an unextended navigation key. A key with no Windows code
    // produces nothing.
    const std::vector<TranslationCase> cases = {
        {"a letter and its text",
         {key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a), text("a")},
         {{WM_KEYDOWN, 'A', 1}, {WM_CHAR, 'a', 1}}},
        {"the text goes right behind its key, ahead of a move",
         {key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a), motion(5, 6), text("A")},
         {{WM_KEYDOWN, 'A', 1}, {WM_CHAR, 'A', 1}, {WM_MOUSEMOVE, 0, makeLParam(5, 6)}}},
        {"a character above U+FFFF is two units",
         {key(SDL_KEYDOWN, SDL_SCANCODE_E, SDLK_e), text("\xF0\x9F\x98\x80")},
         {{WM_KEYDOWN, 'E', 1}, {WM_CHAR, 0xD83D, 1}, {WM_CHAR, 0xDE00, 1}}},
        {"text without a key is appended", {text("\xC3\xA9")}, {{WM_CHAR, 0xE9, 1}}},
        {"letters follow the layout",
         {key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a)},
         {{WM_KEYDOWN, 'A', 1}}},
        {"digits follow their place",
         {key(SDL_KEYDOWN, SDL_SCANCODE_1, SDLK_AMPERSAND)},
         {{WM_KEYDOWN, '1', 1}}},
        {"backspace",
         {key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)},
         {{WM_KEYDOWN, VK_BACK, 1}, {WM_CHAR, 8, 1}}},
        {"tab",
         {key(SDL_KEYDOWN, SDL_SCANCODE_TAB, SDLK_TAB)},
         {{WM_KEYDOWN, VK_TAB, 1}, {WM_CHAR, 9, 1}}},
        {"enter",
         {key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN)},
         {{WM_KEYDOWN, VK_RETURN, 1}, {WM_CHAR, 13, 1}}},
        {"keypad enter is extended",
         {key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)},
         {{WM_KEYDOWN, VK_RETURN, 1 | KEY_EXTENDED}, {WM_CHAR, 13, 1 | KEY_EXTENDED}}},
        {"escape",
         {key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)},
         {{WM_KEYDOWN, VK_ESCAPE, 1}, {WM_CHAR, 27, 1}}},
        {"ctrl+a",
         {key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL)},
         {{WM_KEYDOWN, 'A', 1}, {WM_CHAR, 1, 1}}},
        {"ctrl+z",
         {key(SDL_KEYDOWN, SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL)},
         {{WM_KEYDOWN, 'Z', 1}, {WM_CHAR, 26, 1}}},
        {"ctrl+backspace",
         {key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL)},
         {{WM_KEYDOWN, VK_BACK, 1}, {WM_CHAR, 127, 1}}},
        {"ctrl+enter",
         {key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL)},
         {{WM_KEYDOWN, VK_RETURN, 1}, {WM_CHAR, 10, 1}}},
        {"a key-up has no character",
         {key(SDL_KEYUP, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)},
         {{WM_KEYUP, VK_BACK, UP}}},
        {"a repeat was down before",
         {key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 1)},
         {{WM_KEYDOWN, 'A', 1 | KEY_WAS_DOWN}}},
        {"shift",
         {key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT)},
         {{WM_KEYDOWN, VK_SHIFT, 1}}},
        {"left and right control",
         {key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL),
          key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL)},
         {{WM_KEYDOWN, VK_CONTROL, 1}, {WM_KEYDOWN, VK_CONTROL, 1 | KEY_EXTENDED}}},
        {"arrows and the navigation block are extended",
         {key(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP),
          key(SDL_KEYDOWN, SDL_SCANCODE_PAGEUP, SDLK_PAGEUP)},
         {{WM_KEYDOWN, VK_UP, 1 | KEY_EXTENDED}, {WM_KEYDOWN, VK_PRIOR, 1 | KEY_EXTENDED}}},
        {"keypad with num lock",
         {key(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM)},
         {{WM_KEYDOWN, VK_NUMPAD0 + 8, 1}}},
        {"keypad without num lock",
         {key(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8)},
         {{WM_KEYDOWN, VK_UP, 1}}},
        {"punctuation by place",
         {key(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON)},
         {{WM_KEYDOWN, VK_OEM_1, 1}}},
        {"F12", {key(SDL_KEYDOWN, SDL_SCANCODE_F12, SDLK_F12)}, {{WM_KEYDOWN, VK_F1 + 11, 1}}},
        {"a key Windows has no code for", {key(SDL_KEYDOWN, SDL_SCANCODE_INTERNATIONAL1, 0)}, {}},
    };
    translateAll(cases);
}

TEST_F(SdlPlatformTest, AltAndF10AreSystemKeys)
{
    // A repeat count of 1 with the alt-context flag. The alt key-up expects plain UP because no
    // modifier is held on that event.
    constexpr LPARAM ALT = 1 | KEY_ALT_CONTEXT;
    // F10 is a system key without the alt-context flag. Adding control to alt makes the key an
    // ordinary WM_KEYDOWN without the flag.
    const std::vector<TranslationCase> cases = {
        {"alt down and up",
         {key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT),
          key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT)},
         {{WM_SYSKEYDOWN, VK_MENU, ALT}, {WM_SYSKEYUP, VK_MENU, UP}}},
        {"right alt is extended",
         {key(SDL_KEYDOWN, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT)},
         {{WM_SYSKEYDOWN, VK_MENU, ALT | KEY_EXTENDED}}},
        {"F10", {key(SDL_KEYDOWN, SDL_SCANCODE_F10, SDLK_F10)}, {{WM_SYSKEYDOWN, VK_F10, 1}}},
        {"a letter under alt, and its text",
         {key(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x, KMOD_LALT), text("x")},
         {{WM_SYSKEYDOWN, 'X', ALT}, {WM_SYSCHAR, 'x', ALT}}},
        {"control with alt is not a system key",
         {key(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x, KMOD_LALT | KMOD_LCTRL)},
         {{WM_KEYDOWN, 'X', 1}}},
    };
    translateAll(cases);
}

TEST_F(SdlPlatformTest, MouseWheelAndWindowEvents)
{
    // A wheel notch is 120 in the high word of wParam, so -2 notches give -240. The wheel's lParam
    // is the last pointer place, (7, 9), carried over from the earlier case. A new size replaces
    // the still-queued one in its queue position, ahead of the later move. A sideways turn, a side
    // button and a size of 0 x 0 produce nothing.
    const std::vector<TranslationCase> cases = {
        {"moves merge into the last queued one",
         {motion(1, 1), motion(2, 2), motion(3, 3)},
         {{WM_MOUSEMOVE, 0, makeLParam(3, 3)}}},
        {"a click keeps the moves apart",
         {motion(1, 1), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1), motion(4, 4)},
         {{WM_MOUSEMOVE, 0, makeLParam(1, 1)},
          {WM_LBUTTONDOWN, 0, makeLParam(1, 1)},
          {WM_MOUSEMOVE, 0, makeLParam(4, 4)}}},
        {"negative coordinates", {motion(-3, -4)}, {{WM_MOUSEMOVE, 0, makeLParam(-3, -4)}}},
        {"the three buttons",
         {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2, 3),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 2, 3),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 2, 3),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, 3)},
         {{WM_RBUTTONDOWN, 0, makeLParam(2, 3)},
          {WM_RBUTTONUP, 0, makeLParam(2, 3)},
          {WM_MBUTTONDOWN, 0, makeLParam(2, 3)},
          {WM_LBUTTONUP, 0, makeLParam(2, 3)}}},
        {"side buttons have no message", {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 0, 0)}, {}},
        {"wheel forward at the pointer",
         {motion(7, 9), wheel(0, 1)},
         {{WM_MOUSEMOVE, 0, makeLParam(7, 9)},
          {WM_MOUSEWHEEL, makeWParam(0, 120), makeLParam(7, 9)}}},
        {"two notches back",
         {wheel(0, -2)},
         {{WM_MOUSEWHEEL, makeWParam(0, -240), makeLParam(7, 9)}}},
        {"a flipped wheel",
         {wheel(0, 1, SDL_MOUSEWHEEL_FLIPPED)},
         {{WM_MOUSEWHEEL, makeWParam(0, -120), makeLParam(7, 9)}}},
        {"a sideways turn", {wheel(1, 0)}, {}},
        {"a resize",
         {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600)},
         {{WM_SIZE, SIZE_RESTORED, makeLParam(800, 600)}}},
        {"a resize to nothing", {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0)}, {}},
        {"a new size takes the place of the one still queued",
         {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), motion(5, 6),
          windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768)},
         {{WM_SIZE, SIZE_RESTORED, makeLParam(1024, 768)}, {WM_MOUSEMOVE, 0, makeLParam(5, 6)}}},
        {"the close button", {windowEvent(SDL_WINDOWEVENT_CLOSE)}, {{WM_CLOSE, 0, 0}}},
        {"SIGTERM or SIGINT", {quit()}, {{WM_CLOSE, 0, 0}}},
    };
    translateAll(cases);
}

TEST_F(SdlPlatformTest, AClickAfterTheWindowMovedUnderAStillPointerIsWhereThePointerIs)
{
    // SDL stamps a click with where the pointer last moved to in the window;
    // here (299, 278) before the window went to (0, 0), the pointer at (300, 300).
    translateAll({
        {"a driver that cannot tell the pointer keeps SDL's place",
         {motion(299, 278), windowEvent(SDL_WINDOWEVENT_MOVED),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 299, 278)},
         {{WM_MOUSEMOVE, 0, makeLParam(299, 278)}, {WM_LBUTTONDOWN, 0, makeLParam(299, 278)}}},
    });
    // From here on the system reports (300, 300). A window move then produces a move to that
    // place, and clicks and wheel turns whose SDL place has not changed since are stamped at it
    // instead of at (299, 278).
    platform.reportPointer(300, 300);
    // The third case shows that a size change also brings in the system place. WM_SIZE comes
    // first, then a move, then the middle click at (300, 300) even though its SDL place was (41,
    // 52).
    translateAll({
        {"the window moved",
         {windowEvent(SDL_WINDOWEVENT_MOVED),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 299, 278),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 299, 278), wheel(0, 1)},
         {{WM_MOUSEMOVE, 0, makeLParam(300, 300)},
          {WM_LBUTTONDOWN, 0, makeLParam(300, 300)},
          {WM_LBUTTONUP, 0, makeLParam(300, 300)},
          {WM_MOUSEWHEEL, makeWParam(0, 120), makeLParam(300, 300)}}},
        {"once SDL has seen the pointer move, a click is at its own place again",
         {motion(40, 50), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 41, 52)},
         {{WM_MOUSEMOVE, 0, makeLParam(40, 50)}, {WM_RBUTTONDOWN, 0, makeLParam(41, 52)}}},
        {"the window changed its mode",
         {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 41, 52)},
         {{WM_SIZE, SIZE_RESTORED, makeLParam(1024, 768)},
          {WM_MOUSEMOVE, 0, makeLParam(300, 300)},
          {WM_MBUTTONDOWN, 0, makeLParam(300, 300)}}},
    });
}

TEST_F(SdlPlatformTest, AWindowMovedUnderAStillPointerIsToldWhereThePointerIs)
{
    // The system has the pointer at (300, 300) in the window; SDL, which
    // learns of it only from motion, may still have it where it was before.
    platform.reportPointer(300, 300);
    // The third case shows that a motion still queued when the window moves merges with the
    // synthetic move, leaving a single WM_MOUSEMOVE at the system's place.
    translateAll({
        {"the window moved",
         {windowEvent(SDL_WINDOWEVENT_MOVED)},
         {{WM_MOUSEMOVE, 0, makeLParam(300, 300)}}},
        {"the window changed its size: the move comes after the new size",
         {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768)},
         {{WM_SIZE, SIZE_RESTORED, makeLParam(1024, 768)},
          {WM_MOUSEMOVE, 0, makeLParam(300, 300)}}},
        {"a move SDL saw before the window moved merges into the system's place",
         {motion(299, 278), windowEvent(SDL_WINDOWEVENT_MOVED)},
         {{WM_MOUSEMOVE, 0, makeLParam(300, 300)}}},
    });
}

TEST_F(SdlPlatformTest, MessagesNameTheirWindow)
{
    // Two identical moves, one addressed by id and one to window 0. Both reach the same window and
    // merge, which is why exactly one message is expected.
    pushTo(motion(1, 2), windowID);
    pushTo(motion(1, 2), 0);  // no window: the newest live one
    const std::vector<MSG> messages = takeAll();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].hwnd, window);
}

TEST_F(SdlPlatformTest, CloseGoesThroughTheProcedureAndDestroysTheWindow)
{
    pushTo(windowEvent(SDL_WINDOWEVENT_CLOSE), windowID);
    MSG message;
    ASSERT_TRUE(platform.peekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    // Dispatching the WM_CLOSE goes through recordingProcedure. Its default handling then sends
    // WM_DESTROY through the same procedure, giving two recorded calls.
    platform.dispatchMessage(&message);
    ASSERT_EQ(procedureCalls.size(), 2u);
    EXPECT_EQ(procedureCalls[0].message, WM_CLOSE);
    EXPECT_EQ(procedureCalls[1].message, WM_DESTROY);
    EXPECT_FALSE(platform.isWindow(window));
    // The handle is no longer a window, but it still yields its native SDL window, which stays
    // hidden rather than destroyed. Input for that window's id is dropped afterwards.
    SDL_Window* native = platform.getNativeWindow(window);
    EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_HIDDEN) << "hidden, but kept";
    pushTo(motion(1, 1), windowID);
    EXPECT_TRUE(takeAll().empty()) << "a destroyed window takes no more input";
}

TEST_F(SdlPlatformTest, TheWindowGetsACompatibilityContextWithoutVsync)
{
    // A successful call leaves the new context current; a swap interval of 0 means no vsync. A
    // second call reports Created again without replacing the current context. A null window
    // yields NoWindow.
    ASSERT_EQ(platform.createGLContext(window), GLContextResult::Created) << SDL_GetError();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
    EXPECT_EQ(platform.createGLContext(window), GLContextResult::Created);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), context) << "a second call keeps the context";

    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // With no core-profile bit set, the context is a compatibility one, and the check for glBegin
    // confirms that fixed-function entry points resolve.
    EXPECT_EQ(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
    EXPECT_NE(SDL_GL_GetProcAddress("glBegin"), nullptr) << "fixed function is there";
    platform.swapBuffers(window);
    EXPECT_EQ(platform.getMultisampleBuffers(window), 0);
    EXPECT_EQ(platform.createGLContext(nullptr), GLContextResult::NoWindow);
}

TEST_F(SdlPlatformTest, FullScreenAndClientSize)
{
    const DisplayMode desktop = platform.getDesktopMode();
    ASSERT_GT(desktop.width, 0);
    ASSERT_GT(desktop.height, 0);
    // Entering full screen at the desktop size sets SDL_WINDOW_FULLSCREEN, and leaving it clears
    // the flag again.
    platform.enterFullscreen(window, desktop.width, desktop.height);
    EXPECT_TRUE(SDL_GetWindowFlags(platform.getNativeWindow(window)) & SDL_WINDOW_FULLSCREEN);
    platform.leaveFullscreen(window);
    EXPECT_FALSE(SDL_GetWindowFlags(platform.getNativeWindow(window)) & SDL_WINDOW_FULLSCREEN);
    platform.setClientSize(window, 320, 200);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(platform.getNativeWindow(window), &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    // A width of 0 with a height of -1 leaves the size alone; only the width is checked
    // afterwards.
    platform.setClientSize(window, 0, -1);
    SDL_GetWindowSize(platform.getNativeWindow(window), &width, &height);
    EXPECT_EQ(width, 320) << "a size of nothing is ignored";
}

// The offscreen driver makes a window's drawing surface with the window; the
// surface must follow the window through every change of size, in the
// context the window had, with what lives in that context.
TEST_F(SdlPlatformTest, AWindowThatChangedSizeIsDrawnToItsLastPixel)
{
    ASSERT_EQ(platform.createGLContext(window), GLContextResult::Created) << SDL_GetError();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    // glIsTexture is true only for a name that has been bound at least once, so the checks in the
    // loop depend on the bind below.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);  // the name becomes a texture here
    const DisplayMode desktop = platform.getDesktopMode();
    struct SizeCase {
        const char* name;
        std::function<void()> change;
        int width;
        int height;
    };
    // The cases run in order, each starting from the size the previous one left. The last case
    // leaves full screen before resizing.
    const std::vector<SizeCase> cases = {
        {"a client area larger than the window was made",
         [&] { platform.setClientSize(window, 200, 150); }, 200, 150},
        {"full screen at the desktop's size",
         [&] { platform.enterFullscreen(window, desktop.width, desktop.height); }, desktop.width,
         desktop.height},
        {"full screen at a size of its own", [&] { platform.enterFullscreen(window, 320, 240); },
         320, 240},
        {"back to a smaller window",
         [&] {
             platform.leaveFullscreen(window);
             platform.setClientSize(window, 100, 80);
         },
         100, 80},
    };
    // After each change the loop checks four things. The window size must match. The same context
    // must still be current, and the texture must survive in it. Finally, the screen is cleared to
    // red and both the bottom-left and the top-right pixels must be exactly red, which shows the
    // drawing surface covers the whole new size.
    for (const SizeCase& c : cases) {
        c.change();
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(platform.getNativeWindow(window), &width, &height);
        ASSERT_EQ(width, c.width) << c.name;
        ASSERT_EQ(height, c.height) << c.name;
        EXPECT_EQ(SDL_GL_GetCurrentContext(), context) << c.name << ": the context stays current";
        EXPECT_TRUE(glIsTexture(texture)) << c.name << ": what lives in the context stays";
        glViewport(0, 0, width, height);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(pixelNear(pixelAt(0, 0), PlainColors::RED, 0)) << c.name << ", bottom left";
        EXPECT_TRUE(pixelNear(pixelAt(width - 1, height - 1), PlainColors::RED, 0))
            << c.name << ", top right";
        platform.swapBuffers(window);
    }
    // The texture is deleted while its context is still current.
    glDeleteTextures(1, &texture);
}

TEST_F(SdlPlatformTest, ANewSizeIsToldToTheWindowThatTookIt)
{
    // The newer window's creation messages are drained so only messages caused by the resize
    // remain.
    ASSERT_NE(platform.createWindow("SdlPlatformTest", "newer", 0, 0, 32, 24), nullptr);
    takeAll();
    platform.setClientSize(window, 100, 80);
    std::vector<MSG> sizes;
    // Only WM_SIZE is kept, because a size change can also bring a pointer move, as the pointer
    // tests show.
    for (const MSG& message : takeAll()) {
        if (message.message == WM_SIZE) {
            sizes.push_back(message);
        }
    }
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].hwnd, window) << "not the newer window";
    EXPECT_EQ(sizes[0].lParam, makeLParam(100, 80));
}

TEST_F(SdlPlatformTest, TicksAreMonotonicMillisecondsSinceBoot)
{
    timespec before;
    timespec after;
    clock_gettime(CLOCK_MONOTONIC, &before);
    const DWORD ticks = platform.getTickCount();
    clock_gettime(CLOCK_MONOTONIC, &after);
    // Converts to milliseconds and keeps the low 32 bits of a DWORD: 5 s and 2,500,000 ns give
    // 5002. The platform's tick count must lie between the two readings.
    const auto milliseconds = [](const timespec& t) {
        return DWORD(uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000);
    };
    EXPECT_LE(milliseconds(before), ticks);
    EXPECT_LE(ticks, milliseconds(after));
    EXPECT_NE(ticks, 0u);
    platform.sleep(3);
    // Unsigned DWORD subtraction gives the elapsed milliseconds since the first reading.
    EXPECT_GE(platform.getTickCount() - ticks, 3u) << "a sleep lasts at least as asked";
    platform.sleep(0);
}

TEST_F(SdlPlatformTest, TheCursorShowsWhileItsCountIsNotNegative)
{
    // The count starts at 0. Each false subtracts one and each true adds one. SDL's cursor stays
    // disabled while the count is negative, so the sequence 0, -1, -2, -1 keeps it hidden, and it
    // shows again only back at 0.
    EXPECT_EQ(platform.showCursor(false), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(platform.showCursor(false), -2);
    EXPECT_EQ(platform.showCursor(true), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(platform.showCursor(true), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(SdlPlatformTest, SdlJoysticksReadLikeWindowsJoysticks)
{
    // A virtual controller with 3 axes, 5 buttons and 1 hat. It is expected in slot 0, and
    // joyGetNumDevs reports the fixed slot count rather than the number of devices attached.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 5, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    ASSERT_EQ(platform.joyGetNumDevs(), SdlPlatform::JOYSTICK_SLOTS);

    JOYCAPS caps;
    ASSERT_EQ(platform.joyGetDevCaps(0, &caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.wNumAxes, 3u);
    EXPECT_EQ(caps.wNumButtons, 5u);
    // A third axis sets JOYCAPS_HASZ, and the hat sets JOYCAPS_HASPOV.
    EXPECT_EQ(caps.wCaps, JOYCAPS_HASZ | JOYCAPS_HASPOV);
    EXPECT_EQ(caps.wXmin, 0u);
    EXPECT_EQ(caps.wXmax, 65535u);

    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
    SDL_JoystickSetVirtualAxis(joystick, 1, -32768);
    SDL_JoystickSetVirtualButton(joystick, 2, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_RIGHTUP);
    JOYINFOEX state;
    ASSERT_EQ(platform.joyGetPosEx(0, &state), JOYERR_NOERROR);
    // Axes are shifted from SDL's -32768..32767 to 0..65535. So 32767 becomes 65535, -32768
    // becomes 0, and the untouched third axis at 0 becomes 32768. Button index 2 becomes bit 0x4.
    // The right-up hat becomes 4500, which is 45 degrees in hundredths.
    EXPECT_EQ(state.dwXpos, 65535u);
    EXPECT_EQ(state.dwYpos, 0u);
    EXPECT_EQ(state.dwZpos, 32768u);
    EXPECT_EQ(state.dwButtons, 0x4u);
    EXPECT_EQ(state.dwPOV, 4500u);

    // An empty slot reports JOYERR_UNPLUGGED, while an index equal to the slot count is out of
    // range and reports JOYERR_PARMS. After the detach, slot 0 reads as unplugged for both calls.
    EXPECT_EQ(platform.joyGetPosEx(1, &state), JOYERR_UNPLUGGED) << "an empty slot";
    EXPECT_EQ(platform.joyGetPosEx(SdlPlatform::JOYSTICK_SLOTS, &state), JOYERR_PARMS);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    EXPECT_EQ(platform.joyGetPosEx(0, &state), JOYERR_UNPLUGGED) << "unplugged";
    EXPECT_EQ(platform.joyGetDevCaps(0, &caps), JOYERR_UNPLUGGED) << "and the slot is free";
}
