// Screens on core services without a core: z order and ScreenEvent requests,
// input routing from the topmost entity down, drawing with the recording
// renderer, the filter, and screens or entities deleted while in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "FakeCoreRig.h"
#include "HeapProbe.h"
#include "LoggingScreenEntity.h"
#include "ScreenTestRig.h"
#include "ZarnImage.h"
#include "ZarnMaterial.h"
#include "ZarnResourceManager.h"
#include "ZarnScreen.h"
#include "ZarnScreenEntity.h"
#include "ZarnScreenEvent.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"

using namespace Zarnock;

namespace {

// Names itself in a shared log for every hook, Update and Render it runs.
class NamedEntity : public LoggingScreenEntity {
public:
    using LoggingScreenEntity::LoggingScreenEntity;
    void Update() override { write("update"); }
    void Render() override { write("render"); }
    void setFocusable(bool on) { focusable = on; }
};

// Counts its deletions, so a plain build sees an entity deleted twice, or
// not at all, as well as the sanitizer does.
class CountedEntity : public NamedEntity {
public:
    CountedEntity(std::vector<std::string>* newLog, std::string newName, int* newDeletions)
        : NamedEntity(newLog, std::move(newName)), deletions(newDeletions)
    {
    }
    ~CountedEntity() override { ++*deletions; }

private:
    int* deletions;
};

void requestZOrder(ScreenEntity& entity, int code)
{
    entity.dispatchEvent(new ScreenEvent(), code);
}

class ScreenTest : public testing::Test {
protected:
    std::vector<ScreenEntity*> order() const { return screen->getChildren(); }
    std::vector<int> zindexes() const
    {
        std::vector<int> values;
        for (const ScreenEntity* e : screen->getChildren())
            values.push_back(e->zindex);
        return values;
    }

    // The screen 1 unit high, with a's box 0.2 wide centred on (0.5, 0.5).
    void placeAInTheMiddleOfAUnitScreen()
    {
        screen->setNormalizedCoordinates(true, 1);
        a.setPositionMode(ScreenEntity::POSITION_MIDDLE);
        a.setWidth(0.2);
        a.setHeight(0.2);
        a.setPosition(0.5, 0.5);
        a.rebuildTransformMatrix();
        screen->addChild(&a);
    }

    ScreenTestRig rig;
    std::vector<std::string> log;
    // Declared after the rig and before the screen: the screen dies first
    // and leaves them alive, as it does not own them.
    NamedEntity a{&log, "a"};
    NamedEntity b{&log, "b"};
    std::unique_ptr<Screen> screen = std::make_unique<Screen>();
};

TEST_F(ScreenTest, NewScreenRegistersWithRootFirst)
{
    ScreenEntity* root = screen->getRootEntity();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(order(), std::vector<ScreenEntity*>{root});
    EXPECT_EQ(root->zindex, 1);
    EXPECT_EQ(rig.manager()->getScreens(), std::vector<Screen*>{screen.get()});
    EXPECT_EQ(root->getRenderer(), &rig.renderer) << "the manager hands over the renderer";

    EXPECT_EQ(screen->addChild(&a), &a);
    screen->addChild(&b);
    EXPECT_EQ(order(), (std::vector<ScreenEntity*>{root, &a, &b}));
    EXPECT_EQ(zindexes(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.getRenderer(), &rig.renderer);
    EXPECT_EQ(screen->addChild(nullptr), nullptr);
    EXPECT_EQ(screen->getHighestZIndex(), 3);
}

TEST_F(ScreenTest, ZOrderRequests)
{
    struct Case {
        const char* name;
        int sender;  // 0 root, 1 a, 2 b
        int code;
        std::vector<int> expected;  // senders in the resulting order
    };
    const Case cases[] = {
        {"front from a", 1, ZORDER_FRONT, {0, 2, 1}},
        {"front from the highest stays last", 2, ZORDER_FRONT, {0, 1, 2}},
        {"back from b", 2, ZORDER_BACK, {2, 0, 1}},
        // Up and down tie with the neighbour; the stable sort keeps the order.
        {"up from a ties with b", 1, ZORDER_UP, {0, 1, 2}},
        {"down from a ties with root", 1, ZORDER_DOWN, {0, 1, 2}},
        {"down from root goes nowhere", 0, ZORDER_DOWN, {0, 1, 2}},
        {"unknown code", 1, 4, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        Screen fresh;
        NamedEntity ea(&log, "a"), eb(&log, "b");
        fresh.addChild(&ea);
        fresh.addChild(&eb);
        ScreenEntity* entities[] = {fresh.getRootEntity(), &ea, &eb};
        requestZOrder(*entities[c.sender], c.code);
        std::vector<ScreenEntity*> expected;
        for (int i : c.expected)
            expected.push_back(entities[i]);
        EXPECT_EQ(fresh.getChildren(), expected) << c.name;
        std::vector<int> numbers;
        for (const ScreenEntity* e : fresh.getChildren())
            numbers.push_back(e->zindex);
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3})) << c.name;
    }
}

