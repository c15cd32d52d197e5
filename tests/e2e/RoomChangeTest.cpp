// The real application started in this process on SDL's offscreen driver with
// the packed archives, changing rooms many times as the scripts do. After
// every cycle (title, first level, title again) the engine's counts of live
// objects are back where the first cycle left them: a room change that left
// a texture, a screen, a scene, a timer or a listener behind would make a
// long play grow without end.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "GameProcess.h"
#include "GameWindowFixture.h"
#include "ZarnCoreInput.h"
#include "ZarnCoreServices.h"
#include "ZarnMaterialManager.h"
#include "ZarnResourceManager.h"
#include "ZarnSceneManager.h"
#include "ZarnScreenManager.h"
#include "ZarnSdlPlatform.h"
#include "ZarnTimerManager.h"
#include "ZarnTweenManager.h"
#include "ZarnWin32Core.h"
#include "ZarnockTemplateApp.h"
#include "program.h"
#include "terminal.h"

using namespace Zarnock;

namespace {

constexpr int CYCLES = 12;
constexpr int FRAMES_PER_ROOM = 3;

struct LiveCounts {
    size_t textures = 0;
    size_t scenes = 0;
    size_t renderTextures = 0;
    size_t screens = 0;
    size_t timers = 0;
    size_t tweens = 0;
    size_t resources = 0;
    size_t automata = 0;
    size_t inputListeners = 0;

    bool operator==(const LiveCounts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LiveCounts& c)
{
    return out << "textures " << c.textures << ", scenes " << c.scenes << ", render textures "
               << c.renderTextures << ", screens " << c.screens << ", timers " << c.timers
               << ", tweens " << c.tweens << ", resources " << c.resources << ", automata "
               << c.automata << ", input listeners " << c.inputListeners;
}

LiveCounts countLive()
{
    CoreServices* services = CoreServices::getInstance();
    LiveCounts counts;
    counts.textures = services->getMaterialManager()->getTextures().size();
    counts.scenes = services->getSceneManager()->getScenes().size();
    counts.renderTextures = services->getSceneManager()->getRenderTextures().size();
    counts.screens = services->getScreenManager()->getScreens().size();
    counts.timers = services->getTimerManager()->getTimers().size();
    counts.tweens = services->getTweenManager()->getTweens().size();
    counts.resources = services->getResourceManager()->getResources().size();
    counts.automata = automata.size();
    counts.inputListeners = cor->getInput()->getRegistrationCount();
    return counts;
}

class RoomChangeTest : public GameWindowFixture {
protected:
    RoomChangeTest() : GameWindowFixture(platform) {}

    // Loads the room as a room script does, then lets it live a few frames.
    testing::AssertionResult visit(ZarnockTemplateApp& app, const std::string& overlay)
    {
        if (!terminal_auto::singleton()->execute("project_util.load_room('" + overlay + "')"))
            return testing::AssertionFailure() << "load_room failed for " << overlay;
        for (int frame = 0; frame < FRAMES_PER_ROOM; ++frame) {
            if (!app.Update())
                return testing::AssertionFailure() << "the loop ended in " << overlay;
        }
        return testing::AssertionSuccess();
    }

    SdlPlatform platform;
};

}  // namespace

TEST_F(RoomChangeTest, LiveObjectCountsComeBackAfterEveryCycleOfRooms)
{
    ASSERT_TRUE(copyPackedArchives(std::filesystem::current_path()));
    ZarnockTemplateApp app(view.get());
    core.reset(app.core);
    ASSERT_TRUE(app.startedUp());
    ASSERT_TRUE(app.Update());

    LiveCounts first;
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ASSERT_TRUE(visit(app, "media/overlay/level1"));
        ASSERT_TRUE(visit(app, "media/overlay/title"));
        const LiveCounts now = countLive();
        if (cycle == 0) {
            first = now;
            EXPECT_GT(first.textures, 0u) << "the title's labels have textures";
            EXPECT_GT(first.screens, 0u);
            EXPECT_GT(first.scenes, 0u);
        }
        ASSERT_EQ(now, first);
    }
}
