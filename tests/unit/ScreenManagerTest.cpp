// The screen manager: the frame pass with its projection requests, the input
// fan-out, registration, and screens added or deleted during a pass.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ScreenTestRig.h"
#include "ZarnScreen.h"
#include "ZarnScreenEntity.h"
#include "ZarnScreenEvent.h"

using namespace Zarnock;

namespace {

// Keeps the exact orthographic requests, which the log prints rounded.
class OrthoRecorder : public FakeRenderer {
public:
    // Stores the exact size first, then forwards to the fake, so the fake's own log stays
    // complete.
    void setOrthoMode(Number xSize, Number ySize) override
    {
        requests.emplace_back(xSize, ySize);
        FakeRenderer::setOrthoMode(xSize, ySize);
    }
    // Sets the fake's resolution fields directly. The requests checked in
    // OrthographicRequestByCoordinateMode follow these values.
    void setResolution(int x, int y)
    {
        xRes = x;
        yRes = y;
    }
    std::vector<std::pair<Number, Number>> requests;
};

// Logs its Update (run by every Render) and runs an optional action there.
class NamedScreen : public Screen {
public:
    // A screen built here is already listed on the engine's manager.
    // RegistrationKeepsDuplicatesAndRemovesThemAll relies on this when one extra addScreen yields
    // a, b, a.
    NamedScreen(std::vector<std::string>* newLog, std::string newName)
        : log(newLog), name(std::move(newName))
    {
    }
    // The log entry is written before onUpdate runs, so a screen that deletes itself or others is
    // still logged as drawn.
    void Update() override
    {
        log->push_back(name + ".draw");
        if (onUpdate)
            onUpdate();
    }
    std::vector<std::string>* log;
    std::string name;
    std::function<void()> onUpdate;
};

// A screen entity that logs the mouse downs it takes, covering the window.
class Catcher : public ScreenEntity {
public:
    // Middle-positioned and 10000 units square, so any click near the origin hits it. The
    // transform is rebuilt at once, so hit tests do not have to wait for an update.
    Catcher(std::vector<std::string>* newLog, std::string newName)
        : log(newLog), name(std::move(newName))
    {
        setPositionMode(POSITION_MIDDLE);
        setWidth(10000);
        setHeight(10000);
        rebuildTransformMatrix();
        processInputEvents = true;
    }
    void onMouseDown(Number, Number) override { log->push_back(name + ".down"); }
    std::vector<std::string>* log;
    std::string name;
};

// renderer is declared before rig, so it is built first and its address is valid when rig takes
// it.
class ScreenManagerTest : public testing::Test {
protected:
    OrthoRecorder renderer;
    ScreenTestRig rig{&renderer};
    std::vector<std::string> log;
};

// The second screen is disabled, so Update draws only the first. The mouse down still reaches the
// catcher inside the disabled screen.
TEST_F(ScreenManagerTest, DisabledScreenIsNotDrawnButGetsInput)
{
    NamedScreen first(&log, "first"), second(&log, "second");
    Catcher catcher(&log, "catcher");
    second.addChild(&catcher);
    second.enabled = false;
    rig.manager()->Update();
    rig.sendMouse(INPUT_MOUSE_DOWN, 5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"first.draw", "catcher.down"}));
    // catcher is destroyed before second, so it is detached first to leave second without a
    // dangling child.
    second.removeChild(&catcher);
}

// Pixel mode asks for the resolution itself. Normalised mode asks for ySize times the aspect ratio
// by ySize; for example, 800x600 at size 2 gives (2 * 1.333..., 2). With a height of 0 the request
// falls back to ySize by ySize.
TEST_F(ScreenManagerTest, OrthographicRequestByCoordinateMode)
{
    struct Case {
        const char* name;
        int xRes, yRes;
        bool normalised;
        Number ySize;
        std::pair<Number, Number> expected;
    };
    const Case cases[] = {
        {"pixels", 640, 480, false, 1, {640, 480}},
        {"normalised 1920 x 1080", 1920, 1080, true, 1, {1.7777777777777777, 1}},
        {"normalised size 2", 800, 600, true, 2, {2 * (800.0 / 600.0), 2}},
        {"no height keeps a square", 800, 0, true, 3, {3, 3}},
    };
    for (const Case& c : cases) {
        // Each case's screen dies at the end of its iteration, so exactly one request is expected
        // per Update.
        NamedScreen screen(&log, "s");
        screen.setNormalizedCoordinates(c.normalised, c.ySize);
        renderer.setResolution(c.xRes, c.yRes);
        renderer.requests.clear();
        rig.manager()->Update();
        ASSERT_EQ(renderer.requests.size(), 1u) << c.name;
        EXPECT_EQ(renderer.requests[0], c.expected) << c.name;
    }
}