TEST_F(ScreenTest, InputEventsAndStrangersAreNotZOrderRequests)
{
    NamedEntity stranger(&log, "s");
    screen->addChild(&a);
    screen->addChild(&b);
    const auto before = order();
    for (int code : {0, 1, 2, 3})
        a.dispatchEvent(new InputEvent(Vector2(0, 0), 0), code);
    requestZOrder(stranger, ZORDER_FRONT);
    EXPECT_EQ(order(), before);

    // Nor from an entity that has left the screen.
    screen->removeChild(&a);
    requestZOrder(a, ZORDER_FRONT);
    EXPECT_EQ(order(), (std::vector<ScreenEntity*>{screen->getRootEntity(), &b}));
}

TEST_F(ScreenTest, RemoveChildUnlinksEveryOccurrence)
{
    screen->addChild(&a);
    screen->addChild(&a);
    EXPECT_EQ(screen->removeChild(&a), &a);
    EXPECT_EQ(order(), std::vector<ScreenEntity*>{screen->getRootEntity()});
    placeBox(a, 50, 50);
    rig.sendMouse(INPUT_MOUSE_DOWN, 50, 50);
    EXPECT_TRUE(log.empty()) << "no input after removeChild";
    screen->Render();
    EXPECT_TRUE(log.empty()) << "not drawn after removeChild";
    EXPECT_EQ(screen->removeChild(nullptr), nullptr);
}

// Two boxes overlapping at (50, 50); a is below b.
TEST_F(ScreenTest, MouseRoutingTable)
{
    placeBox(a, 50, 50);
    placeBox(b, 60, 50);
    screen->addChild(&a);
    screen->addChild(&b);
    struct Case {
        const char* name;
        int code;
        Vector2 point;
        bool bProcesses, bBlocks;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"down, topmost blocks", INPUT_MOUSE_DOWN, Vector2(50, 50), true, true, {"b.down -10,0"}},
        {"down, topmost does not block",
         INPUT_MOUSE_DOWN,
         Vector2(50, 50),
         true,
         false,
         {"b.down -10,0", "a.down 0,0"}},
        {"down, blocking without processing",
         INPUT_MOUSE_DOWN,
         Vector2(50, 50),
         false,
         true,
         {"a.down 0,0"}},
        {"down on a alone", INPUT_MOUSE_DOWN, Vector2(5, 50), true, true, {"a.down -45,0"}},
        {"up, topmost blocks", INPUT_MOUSE_UP, Vector2(50, 50), true, true, {"b.up -10,0"}},
        {"move reaches all",
         INPUT_MOUSE_MOVE,
         Vector2(50, 50),
         true,
         true,
         {"b.move 50,50", "a.move 50,50"}},
        {"wheel up reaches all",
         INPUT_WHEEL_UP,
         Vector2(50, 50),
         true,
         true,
         {"b.wheelup 50,50", "a.wheelup 50,50"}},
        {"wheel down reaches all",
         INPUT_WHEEL_DOWN,
         Vector2(50, 50),
         true,
         true,
         {"b.wheeldown 50,50", "a.wheeldown 50,50"}},
        {"other codes do nothing", INPUT_MOUSE_OVER, Vector2(50, 50), true, true, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        b.processInputEvents = c.bProcesses;
        b.blockMouseInput = c.bBlocks;
        auto* event = new InputEvent(c.point, 10000);
        event->setEventCode(c.code);
        screen->handleInputEvent(event);
        delete event;
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

TEST_F(ScreenTest, KeysReachEveryEntityTopmostFirst)
{
    screen->addChild(&a);
    screen->addChild(&b);
    rig.sendKey(INPUT_KEY_DOWN, 40, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"b.keydown 40", "a.keydown 40"}));
}

TEST_F(ScreenTest, OffsetIsTakenOffInputButNotOffGetEntityAt)
{
    placeBox(a, 50, 50);
    screen->addChild(&a);
    screen->setScreenOffset(100, 0);
    rig.sendMouse(INPUT_MOUSE_MOVE, 150, 50);
    EXPECT_EQ(log, std::vector<std::string>{"a.move 50,50"});
    EXPECT_EQ(screen->getEntityAt(150, 50), nullptr);
    EXPECT_EQ(screen->getEntityAt(50, 50), &a);
}

TEST_F(ScreenTest, GetEntityAtFindsTheTopmostIgnoringFlags)
{
    placeBox(a, 50, 50);
    placeBox(b, 60, 50);
    screen->addChild(&a);
    screen->addChild(&b);
    b.enabled = false;
    b.processInputEvents = false;
    EXPECT_EQ(screen->getEntityAt(55, 50), &b);
    EXPECT_EQ(screen->getEntityAt(5, 50), &a);
    EXPECT_EQ(screen->getEntityAt(500, 500), nullptr);
}

// On a screen of normalised coordinates the entities stand in its units, and
// its hit tests take them: a point in window pixels must first be scaled by
// the screen's height over the window's, 1 over 480 here, on both axes.
TEST_F(ScreenTest, NormalisedScreenIsHitTestedInItsOwnUnits)
{
    placeAInTheMiddleOfAUnitScreen();
    EXPECT_EQ(screen->getEntityAt(0.5, 0.5), &a);
    EXPECT_EQ(screen->getEntityAt(240, 240), nullptr) << "the same place in window pixels";
    const Number unitsPerPixel = 1.0 / 480;
    EXPECT_EQ(screen->getEntityAt(240 * unitsPerPixel, 260 * unitsPerPixel), &a);
    EXPECT_FALSE(a.hitTest(240, 240));
}

