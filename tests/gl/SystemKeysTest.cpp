// Keys as a keyboard sends them through SDL, translated by the platform
// layer and dispatched by the real game to a script's key listeners: the
// system keys (Alt, F10, and any key while Alt is held without Control) never
// reach a script, and the core's key state never holds them, as the script
// reference's Key codes part says. Control makes them keys like any other.
// Escape ends the game as README.md's Running part says: the room's onUpdate
// runs once more after the key, and once more for each message queued ahead
// of the close message.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <lua.hpp>

#include "RoomPictureFixture.h"
#include "ZarnCoreInput.h"
#include "terminal.h"

using namespace Zarnock;

namespace {

// Engine key codes, as the reference lists them.
constexpr int H_KEY = 104;
constexpr int G_KEY = 103;
constexpr int F10_KEY = 291;
constexpr int LEFT_ALT_KEY = 308;
constexpr int LEFT_CONTROL_KEY = 306;
// Every code the cases press, for the key state between press and release.
constexpr int PRESSED_CODES[] = {H_KEY, G_KEY, F10_KEY, LEFT_ALT_KEY, LEFT_CONTROL_KEY};

// A script's record of the key events the input object sends, as a room
// script would listen, in the lists the globals hold at each event.
constexpr const char* RECORD_KEYS = R"(
local function recorder(name)
    return function(event)
        local list = _G[name]
        list[#list + 1] = Zarncore.InputEvent_keyCode(event)
    end
end
Zarnock.listen(Zarnock.input(), Zarnock.INPUT_KEY_DOWN, recorder("keys_down"))
Zarnock.listen(Zarnock.input(), Zarnock.INPUT_KEY_UP, recorder("keys_up"))
)";

SDL_Event down(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE)
{
    return key(SDL_KEYDOWN, scancode, sym, mod);
}

SDL_Event up(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE)
{
    return key(SDL_KEYUP, scancode, sym, mod);
}

// SDL's modifier state includes a modifier key on its own key-down and no
// longer on its key-up, as these events carry it.
struct Case {
    const char* name;
    std::vector<SDL_Event> press;
    std::vector<SDL_Event> release;
    std::vector<int> heldCodes;  // what the key state holds between the two
    std::vector<int> keyDowns;
    std::vector<int> keyUps;
};

std::vector<int> listedCodes(lua_State* L, const char* list)
{
    std::vector<int> codes;
    lua_getglobal(L, list);
    for (int i = 1; lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        const bool more = lua_isnumber(L, -1);
        if (more)
            codes.push_back(static_cast<int>(lua_tonumber(L, -1)));
        lua_pop(L, 1);
        if (!more)
            break;
    }
    lua_pop(L, 1);
    return codes;
}

class SystemKeysTest : public RoomPictureFixture {
protected:
    // One message a pass, and two more passes to spare.
    testing::AssertionResult deliver(const std::vector<SDL_Event>& events)
    {
        pushEvents(events);
        return runFrames(static_cast<int>(events.size()) + 2);
    }

    std::vector<int> heldCodes() const
    {
        std::vector<int> held;
        for (int code : PRESSED_CODES) {
            if (cor->getInput()->getKeyState(code))
                held.push_back(code);
        }
        return held;
    }
};

}  // namespace