// Two screens in opposite modes are run in both orders. Each must see its own projection inside
// Update: the [0][0] entry is 2/640 for pixels and 2/(640/480) = 1.5 for normalised.
TEST_F(ScreenManagerTest, EachScreenIsDrawnInItsOwnProjection)
{
    renderer.setResolution(640, 480);
    // The x scale of the 2D projection: 2 over its width.
    const Number pixelScale = 2.0 / 640;
    const Number normalisedScale = 2.0 / (640.0 / 480.0);
    for (const bool normalisedFirst : {false, true}) {
        NamedScreen first(&log, "first"), second(&log, "second");
        first.setNormalizedCoordinates(normalisedFirst, 1);
        second.setNormalizedCoordinates(!normalisedFirst, 1);
        std::vector<Number> scales;
        for (NamedScreen* screen : {&first, &second})
            screen->onUpdate = [&] { scales.push_back(renderer.getProjectionMatrix()[0][0]); };
        rig.manager()->Update();
        const char* order = normalisedFirst ? "normalised first" : "pixels first";
        ASSERT_EQ(scales.size(), 2u) << order;
        EXPECT_NEAR(scales[0], normalisedFirst ? normalisedScale : pixelScale, 1e-9) << order;
        EXPECT_NEAR(scales[1], normalisedFirst ? pixelScale : normalisedScale, 1e-9) << order;
        // Puts the fake back in perspective between orders, so the second iteration starts from
        // the same projection state as the first.
        renderer.setPerspectiveMode();
    }
}

// A screen constructed inside early's Update is drawn later in the same pass. The null check makes
// it only once.
TEST_F(ScreenManagerTest, ScreenAddedDuringThePassIsDrawnInIt)
{
    std::unique_ptr<NamedScreen> late;
    NamedScreen early(&log, "early");
    early.onUpdate = [&] {
        if (!late)
            late = std::make_unique<NamedScreen>(&log, "late");
    };
    rig.manager()->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"early.draw", "late.draw"}));
}

// doomedLater is listed before self, and self deletes both mid-pass. Both have already drawn, last
// still draws, and only last stays listed.
TEST_F(ScreenManagerTest, ScreensDeletedDuringThePassAreSkipped)
{
    auto* doomedLater = new NamedScreen(&log, "doomedLater");
    auto* self = new NamedScreen(&log, "self");
    NamedScreen last(&log, "last");
    // The manager lists doomedLater, self, last; self deletes itself and the
    // one before it, doomedLater deletes nothing.
    self->onUpdate = [&] {
        delete doomedLater;
        delete self;
    };
    rig.manager()->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"doomedLater.draw", "self.draw", "last.draw"}));
    EXPECT_EQ(rig.manager()->getScreens(), std::vector<Screen*>{&last});

    log.clear();
    auto* victim = new NamedScreen(&log, "victim");
    NamedScreen killer(&log, "killer");
    // Removing and re-adding both screens orders the list so that killer comes before victim.
    // victim is deleted in killer's Update and is then skipped rather than drawn.
    rig.manager()->removeScreen(&killer);
    rig.manager()->removeScreen(victim);
    rig.manager()->addScreen(&killer);
    rig.manager()->addScreen(victim);
    killer.onUpdate = [&] { delete victim; };
    rig.manager()->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"last.draw", "killer.draw"}));
}

// Adding a screen that is already listed lists it again, and each copy is drawn. One removeScreen
// drops every copy. Removing an unlisted screen, even twice, or adding null changes nothing.
TEST_F(ScreenManagerTest, RegistrationKeepsDuplicatesAndRemovesThemAll)
{
    NamedScreen a(&log, "a"), b(&log, "b");
    ScreenManager* manager = rig.manager();
    manager->addScreen(&a);
    EXPECT_EQ(manager->getScreens(), (std::vector<Screen*>{&a, &b, &a}));
    manager->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"a.draw", "b.draw", "a.draw"}));
    manager->removeScreen(&a);
    EXPECT_EQ(manager->getScreens(), std::vector<Screen*>{&b});

    NamedScreen stranger(&log, "stranger");
    manager->removeScreen(&stranger);
    manager->removeScreen(&stranger);
    EXPECT_EQ(manager->getScreens(), std::vector<Screen*>{&b});
    manager->addScreen(nullptr);
    EXPECT_EQ(manager->getScreens().size(), 1u);
}