// Where on the window its origin was last drawn, in pixels from the top-left
// corner, read from the renderer's projection and modelview.
class DrawnPlaceEntity : public ScreenEntity {
public:
    void Render() override
    {
        Renderer* target = getRenderer();
        const Vector3 clip =
            (target->getModelviewMatrix() * target->getProjectionMatrix()) * Vector3(0, 0, 0);
        drawnAt =
            Vector2((clip.x + 1) * 0.5 * target->getXRes(), (1 - clip.y) * 0.5 * target->getYRes());
    }
    Vector2 drawnAt = Vector2(-1, -1);
};

// A dragged entity stays under the mouse: the screen hands its entities the
// point in the units it is drawn in, and takes its offset off in them, as
// drawing puts it on. A height of 0 is drawn in pixels.
TEST_F(ScreenTest, DraggedEntityFollowsTheMouseInTheScreensUnits)
{
    rig.renderer.Resize(1024, 768);
    const Vector2 middle(512, 384);
    struct Case {
        const char* name;
        bool normalised;
        Number height;
        Vector2 offset;
        Vector2 position;  // where the drag puts the entity
    };
    const Case cases[] = {
        {"pixels", false, 1, Vector2(0, 0), Vector2(512, 384)},
        {"pixels with an offset", false, 1, Vector2(100, 50), Vector2(412, 334)},
        {"10 units high", true, 10, Vector2(0, 0), Vector2(20.0 / 3, 5)},
        {"10 units high with an offset", true, 10, Vector2(1, 2), Vector2(20.0 / 3 - 1, 3)},
        {"no height", true, 0, Vector2(0, 0), Vector2(512, 384)},
    };
    for (const Case& c : cases) {
        DrawnPlaceEntity dragged;
        Screen fresh;
        fresh.setNormalizedCoordinates(c.normalised, c.height);
        fresh.setScreenOffset(c.offset.x, c.offset.y);
        dragged.setPositionMode(ScreenEntity::POSITION_MIDDLE);
        fresh.addChild(&dragged);
        dragged.startDrag(0, 0);
        rig.sendMouse(INPUT_MOUSE_MOVE, middle.x, middle.y);
        EXPECT_NEAR(dragged.getPosition2D().x, c.position.x, 1e-9) << c.name;
        EXPECT_NEAR(dragged.getPosition2D().y, c.position.y, 1e-9) << c.name;
        rig.manager()->Update();
        EXPECT_NEAR(dragged.drawnAt.x, middle.x, 1e-6) << c.name << ": drawn under the mouse";
        EXPECT_NEAR(dragged.drawnAt.y, middle.y, 1e-6) << c.name << ": drawn under the mouse";
        rig.renderer.setPerspectiveMode();
    }
}

// An entity's own handling on a screen 1 unit high in 640 x 480: the point
// (264, 216) in window pixels is (0.55, 0.45) in units, inside the box
// 0.4..0.6 about (0.5, 0.5), and 0.05 right of its centre and 0.05 up.
TEST_F(ScreenTest, NormalisedScreenHandsItsEntitiesItsOwnUnits)
{
    placeAInTheMiddleOfAUnitScreen();
    a.processInputEvents = true;
    struct Case {
        const char* name;
        int code;
        Vector2 point;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"down inside", INPUT_MOUSE_DOWN, Vector2(264, 216), {"a.down 0.05,-0.05"}},
        {"down outside", INPUT_MOUSE_DOWN, Vector2(100, 100), {}},
        {"up inside", INPUT_MOUSE_UP, Vector2(264, 216), {"a.up 0.05,-0.05"}},
        {"move", INPUT_MOUSE_MOVE, Vector2(264, 216), {"a.move 0.55,0.45"}},
        {"wheel inside", INPUT_WHEEL_UP, Vector2(264, 216), {"a.wheelup 0.55,0.45"}},
        {"wheel outside", INPUT_WHEEL_DOWN, Vector2(100, 100), {}},
    };
    for (const Case& c : cases) {
        log.clear();
        rig.sendMouse(c.code, c.point.x, c.point.y);
        EXPECT_EQ(log, c.expected) << c.name;
    }
    EXPECT_TRUE(a.isMouseOver()) << "the last move was inside the box";
}

TEST_F(ScreenTest, DisabledScreenStillGetsInput)
{
    placeBox(a, 50, 50);
    screen->addChild(&a);
    screen->enabled = false;
    rig.sendMouse(INPUT_MOUSE_DOWN, 50, 50);
    rig.manager()->Update();
    EXPECT_EQ(log, std::vector<std::string>{"a.down 0,0"}) << "no update and no drawing";
}