TEST_F(SystemKeysTest, AltF10AndKeysWithAltNeverReachAScriptUnlessControlIsHeld)
{
    ASSERT_TRUE(startGame());
    ASSERT_TRUE(runFrames(2));
    lua_State* L = terminal_auto::singleton()->lua();
    ASSERT_EQ(luaL_dostring(L, RECORD_KEYS), 0) << lua_tostring(L, -1);

    const Case cases[] = {
        {"H, a key that reaches scripts",
         {down(SDL_SCANCODE_H, SDLK_h), text("h")},
         {up(SDL_SCANCODE_H, SDLK_h)},
         {H_KEY},
         {H_KEY},
         {H_KEY}},
        {"F10", {down(SDL_SCANCODE_F10, SDLK_F10)}, {up(SDL_SCANCODE_F10, SDLK_F10)}, {}, {}, {}},
        {"Alt",
         {down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT)},
         {up(SDL_SCANCODE_LALT, SDLK_LALT)},
         {},
         {},
         {}},
        {"Alt+G, G let go after Alt: its key-up alone",
         {down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), down(SDL_SCANCODE_G, SDLK_g, KMOD_LALT)},
         {up(SDL_SCANCODE_LALT, SDLK_LALT), up(SDL_SCANCODE_G, SDLK_g)},
         {},
         {},
         {G_KEY}},
        {"Control+Alt",
         {down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL),
          down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LCTRL | KMOD_LALT)},
         {up(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LCTRL), up(SDL_SCANCODE_LCTRL, SDLK_LCTRL)},
         {LEFT_ALT_KEY, LEFT_CONTROL_KEY},
         {LEFT_CONTROL_KEY, LEFT_ALT_KEY},
         {LEFT_ALT_KEY, LEFT_CONTROL_KEY}},
        {"Control+F10",
         {down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL),
          down(SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL)},
         {up(SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL), up(SDL_SCANCODE_LCTRL, SDLK_LCTRL)},
         {F10_KEY, LEFT_CONTROL_KEY},
         {LEFT_CONTROL_KEY, F10_KEY},
         {F10_KEY, LEFT_CONTROL_KEY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(luaL_dostring(L, "keys_down, keys_up = {}, {}"), 0);
        ASSERT_TRUE(deliver(c.press));
        EXPECT_EQ(heldCodes(), c.heldCodes) << "the core's key state while the keys are down";
        ASSERT_TRUE(deliver(c.release));
        EXPECT_EQ(listedCodes(L, "keys_down"), c.keyDowns);
        EXPECT_EQ(listedCodes(L, "keys_up"), c.keyUps);
        EXPECT_EQ(heldCodes(), std::vector<int>{}) << "every key is up again";
    }
}

namespace {

// Keeps the room's `ticks` of the frame whose input hands Escape to scripts.
constexpr const char* NOTE_ESCAPE = R"(
escape_ticks = nil
Zarnock.listen(Zarnock.input(), Zarnock.INPUT_KEY_DOWN, function(event)
    if Zarncore.InputEvent_keyCode(event) == 27 then escape_ticks = ticks end
end)
)";

struct EscapeCase {
    const char* name;
    std::vector<SDL_Event> events;  // pushed at once, Escape's key-down first
    int updatesAfterTheKey;
};

void PrintTo(const EscapeCase& c, std::ostream* out)
{
    *out << c.name;
}

const EscapeCase ESCAPE_CASES[] = {
    {"LetGoAfterTheFrameTookTheKey", {down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, 1},
    {"LetGoBeforeTheFrameTookTheKey",
     {down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), up(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)},
     2},
    {"AKeyUpAndAMouseMoveAheadOfTheClose",
     {down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), up(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), motion(5, 5)},
     3},
};

// Each case ends its game, so each runs in a game of its own.
class EscapeTest : public SystemKeysTest, public testing::WithParamInterface<EscapeCase> {
protected:
    // Runs the frame loop until the game stops, at most `limit` passes; the
    // passes run.
    int runUntilTheGameStops(int limit)
    {
        int passes = 0;
        runFrameLoop([&] { return app->Update() && ++passes < limit; });
        return passes;
    }
};

Number globalNumber(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    const Number value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1;
    lua_pop(L, 1);
    return value;
}

}  // namespace

TEST_P(EscapeTest, EndsTheGameAfterAnOnUpdateForEachMessageAheadOfTheClose)
{
    const EscapeCase& c = GetParam();
    ASSERT_TRUE(startGame());
    ASSERT_TRUE(runFrames(2));
    ASSERT_TRUE(runInGame(NOTE_ESCAPE));
    pushEvents(c.events);
    constexpr int LIMIT = 10;
    EXPECT_LT(runUntilTheGameStops(LIMIT), LIMIT) << "Escape ends the game";
    lua_State* L = terminal_auto::singleton()->lua();
    const Number escapeTicks = globalNumber(L, "escape_ticks");
    ASSERT_GE(escapeTicks, 0) << "the room's key listeners heard Escape";
    EXPECT_EQ(globalNumber(L, "ticks") - escapeTicks, c.updatesAfterTheKey)
        << "the room's onUpdate runs after the key";
}

INSTANTIATE_TEST_SUITE_P(Queued, EscapeTest, testing::ValuesIn(ESCAPE_CASES),
                         [](const testing::TestParamInfo<EscapeCase>& test) {
                             return std::string(test.param.name);
                         });
