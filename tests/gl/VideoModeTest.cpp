// The real application started in this process on SDL's offscreen driver,
// whose scripts change the window's size with Core_setVideoMode: at once, in
// a burst, one a frame, and from key and timer handlers while keys wait in
// the queue. At every swap the renderer must have the last size asked and
// the frame must reach its far corner at that size; no key may be lost.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "GLTestContext.h"
#include "LuaExpect.h"
#include "RoomPictureFixture.h"
#include "ZarnCoreServices.h"
#include "ZarnRenderer.h"

using namespace Zarnock;

namespace {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size)
{
    return out << size.width << "x" << size.height;
}

// What the renderer had at a swap, and the frame's pixel at the far
// (top-right) corner of that size: black and clear where the surface is
// smaller than the renderer thinks.
struct SwappedFrame {
    Size size;
    Rgba farCorner;
};

class SizeReadingPlatform : public FrameClockPlatform {
public:
    std::vector<SwappedFrame> frames;

protected:
    void readFrame() override
    {
        Renderer* renderer = CoreServices::getInstance()->getRenderer();
        if (!renderer)
            return;
        SwappedFrame frame{{renderer->getXRes(), renderer->getYRes()}, {}};
        unsigned char pixel[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(frame.size.width - 1, frame.size.height - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixel);
        frame.farCorner = Rgba{pixel[0], pixel[1], pixel[2], pixel[3]};
        frames.push_back(frame);
    }
};

// A red shape far larger than any size asked covers the room's screen, so
// every pixel of a frame drawn to its last pixel is red. A script sets sizes
// through `ask(width, height)`, which keeps the last one in `asked_width`
// and `asked_height`.
class VideoModeTest : public GamePictureFixture<SizeReadingPlatform> {
protected:
    void SetUp() override
    {
        GamePictureFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(startGame());
        ASSERT_TRUE(runInGame(R"(
            cover = Zarncore.ScreenShape(1, 8000, 8000)
            Zarncore.Entity_setColor(cover, 1, 0, 0, 1)
            Zarncore.Screen_addChild(project_util.bridge():room_screen(), cover)
            function ask(width, height, full_screen)
                Zarncore.Core_setVideoMode(Zarnock.core(), width, height, full_screen == true,
                                           false, 0, 0)
                asked_width, asked_height = width, height
            end
        )"));
    }

    void TearDown() override
    {
        if (!IsSkipped()) {
            EXPECT_TRUE(runInGame("Zarncore.delete_ScreenShape(cover)"));
        }
        GamePictureFixture::TearDown();
    }

    Size lastAsked()
    {
        lua_State* L = gameLua();
        lua_getglobal(L, "asked_width");
        lua_getglobal(L, "asked_height");
        const Size size{int(lua_tonumber(L, -2)), int(lua_tonumber(L, -1))};
        lua_pop(L, 2);
        return size;
    }

    // Runs `count` frames; in each, the renderer has the size asked last,
    // and the frame reaches its far corner.
    testing::AssertionResult framesHaveTheLastSize(int count)
    {
        for (int frame = 1; frame <= count; ++frame) {
            testing::AssertionResult ran = runFrames(1);
            if (!ran)
                return ran;
            testing::AssertionResult held = lastFrameHasTheLastSize();
            if (!held)
                return held << " in frame " << frame << " of " << count;
        }
        return testing::AssertionSuccess();
    }

    testing::AssertionResult lastFrameHasTheLastSize()
    {
        if (platform.frames.empty())
            return testing::AssertionFailure() << "no frame was swapped";
        const SwappedFrame& swapped = platform.frames.back();
        const Size asked = lastAsked();
        if (swapped.size != asked)
            return testing::AssertionFailure() << "the renderer had " << swapped.size << " while "
                                               << asked << " was asked last";
        testing::AssertionResult red = pixelNear(swapped.farCorner, PlainColors::RED, 4);
        if (!red)
            return red << " at the far corner of " << swapped.size;
        return testing::AssertionSuccess();
    }
};

}  // namespace

TEST_F(VideoModeTest, SizesAskedTogetherLeaveTheLastOneForEveryLaterFrame)
{
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"four sizes", "ask(640, 480) ask(800, 600) ask(1024, 700) ask(333, 777)"},
        {"two hundred sizes", "for i = 1, 200 do ask(200 + i, 400 - i) end"},
        {"full screen between them",
         "ask(300, 200) ask(surface_width, surface_height, true) ask(320, 240)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(runInGame(c.script));
        EXPECT_TRUE(framesHaveTheLastSize(8));
    }
}

// Every third size is full screen, whose way in and out the window passes
// through more sizes than the one asked.
TEST_F(VideoModeTest, ASizeAskedEveryFrameIsTheRenderersFromThatFrameOn)
{
    for (int frame = 1; frame <= 200; ++frame) {
        const std::string size = frame % 3 == 0 ? "surface_width, surface_height, true"
                                                : std::to_string(300 + frame % 37) + ", " +
                                                      std::to_string(200 + frame % 23);
        ASSERT_TRUE(runInGame("ask(" + size + ")"));
        ASSERT_TRUE(framesHaveTheLastSize(1)) << "asked before frame " << frame;
    }
    ASSERT_TRUE(runInGame("ask(512, 384)"));
    EXPECT_TRUE(framesHaveTheLastSize(8));
}

// A key handler asks a size for each key while the keys' messages wait in
// the queue, and a timer handler asks one in every frame: the size of a
// frame is the one asked last, and every key arrives.
TEST_F(VideoModeTest, SizesAskedFromHandlersWhileKeysWaitComeAtOnceAndNoKeyIsLost)
{
    ASSERT_TRUE(runInGame(R"(
        keys_down = 0
        keys_heard = project_util.on_key(function()
            keys_down = keys_down + 1
            ask(400 + keys_down, 300 - keys_down)
        end)
        frames_timed = 0
        timer = Zarncore.Timer(true, 0)
        timed = Zarnock.listen(timer, 0, function()
            frames_timed = frames_timed + 1
            if frames_timed % 3 == 0 then ask(500 - frames_timed, 250 + frames_timed) end
        end)
    )"));
    constexpr int KEYS = 12;
    for (int key = 0; key < KEYS; ++key) {
        // A, which leads nowhere in the title room.
        platform.postMessage(view->hwnd, WM_KEYDOWN, 'A', 1);
        platform.postMessage(view->hwnd, WM_KEYUP, 'A', 1 | KEY_WAS_DOWN | KEY_RELEASED);
    }
    ASSERT_TRUE(framesHaveTheLastSize(2 * KEYS + 6));
    expectLua(gameLua(), {{"keys_down", KEYS, "every key went down once"}});
    EXPECT_TRUE(runInGame("keys_heard.cancel() timed.cancel() Zarncore.delete_Timer(timer)"));
}