TEST_F(ScreenTest, RenderAppliesOffsetRootMatrixThenEntitiesInOrder)
{
    screen->addChild(&a);
    screen->addChild(&b);
    screen->getRootEntity()->setPosition(7, 8);
    screen->getRootEntity()->rebuildTransformMatrix();
    screen->setScreenOffset(3, 4);
    screen->Render();
    EXPECT_EQ(rig.renderer.calls[0], "loadIdentity()");
    EXPECT_EQ(rig.renderer.calls[1], "translate2D(3, 4)");
    EXPECT_EQ(rig.renderer.calls[2].rfind("multModelviewMatrix(", 0), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a.render", "b.update", "b.render"}));
    // The root's own matrix comes again when the root is drawn: the entities
    // after it are drawn under it once, itself twice.
    const Matrix4 model = rig.renderer.getModelviewMatrix();
    EXPECT_DOUBLE_EQ(model.getPosition().x, 3 + 7);
}

// After whatever came before, adding c gives it one more than the highest
// zindex listed and sorts and renumbers the whole list at once, so the order
// and the numbers are right as addChild returns.
TEST_F(ScreenTest, AddingSortsInWhatChangedSinceTheLastSort)
{
    struct Entities {
        Screen& screen;
        ScreenEntity& a;
        ScreenEntity& b;
    };
    struct Case {
        const char* name;
        void (*before)(Entities&);
        std::vector<int> expected;  // 0 root, 1 a, 2 b, 3 c, in the resulting order
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {"nothing", [](Entities&) {}, {0, 1, 2, 3}, {1, 2, 3, 4}},
        {"a written above all", [](Entities& e) { e.a.setZIndex(10); }, {0, 2, 1, 3}, {1, 2, 3, 4}},
        {"b written below all", [](Entities& e) { e.b.setZIndex(0); }, {2, 0, 1, 3}, {1, 2, 3, 4}},
        {"b written equal to a", [](Entities& e) { e.b.setZIndex(2); }, {0, 1, 2, 3}, {1, 2, 3, 4}},
        {"a removed leaves a gap",
         [](Entities& e) { e.screen.removeChild(&e.a); },
         {0, 2, 3},
         {1, 2, 3}},
        {"b removed from the end",
         [](Entities& e) { e.screen.removeChild(&e.b); },
         {0, 1, 3},
         {1, 2, 3}},
        {"a sent to the back",
         [](Entities& e) { requestZOrder(e.a, ZORDER_BACK); },
         {1, 0, 2, 3},
         {1, 2, 3, 4}},
        // The earlier place keeps the number of the later one.
        {"b added twice",
         [](Entities& e) { e.screen.addChild(&e.b); },
         {0, 1, 2, 2, 3},
         {1, 2, 4, 4, 5}},
        {"a added twice",
         [](Entities& e) { e.screen.addChild(&e.a); },
         {0, 2, 1, 1, 3},
         {1, 2, 4, 4, 5}},
        // Another screen listing b gives it the number of its own place, 2.
        {"b renumbered by another screen",
         [](Entities& e) {
             Screen other;
             other.addChild(&e.b);
             other.removeChild(&e.b);
         },
         {0, 1, 2, 3},
         {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        Screen fresh;
        NamedEntity ea(&log, "a"), eb(&log, "b"), ec(&log, "c");
        fresh.addChild(&ea);
        fresh.addChild(&eb);
        Entities entities{fresh, ea, eb};
        c.before(entities);
        EXPECT_EQ(fresh.addChild(&ec), &ec) << c.name;
        const ScreenEntity* named[] = {fresh.getRootEntity(), &ea, &eb, &ec};
        std::vector<const ScreenEntity*> expected;
        for (int i : c.expected)
            expected.push_back(named[i]);
        const std::vector<ScreenEntity*>& listed = fresh.getChildren();
        EXPECT_EQ(std::vector<const ScreenEntity*>(listed.begin(), listed.end()), expected)
            << c.name;
        std::vector<int> numbers;
        for (const ScreenEntity* e : listed)
            numbers.push_back(e->zindex);
        EXPECT_EQ(numbers, c.numbers) << c.name;
    }
}

// Adds the entity and checks the result against adding by the book: append,
// one above the highest number listed (at least 1), a full sort and
// renumbering. Numbers are kept per entity: one listed twice has one number.
void expectAddedByTheBook(Screen& screen, ScreenEntity& entity)
{
    std::vector<ScreenEntity*> list = screen.getChildren();
    list.push_back(&entity);
    std::map<const ScreenEntity*, int> numbers;
    int highest = 1;
    for (const ScreenEntity* listed : list)
        highest = std::max(highest, numbers[listed] = listed->zindex);
    numbers[&entity] = highest + 1;
    std::stable_sort(list.begin(), list.end(),
                     [&numbers](const auto* x, const auto* y) { return numbers[x] < numbers[y]; });
    for (size_t i = 0; i < list.size(); ++i)
        numbers[list[i]] = static_cast<int>(i) + 1;

    screen.addChild(&entity);
    ASSERT_EQ(screen.getChildren(), list);
    for (const ScreenEntity* listed : list)
        ASSERT_EQ(listed->zindex, numbers[listed]);
}

// Every add, after any mix of writes, removals, repeated adds, z-order
// requests and another screen's numbering, leaves what a full sort would.
TEST_F(ScreenTest, AddingAlwaysMatchesAFullSort)
{
    Screen other;
    std::vector<std::unique_ptr<ScreenEntity>> pool;
    for (int i = 0; i < 40; ++i)
        pool.push_back(std::make_unique<ScreenEntity>());
    Screen* screens[] = {screen.get(), &other};
    std::mt19937 random(2024);
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        Screen& target = *screens[random() % 2];
        ScreenEntity& entity = *pool[random() % pool.size()];
        const bool listed = std::ranges::count(target.getChildren(), &entity) != 0;
        switch (random() % 10) {
        case 0:
            entity.setZIndex(static_cast<int>(random() % 15) - 2);
            break;
        case 1:
            requestZOrder(entity, static_cast<int>(random() % 4));
            break;
        case 2:  // listed or not
            expectAddedByTheBook(target, entity);
            break;
        default:
            if (listed)
                target.removeChild(&entity);
            else
                expectAddedByTheBook(target, entity);
        }
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST_F(ScreenTest, ManyChildrenKeepTheOrderTheyWereAddedIn)
{
    std::vector<std::unique_ptr<NamedEntity>> entities;
    for (int i = 0; i < 500; ++i) {
        entities.push_back(std::make_unique<NamedEntity>(&log, std::to_string(i)));
        screen->addChild(entities.back().get());
    }
    screen->Render();
    ASSERT_EQ(screen->getChildren().size(), 501u);
    for (size_t i = 0; i < entities.size(); ++i) {
        EXPECT_EQ(screen->getChildren()[i + 1], entities[i].get());
        EXPECT_EQ(entities[i]->zindex, static_cast<int>(i) + 2);
    }
    EXPECT_EQ(screen->getHighestZIndex(), 501);
}

TEST_F(ScreenTest, FocusHandOverWhileDrawing)
{
    NamedEntity c(&log, "c");
    screen->addChild(&a);
    screen->addChild(&c);
    a.setFocusable(true);
    c.setFocusable(true);
    a.hasFocus = true;
    screen->Render();
    c.hasFocus = true;
    log.clear();
    screen->Render();
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a.render", "a.lose", "c.gain", "c.update",
                                             "c.render"}));
    EXPECT_FALSE(a.hasFocus);
    screen->removeChild(&c);
}

TEST_F(ScreenTest, UnfocusableEntitiesNeverTakeTheScreenFocus)
{
    screen->addChild(&a);
    a.hasFocus = true;
    screen->Render();
    EXPECT_EQ(std::count(log.begin(), log.end(), "a.gain"), 0);
}

TEST_F(ScreenTest, RootMovesDrawingButNotHitBoxes)
{
    placeBox(a, 50, 50);
    screen->addChild(&a);
    screen->getRootEntity()->setPosition(200, 0);
    screen->getRootEntity()->rebuildTransformMatrix();
    rig.sendMouse(INPUT_MOUSE_DOWN, 50, 50);
    EXPECT_EQ(log, std::vector<std::string>{"a.down 0,0"});
}

// Lifetime ------------------------------------------------------------------

TEST_F(ScreenTest, DestroyedScreenStopsListeningToSurvivors)
{
    const size_t ownRegistrations = a.getRegistrationCount();
    screen->addChild(&a);
    ASSERT_GT(a.getRegistrationCount(), ownRegistrations);
    screen.reset();
    EXPECT_TRUE(rig.manager()->getScreens().empty());
    EXPECT_EQ(a.getRegistrationCount(), ownRegistrations)
        << "nothing left to reach the dead screen";
    requestZOrder(a, ZORDER_FRONT);
    a.dispatchEvent(new InputEvent(Vector2(0, 0), 0), INPUT_MOUSE_DOWN);
    Screen next;
    next.addChild(&a);
    EXPECT_EQ(next.getChildren().back(), &a);
}

TEST_F(ScreenTest, OwningScreenDeletesEachEntityOnce)
{
    int ownedDeletions = 0;
    int releasedDeletions = 0;
    auto* owned = new CountedEntity(&log, "owned", &ownedDeletions);
    auto* released = new CountedEntity(&log, "released", &releasedDeletions);
    screen->ownsChildren = true;
    screen->addChild(owned);
    screen->addChild(owned);
    screen->addChild(released);
    screen->removeChild(released);  // not the screen's any more
    screen.reset();
    EXPECT_TRUE(rig.manager()->getScreens().empty());
    EXPECT_EQ(ownedDeletions, 1) << "listed twice, deleted once";
    EXPECT_EQ(releasedDeletions, 0);
    delete released;
}

TEST_F(ScreenTest, DeletedEntityLeavesTheScreen)
{
    auto* doomed = new NamedEntity(&log, "doomed");
    screen->addChild(doomed);
    screen->addChild(&a);
    delete doomed;
    EXPECT_EQ(order(), (std::vector<ScreenEntity*>{screen->getRootEntity(), &a}));
    delete screen->getRootEntity();
    EXPECT_EQ(screen->getRootEntity(), nullptr);
    screen->Render();  // without a root there is no root matrix
    EXPECT_EQ(rig.renderer.countOf("multModelviewMatrix"), 1u) << "only a's own";
}

TEST_F(ScreenTest, ForgottenEntitiesLeaveTheListTogether)
{
    auto* twice = new NamedEntity(&log, "twice");
    auto* once = new NamedEntity(&log, "once");
    Screen other;
    screen->addChild(twice);
    screen->addChild(&a);
    screen->addChild(once);
    screen->addChild(twice);
    screen->addChild(&b);
    other.addChild(twice);
    ScreenEntity* root = screen->getRootEntity();

    screen->forgetEntities({twice, once, root});
    EXPECT_EQ(order(), (std::vector<ScreenEntity*>{&a, &b}));
    EXPECT_EQ(screen->getRootEntity(), nullptr);
    delete once;
    delete twice;
    delete root;
    EXPECT_EQ(other.getChildren(), (std::vector<ScreenEntity*>{other.getRootEntity()}))
        << "a screen not told still forgets the entity as it dies";
    screen->Render();
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a.render", "b.update", "b.render"}));
}

// An entity gone from before the end leaves a gap in the numbers, which the
// next entity added closes.
TEST_F(ScreenTest, EntitiesGoneBeforeTheEndAreRenumberedAtTheNextAdd)
{
    struct Case {
        const char* name;
        void (*leave)(Screen&, NamedEntity*);
    };
    const Case cases[] = {
        {"deleted", [](Screen&, NamedEntity* e) { delete e; }},
        {"forgotten, then deleted",
         [](Screen& s, NamedEntity* e) {
             s.forgetEntities({e});
             delete e;
         }},
    };
    for (const Case& c : cases) {
        Screen fresh;
        NamedEntity ea(&log, "a"), eb(&log, "b");
        auto* gone = new NamedEntity(&log, "gone");
        fresh.addChild(gone);
        fresh.addChild(&ea);
        c.leave(fresh, gone);
        fresh.addChild(&eb);
        const std::vector<ScreenEntity*> expected{fresh.getRootEntity(), &ea, &eb};
        EXPECT_EQ(fresh.getChildren(), expected) << c.name;
        EXPECT_EQ(ea.zindex, 2) << c.name;
        EXPECT_EQ(eb.zindex, 3) << c.name;
    }
}

TEST_F(ScreenTest, ListenerDeletesItsEntityDuringTheInputPass)
{
    auto* doomed = new NamedEntity(&log, "doomed");
    placeBox(a, 50, 50);
    placeBox(*doomed, 50, 50);
    screen->addChild(&a);
    screen->addChild(doomed);
    InputRecorder recorder;
    recorder.listen(doomed, {INPUT_MOUSE_DOWN});
    recorder.onEvent = [&](InputEvent*) { delete doomed; };
    rig.sendMouse(INPUT_MOUSE_DOWN, 50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"doomed.down 0,0", "a.down 0,0"}));
    EXPECT_EQ(order().size(), 2u);
}