// A script may list screens on a manager of its own: a screen deleted
// afterwards leaves every manager that listed it, and a manager deleted
// first is not called by the screens it listed.
TEST_F(ScreenManagerTest, ManagersOfTheirOwnAndTheirScreensForgetEachOther)
{
    // Deleting doomed, which is listed twice, takes both of its entries off a manager the test
    // made itself.
    ScreenManager own;
    auto* doomed = new NamedScreen(&log, "doomed");
    NamedScreen kept(&log, "kept");
    own.addScreen(doomed);
    own.addScreen(&kept);
    own.addScreen(doomed);
    delete doomed;
    EXPECT_EQ(own.getScreens(), std::vector<Screen*>{&kept});
    own.Update();
    EXPECT_EQ(log, std::vector<std::string>{"kept.draw"});

    // kept is listed on gone when gone is deleted. Using kept afterwards must not reach the dead
    // manager, and the engine's manager still lists it.
    auto* gone = new ScreenManager();
    gone->addScreen(&kept);
    delete gone;
    own.removeScreen(&kept);
    EXPECT_EQ(rig.manager()->getScreens(), std::vector<Screen*>{&kept})
        << "the engine's manager keeps it";
}

// Input goes to the screens in list order. b, added a second time, receives the mouse down twice.
TEST_F(ScreenManagerTest, InputGoesToEveryScreenInOrderAndTwiceToADuplicate)
{
    NamedScreen a(&log, "a"), b(&log, "b");
    Catcher inA(&log, "inA"), inB(&log, "inB");
    a.addChild(&inA);
    b.addChild(&inB);
    rig.manager()->addScreen(&b);
    rig.sendMouse(INPUT_MOUSE_DOWN, 0, 0, 100000);
    EXPECT_EQ(log, (std::vector<std::string>{"inA.down", "inB.down", "inB.down"}));
    a.removeChild(&inA);
    b.removeChild(&inB);
}

// A plain Event sent under input codes is ignored, and so is a bare ScreenEvent. None of them
// reaches the catcher.
TEST_F(ScreenManagerTest, PlainEventsUnderInputCodesAreIgnored)
{
    NamedScreen screen(&log, "s");
    Catcher catcher(&log, "catcher");
    screen.addChild(&catcher);
    for (int code : {INPUT_MOUSE_DOWN, INPUT_KEY_DOWN})
        rig.services.dispatchEvent(new Event(), code);
    rig.services.dispatchEvent(new ScreenEvent(), INPUT_MOUSE_DOWN);
    EXPECT_TRUE(log.empty());
    screen.removeChild(&catcher);
}

// The deleter, listening on killer, deletes killer's screen during the fan-out. The mouse down
// must still reach the screen listed after it. killer is a stack object, so it outlives its
// deleted parent.
TEST_F(ScreenManagerTest, ScreenDeletedByAnInputHandlerStopsTheFanOutSafely)
{
    auto* doomed = new NamedScreen(&log, "doomed");
    NamedScreen after(&log, "after");
    Catcher killer(&log, "killer"), later(&log, "later");
    doomed->addChild(&killer);
    after.addChild(&later);
    struct Deleter : EventHandler {
        NamedScreen* screen = nullptr;
        void handleEvent(Event*) override { delete screen; }
    } deleter;
    deleter.screen = doomed;
    killer.addEventListener(&deleter, INPUT_MOUSE_DOWN);
    rig.sendMouse(INPUT_MOUSE_DOWN, 0, 0, 100000);
    EXPECT_EQ(log, (std::vector<std::string>{"killer.down", "later.down"}));
    // The listener and child are detached before the locals go out of scope.
    killer.removeEventListener(&deleter, INPUT_MOUSE_DOWN);
    after.removeChild(&later);
}

TEST(ScreenEvent, CarriesItsTypeName)
{
    ScreenEvent event;
    EXPECT_TRUE(event.getEventType() == String("ScreenEvent"));
}

}  // namespace