TEST_F(ScreenTest, ListenerDeletesTheScreenDuringTheInputPass)
{
    placeBox(a, 50, 50);
    placeBox(b, 50, 50);
    screen->addChild(&a);
    screen->addChild(&b);
    InputRecorder recorder;
    recorder.listen(&b, {INPUT_MOUSE_DOWN});
    recorder.onEvent = [&](InputEvent*) { screen.reset(); };
    rig.sendMouse(INPUT_MOUSE_DOWN, 50, 50);
    EXPECT_EQ(log, std::vector<std::string>{"b.down 0,0"}) << "the dead screen routes no further";
    EXPECT_TRUE(rig.manager()->getScreens().empty());
}

// Deletes the screen that draws it from its Update.
class ScreenKiller : public ScreenEntity {
public:
    explicit ScreenKiller(std::unique_ptr<Screen>* newScreen) : screen(newScreen) {}
    void Update() override { screen->reset(); }
    std::unique_ptr<Screen>* screen;
};

TEST_F(ScreenTest, EntityDeletesTheScreenDuringRender)
{
    ScreenKiller killer(&screen);
    screen->addChild(&killer);
    screen->addChild(&a);
    rig.manager()->Update();
    EXPECT_EQ(screen, nullptr);
    EXPECT_TRUE(log.empty()) << "nothing after the screen died";
}

// Masks --------------------------------------------------------------------

namespace {

// Runs a hook as it updates.
class HookedEntity : public NamedEntity {
public:
    using NamedEntity::NamedEntity;
    void Update() override
    {
        NamedEntity::Update();
        if (onUpdate)
            onUpdate();
    }
    std::function<void()> onUpdate;
};

std::vector<std::string> rendersIn(const std::vector<std::string>& log)
{
    std::vector<std::string> renders;
    std::copy_if(log.begin(), log.end(), std::back_inserter(renders),
                 [](const std::string& entry) { return entry.ends_with(".render"); });
    return renders;
}

}  // namespace

// The rows of a list, each masked by the list's one mask, listed before it as
// the README's clipping lists them: the mask is drawn once a frame, the depth
// cleared before it and once more as the screen's loop ends, which leaves the
// depth function as it was.
TEST_F(ScreenTest, RowsUnderOneMaskDrawItOnceAFrame)
{
    NamedEntity mask(&log, "mask");
    NamedEntity c(&log, "c");
    for (ScreenEntity* row : {&a, &b, &c}) {
        screen->addChild(row);
        row->setMask(&mask);
    }
    screen->addChild(&mask);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        log.clear();
        rig.renderer.clearCalls();
        screen->Render();
        EXPECT_EQ(rendersIn(log),
                  (std::vector<std::string>{"mask.render", "a.render", "b.render", "c.render"}));
        EXPECT_EQ(rig.renderer.countOf("clearBuffer"), 2u);
        EXPECT_EQ(rig.renderer.calls.back(), "setDepthFunction(1)");
    }
}

// A mask listed between its rows, as its author may list it, and moved by its
// own update there: the rows after it are clipped where it now stands.
TEST_F(ScreenTest, AMaskMovedBetweenItsRowsIsDrawnAgainForTheRowsAfter)
{
    HookedEntity mask(&log, "mask");
    a.setMask(&mask);
    b.setMask(&mask);
    mask.onUpdate = [&mask] { mask.setPositionX(mask.getPosition().x + 1); };
    screen->addChild(&a);
    screen->addChild(&mask);
    screen->addChild(&b);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        log.clear();
        screen->Render();
        EXPECT_EQ(rendersIn(log),
                  (std::vector<std::string>{"mask.render", "a.render", "mask.render", "b.render"}));
    }
}

// An update between two rows deletes their mask and masks the second row by
// a new one, which may take the old one's place in memory: the new mask is
// drawn for it all the same.
TEST_F(ScreenTest, AMaskReplacedBetweenItsRowsIsDrawnAnew)
{
    auto oldMask = std::make_unique<NamedEntity>(&log, "old");
    std::unique_ptr<NamedEntity> newMask;
    HookedEntity second(&log, "second");
    oldMask->setRenderer(&rig.renderer);
    a.setMask(oldMask.get());
    second.setMask(oldMask.get());
    second.onUpdate = [&] {
        oldMask.reset();
        newMask = std::make_unique<NamedEntity>(&log, "new");
        newMask->setRenderer(&rig.renderer);
        second.setMask(newMask.get());
    };
    screen->addChild(&a);
    screen->addChild(&second);
    screen->Render();
    EXPECT_EQ(rendersIn(log),
              (std::vector<std::string>{"old.render", "a.render", "new.render", "second.render"}));
}

// Filter -------------------------------------------------------------------

class ScreenFilterTest : public ScreenTest {
protected:
    // A registered material of `passes` fixed-function passes; every pass
    // but the last draws into one 32 x 16 target.
    Material* registerMaterial(const char* name, int passes)
    {
        auto* material = new Material(name);
        material->setResourceName(name);
        for (int i = 0; i < passes; ++i) {
            auto* shader = new FixedShader();
            auto* own = shader->createBinding();
            if (i + 1 < passes) {
                auto* out = new RenderTargetBinding();
                out->id = "target";
                out->mode = TARGET_MODE_OUT;
                out->texture = &target;
                own->addRenderTargetBinding(out);
            }
            material->addShader(shader, own, true);
        }
        rig.services.getResourceManager()->addResource(material);
        return material;
    }
    // Every material the tests turn on.
    void registerMaterials()
    {
        testing::internal::CaptureStdout();
        registerMaterial("glow", 1);
        registerMaterial("blur", 2);
        testing::internal::GetCapturedStdout();
    }
    FakeTexture target{32, 16, nullptr, true, false, PIXEL_RGBA};
};

TEST_F(ScreenFilterTest, UnknownMaterialLeavesNoFilter)
{
    screen->setScreenShader("nothing");
    EXPECT_FALSE(screen->hasFilterShader());
    EXPECT_EQ(rig.renderer.countOf("createRenderTextures"), 0u);
}

TEST_F(ScreenFilterTest, TwoPassFilterDrawsIntoTargetThenWindow)
{
    testing::internal::CaptureStdout();
    Material* material = registerMaterial("blur", 2);
    testing::internal::GetCapturedStdout();
    screen->addChild(&a);
    screen->setScreenShader("blur");
    ASSERT_TRUE(screen->hasFilterShader());
    EXPECT_EQ(screen->getScreenShaderMaterial(), material);
    EXPECT_EQ(rig.renderer.callsNamed("createRenderTextures"),
              std::vector<std::string>{"createRenderTextures(true, false, 640, 480, false)"});

    rig.renderer.clearCalls();
    rig.manager()->Update();
    const auto& calls = rig.renderer.calls;
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a.render"}));
    ASSERT_GE(rig.renderer.indexOf("bindFrameBufferTexture"), 0);
    EXPECT_GT(rig.renderer.indexOf("unbindFramebuffers"), rig.renderer.indexOf("translate2D"))
        << "the screen is drawn into its render texture";
    const auto quads = rig.renderer.callsNamed("drawScreenQuad");
    EXPECT_EQ(quads,
              (std::vector<std::string>{"drawScreenQuad(32, 16)", "drawScreenQuad(640, 480)"}));
    EXPECT_EQ(rig.renderer.countOf("applyMaterial"), 2u);
    EXPECT_EQ(rig.renderer.countOf("clearShader"), 2u);
    EXPECT_EQ(calls.back(), "setOrthoMode(0, 0)");
}

TEST_F(ScreenFilterTest, ClearThenSetAgainReusesTheTexture)
{
    testing::internal::CaptureStdout();
    registerMaterial("glow", 1);
    testing::internal::GetCapturedStdout();
    screen->setScreenShader("glow");
    screen->clearScreenShader();
    EXPECT_FALSE(screen->hasFilterShader());
    rig.renderer.clearCalls();
    rig.manager()->Update();
    EXPECT_EQ(rig.renderer.countOf("applyMaterial"), 0u) << "drawn plainly";

    screen->setScreenShader("glow");
    EXPECT_EQ(rig.renderer.countOf("createRenderTextures"), 0u);
    rig.renderer.clearCalls();
    rig.manager()->Update();
    const auto applied = rig.renderer.callsNamed("applyMaterial");
    ASSERT_EQ(applied.size(), 1u);

    // A mistyped name changes nothing: the filter keeps drawing the screen.
    Material* glow = screen->getScreenShaderMaterial();
    screen->setScreenShader("missing");
    EXPECT_TRUE(screen->hasFilterShader());
    EXPECT_EQ(screen->getScreenShaderMaterial(), glow);
    rig.renderer.clearCalls();
    rig.manager()->Update();
    EXPECT_EQ(rig.renderer.countOf("applyMaterial"), 1u);
    EXPECT_EQ(rig.renderer.callsNamed("drawScreenQuad"),
              std::vector<std::string>{"drawScreenQuad(640, 480)"});
}

// The screen keeps one binding per pass of the material on now, each made by
// that pass's shader, and draws with them; the first holds the screen's
// picture once.
TEST_F(ScreenFilterTest, TurningAFilterOnAgainReplacesTheBindingsOfTheOneBefore)
{
    registerMaterials();
    struct Case {
        const char* name;
        // A material's name turns it on; null turns the filter off.
        std::vector<const char*> turns;
    };
    const Case cases[] = {
        {"on twice", {"glow", "glow"}},
        {"on, off and on again", {"glow", nullptr, "glow"}},
        {"one pass, then two", {"glow", "blur"}},
        {"two passes, off, then one", {"blur", nullptr, "glow"}},
        {"a name that names nothing keeps the filter on", {"blur", "missing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen subject;
        testing::internal::CaptureStderr();
        for (const char* turn : c.turns) {
            if (turn)
                subject.setScreenShader(turn);
            else
                subject.clearScreenShader();
        }
        testing::internal::GetCapturedStderr();
        Material* material = subject.getScreenShaderMaterial();
        ASSERT_NE(material, nullptr);
        const int passes = material->getNumShaders();
        ASSERT_EQ(subject.getNumLocalShaderOptions(), passes);

        rig.renderer.clearCalls();
        subject.drawFilter();
        std::vector<std::string> expected;
        for (int i = 0; i < passes; ++i) {
            const auto pass = static_cast<unsigned int>(i);
            auto* binding = static_cast<FixedShaderBinding*>(subject.getLocalShaderOptions(pass));
            ASSERT_NE(binding, nullptr);
            EXPECT_EQ(binding->getShader(), material->getShader(pass)) << "pass " << i;
            EXPECT_EQ(binding->getTextures().size(), i == 0 ? 1u : 0u) << "pass " << i;
            expected.push_back("applyMaterial(" + FakeRenderer::text(material) + ", " +
                               FakeRenderer::text(binding) + ", " + std::to_string(i) + ")");
        }
        EXPECT_EQ(rig.renderer.callsNamed("applyMaterial"), expected);
        const auto picture = static_cast<FixedShaderBinding*>(subject.getLocalShaderOptions(0));
        EXPECT_EQ(
            rig.renderer.callsNamed("bindFrameBufferTexture").front(),
            "bindFrameBufferTexture(" + FakeRenderer::text(picture->getTextures().front()) + ")")
            << "pass 0 reads the picture the screen was drawn into";
    }
}

// A script that turns its screen's filter on and off, as a key does, holds
// no more memory after a thousand turns than after the first.
TEST_F(ScreenFilterTest, TurningTheFilterOnAndOffManyTimesLeavesNothingBehind)
{
    registerMaterials();
    testing::internal::CaptureStderr();
    screen->setScreenShader("glow");
    const HeapProbe probe;
    for (int turn = 1; turn <= 1000; ++turn) {
        screen->clearScreenShader();
        screen->setScreenShader(turn % 3 == 0 ? "blur" : "glow");
        if (turn % 3 == 0)
            screen->setScreenShader("glow");
    }
    const long left = probe.blocksLeft();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(left, 0) << "blocks left by the turns";
    EXPECT_EQ(screen->getNumLocalShaderOptions(), 1);
}

}  // namespace
