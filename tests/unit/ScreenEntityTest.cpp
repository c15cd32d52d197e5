// Screen entities without a screen: the position matrix, the hit box, the
// mouse and key entries with their events and hooks, drag, focus, and
// entities deleted from their own handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeCoreRig.h"
#include "FakeRenderer.h"
#include "LoggingScreenEntity.h"
#include "ZarnPolygon.h"
#include "ZarnScreenEntity.h"

using namespace Zarnock;

namespace {

// Writes every hook call, key-up included, into a log shared by a test's entities.
class ProbeEntity : public LoggingScreenEntity {
public:
    // The log pointer is stored by LoggingScreenEntity, so the vector must outlive the entity;
    // tests declare the log before any probe for that reason.
    ProbeEntity(std::vector<std::string>* sharedLog, std::string entityName, bool canFocus = false)
        : LoggingScreenEntity(sharedLog, std::move(entityName))
    {
        // Only entities with focusable set can be picked by focusNextChild; the wrap test builds a
        // plain probe without it to show the skip.
        focusable = canFocus;
    }
    // The logged text is "name.keyup code", and the disabled and key-order tests compare against
    // exactly that form.
    void onKeyUp(ZarnKEY key, wchar16) override { write("keyup " + std::to_string(key)); }
};

// A box centred at (x, y) in middle mode, matrix built.
void placeMiddle(ScreenEntity& entity, Number x, Number y, Number w, Number h)
{
    // Mode goes first because the corner and middle modes place the box differently, and the
    // matrix is rebuilt last so that hitTest, which reads the world matrix, sees the new size and
    // position.
    entity.setPositionMode(ScreenEntity::POSITION_MIDDLE);
    entity.setWidth(w);
    entity.setHeight(h);
    entity.setPosition(x, y);
    entity.rebuildTransformMatrix();
}

// Keeps only the event codes, in arrival order, so a test can compare a whole event sequence with
// one vector.
std::vector<int> codesOf(const InputRecorder& recorder)
{
    std::vector<int> codes;
    for (const auto& record : recorder.records)
        codes.push_back(record.code);
    return codes;
}

// Listening for all nine mouse codes lets a test prove an event was not sent, not just that the
// expected one arrived.
constexpr std::initializer_list<int> kAllMouseCodes = {
    INPUT_MOUSE_DOWN,   INPUT_MOUSE_UP,         INPUT_MOUSE_MOVE, INPUT_MOUSE_OVER, INPUT_MOUSE_OUT,
    INPUT_DOUBLE_CLICK, INPUT_MOUSE_UP_OUTSIDE, INPUT_WHEEL_UP,   INPUT_WHEEL_DOWN};

// Worked numbers for corner mode: a 3 x 5 box at (10, 20) has its half box floored to (1, 2),
// giving (11, 22). At scale 2 the floored half box is doubled to (2, 4), giving (12, 24), so
// flooring comes before scaling. Snapping rounds half up: 2.5 becomes 3 and -2.5 becomes -2. With
// snapping after the corner shift, 0.4 + 1 gives 1 and 0.6 + 1 gives 2.
TEST(ScreenEntityPositionMatrix, TranslationByModeAndSnapping)
{
    struct Case {
        const char* name;
        int mode;
        Number w, h, x, y, scale;
        bool snap;
        Vector3 expected;
    };
    // Mode 7 matches neither named mode, and its case expects zero translation even though the
    // position is (10, 20).
    const Case cases[] = {
        {"corner adds the floored half box", ScreenEntity::POSITION_CORNER, 3, 5, 10, 20, 1, false,
         Vector3(11, 22, 0)},
        {"corner half box is scaled", ScreenEntity::POSITION_CORNER, 3, 5, 10, 20, 2, false,
         Vector3(12, 24, 0)},
        {"middle is the position", ScreenEntity::POSITION_MIDDLE, 3, 5, 10, 20, 1, false,
         Vector3(10, 20, 0)},
        {"unknown mode has no translation", 7, 3, 5, 10, 20, 1, false, Vector3(0, 0, 0)},
        {"snap rounds half up", ScreenEntity::POSITION_MIDDLE, 1, 1, 2.5, -2.5, 1, true,
         Vector3(3, -2, 0)},
        {"snap after the corner shift", ScreenEntity::POSITION_CORNER, 3, 3, 0.4, 0.6, 1, true,
         Vector3(1, 2, 0)},
    };
    for (const Case& c : cases) {
        ScreenEntity entity;
        entity.setPositionMode(c.mode);
        entity.setWidth(c.w);
        entity.setHeight(c.h);
        entity.setPosition(c.x, c.y);
        entity.setScale(c.scale, c.scale);
        entity.snapToPixels = c.snap;
        // Only the translation column of the built matrix is checked; scale and rotation are not
        // compared here.
        const Vector3 t = entity.buildPositionMatrix().getPosition();
        EXPECT_DOUBLE_EQ(t.x, c.expected.x) << c.name;
        EXPECT_DOUBLE_EQ(t.y, c.expected.y) << c.name;
        EXPECT_DOUBLE_EQ(t.z, c.expected.z) << c.name;
    }
}

// An entity made without setPositionMode is in corner mode, and it moves its children back by the
// floored half box: 3 x 5 gives translate2D(-1, -2).
TEST(ScreenEntityPositionMatrix, CornerModeShiftsChildrenToTheTopLeft)
{
    FakeRenderer renderer;
    ScreenEntity corner;
    corner.setWidth(3);
    corner.setHeight(5);
    corner.setRenderer(&renderer);
    // The translation goes through the renderer attached just before, which FakeRenderer records
    // by call text.
    corner.adjustMatrixForChildren();
    EXPECT_EQ(renderer.callsNamed("translate2D"), std::vector<std::string>{"translate2D(-1, -2)"});

    // Clearing the recorded calls makes the count cover only the middle-mode call, which must
    // issue no translate2D at all.
    renderer.clearCalls();
    corner.setPositionMode(ScreenEntity::POSITION_MIDDLE);
    corner.adjustMatrixForChildren();
    EXPECT_EQ(renderer.countOf("translate2D"), 0u);
}

// The square runs from (0, 0) to (10, 10). A point exactly on a vertex counts as outside, while a
// point 0.1 inside the edges counts as inside.
TEST(ScreenEntityHitTest, PointInsidePolygonByWindingAngle)
{
    Polygon square;
    square.addVertex(0, 0, 0);
    square.addVertex(10, 0, 0);
    square.addVertex(10, 10, 0);
    square.addVertex(0, 10, 0);
    struct Case {
        const char* name;
        Vector2 point;
        bool inside;
    };
    const Case cases[] = {
        {"centre", Vector2(5, 5), true},
        {"near an edge inside", Vector2(9.9, 0.1), true},
        {"outside right", Vector2(11, 5), false},
        {"outside far", Vector2(-100, 300), false},
        {"exactly on a corner", Vector2(10, 10), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPointInsidePolygon2D(&square, c.point), c.inside) << c.name;

    // A polygon with no vertices and a null polygon both report no hit instead of failing.
    Polygon empty;
    EXPECT_FALSE(isPointInsidePolygon2D(&empty, Vector2(0, 0)));
    EXPECT_FALSE(isPointInsidePolygon2D(nullptr, Vector2(0, 0)));
}

// A 20 x 10 box centred at (50, 50) covers x 40 to 60 and y 45 to 55, so (59, 54) hits while (61,
// 50) and (50, 56) miss.
TEST(ScreenEntityHitTest, HitBoxFollowsTheWorldMatrix)
{
    ScreenEntity box;
    placeMiddle(box, 50, 50, 20, 10);
    EXPECT_TRUE(box.hitTest(59, 54));
    EXPECT_FALSE(box.hitTest(61, 50)) << "half width is 10";
    EXPECT_FALSE(box.hitTest(50, 56)) << "half height is 5";

    // A turn of 90 swaps the extents to x 45 to 55 and y 40 to 60; rebuilding the matrix is needed
    // before hitTest sees the rotation.
    box.setRotation(90);
    box.rebuildTransformMatrix();
    EXPECT_TRUE(box.hitTest(50, 59)) << "turned a quarter, the box is 10 wide and 20 high";
    EXPECT_FALSE(box.hitTest(59, 50));

    // The parent is centred at (100, 0), so the child's world centre becomes (150, 50) and the old
    // point (50, 59) no longer hits.
    ScreenEntity parent;
    placeMiddle(parent, 100, 0, 1, 1);
    parent.addChild(&box);
    EXPECT_TRUE(box.hitTest(150, 59)) << "the parent's translation counts";
    EXPECT_FALSE(box.hitTest(50, 59));
    // Detaches the box so neither local ends the test still linked to the other.
    parent.removeChild(&box);
}

// The matrix translation uses the floored half box (1, 1), but the hit box keeps the full 1.5, so
// x runs from -0.5 to 2.5: 2.4 hits, 2.6 misses, and y -0.6 lies below -0.5.
TEST(ScreenEntityHitTest, HitBoxKeepsFractionsAndIsCentredInCornerMode)
{
    ScreenEntity corner;  // corner mode at (0, 0), 3 x 3: centre at (1, 1)
    corner.setWidth(3);
    corner.setHeight(3);
    corner.rebuildTransformMatrix();
    EXPECT_TRUE(corner.hitTest(2.4, 2.4));
    EXPECT_FALSE(corner.hitTest(2.6, 1)) << "1 + 1.5 is the edge";
    EXPECT_FALSE(corner.hitTest(0, -0.6));
}

// Every fixture test starts with a 20 x 20 box centred at (50, 50), so a local point is the given
// point minus (50, 50), with all nine mouse codes recorded.
class ScreenEntityInput : public testing::Test {
protected:
    // The recorder is attached in the constructor. The member order, with log before entity before
    // recorder, means both objects exist by then.
    ScreenEntityInput() { recorder.listen(&entity, kAllMouseCodes); }
    void SetUp() override
    {
        placeMiddle(entity, 50, 50, 20, 20);
        entity.processInputEvents = true;
    }
    std::vector<std::string> log;
    ProbeEntity entity{&log, "e"};
    InputRecorder recorder;
};

// A mouse down is taken, returned true and turned into an event only when processing is on, the
// entity is enabled and the point hits. Each of the three other cases sends nothing.
TEST_F(ScreenEntityInput, MouseDownByFlagsAndHit)
{
    struct Case {
        const char* name;
        bool process, enabled;
        Vector2 point;
        bool taken;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"hit", true, true, Vector2(55, 50), true, {INPUT_MOUSE_DOWN}},
        {"miss", true, true, Vector2(80, 50), false, {}},
        {"disabled", true, false, Vector2(55, 50), false, {}},
        {"not processing", false, true, Vector2(55, 50), false, {}},
    };
    for (const Case& c : cases) {
        recorder.records.clear();
        entity.processInputEvents = c.process;
        entity.enabled = c.enabled;
        EXPECT_EQ(entity._onMouseDown(c.point.x, c.point.y, MOUSE_BUTTON_RIGHT, 5000), c.taken)
            << c.name;
        EXPECT_EQ(codesOf(recorder), c.codes) << c.name;
    }
    // The hit case: local point in the entity's space, button and time kept.
    entity.processInputEvents = true;
    entity.enabled = true;
    recorder.records.clear();
    log.clear();
    entity._onMouseDown(55, 47, MOUSE_BUTTON_RIGHT, 9000);
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_DOUBLE_EQ(recorder.records[0].position.x, 5);
    EXPECT_DOUBLE_EQ(recorder.records[0].position.y, -3);
    EXPECT_EQ(recorder.records[0].mouseButton, MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(recorder.records[0].timestamp, 9000);
    EXPECT_EQ(log, std::vector<std::string>{"e.down 5,-3"});
}

// A down counts as a double click when it comes at most 399 ms after the previous down, whether or
// not that one was itself a double click. 10798 - 10399 = 399 qualifies, while 11198 - 10798 = 400
// does not. A timestamp earlier than the last one still qualifies.
TEST_F(ScreenEntityInput, DoubleClickWithin399Milliseconds)
{
    struct Case {
        const char* name;
        int timestamp;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"first", 10000, {INPUT_MOUSE_DOWN}},
        {"399 later", 10399, {INPUT_MOUSE_DOWN, INPUT_DOUBLE_CLICK}},
        {"399 after that", 10798, {INPUT_MOUSE_DOWN, INPUT_DOUBLE_CLICK}},
        {"400 later", 11198, {INPUT_MOUSE_DOWN}},
        {"earlier time", 11000, {INPUT_MOUSE_DOWN, INPUT_DOUBLE_CLICK}},
    };
    for (const Case& c : cases) {
        recorder.records.clear();
        entity._onMouseDown(52, 52, MOUSE_BUTTON_LEFT, c.timestamp);
        EXPECT_EQ(codesOf(recorder), c.codes) << c.name;
    }
    // The double click carries the point the entry received, not the local one.
    EXPECT_DOUBLE_EQ(recorder.records.back().position.x, 52);
}

// 2147483547 is 100 below the largest int. Adding 200 wraps past 2^32 to -2147483549, and the
// wrapped difference of 200 is within the 399 ms window.
TEST_F(ScreenEntityInput, DoubleClickAcrossTheTickWrap)
{
    entity._onMouseDown(52, 52, 0, 2147483547);  // 100 ms before the wrap
    recorder.records.clear();
    entity._onMouseDown(52, 52, 0, -2147483549);  // 200 ms later, wrapped
    EXPECT_EQ(codesOf(recorder), (std::vector<int>{INPUT_MOUSE_DOWN, INPUT_DOUBLE_CLICK}));
}

// Inside, (45, 50) returns true with a MOUSE_UP event. Outside, (90, 60) returns false and sends
// MOUSE_UP_OUTSIDE with the local point (40, 10) and the button kept. Only the inside release runs
// the up hook, with (-5, 0).
TEST_F(ScreenEntityInput, MouseUpInsideAndOutside)
{
    EXPECT_TRUE(entity._onMouseUp(45, 50, MOUSE_BUTTON_LEFT, 1));
    EXPECT_FALSE(entity._onMouseUp(90, 60, MOUSE_BUTTON_MIDDLE, 2));
    ASSERT_EQ(codesOf(recorder), (std::vector<int>{INPUT_MOUSE_UP, INPUT_MOUSE_UP_OUTSIDE}));
    EXPECT_DOUBLE_EQ(recorder.records[1].position.x, 40) << "local coordinates";
    EXPECT_DOUBLE_EQ(recorder.records[1].position.y, 10);
    EXPECT_EQ(recorder.records[1].mouseButton, MOUSE_BUTTON_MIDDLE);
    EXPECT_EQ(log, std::vector<std::string>{"e.up -5,0"}) << "no hook outside";
}

// MOUSE_OVER follows the first MOVE inside, and MOUSE_OUT is sent once on leaving, with no MOVE
// outside. Every recorded move-type event carries button 0.
TEST_F(ScreenEntityInput, MoveInWithinAndOutSendsOverAndOutOnce)
{
    struct Step {
        const char* name;
        Vector2 point;
        std::vector<int> codes;
    };
    const Step steps[] = {
        {"outside", Vector2(0, 0), {}},
        {"into the box", Vector2(50, 50), {INPUT_MOUSE_MOVE, INPUT_MOUSE_OVER}},
        {"within", Vector2(55, 55), {INPUT_MOUSE_MOVE}},
        {"out", Vector2(100, 50), {INPUT_MOUSE_OUT}},
        {"still out", Vector2(101, 50), {}},
    };
    for (const Step& s : steps) {
        recorder.records.clear();
        entity._onMouseMove(s.point.x, s.point.y, 3);
        EXPECT_EQ(codesOf(recorder), s.codes) << s.name;
        for (const auto& record : recorder.records)
            EXPECT_EQ(record.mouseButton, 0) << s.name;
    }
    // Five steps, five log lines: the move hook runs even for points outside the box.
    EXPECT_EQ(log.size(), 5u) << "the move hook runs on every move";
}

// A disabled entity sends no events and forwards no mouse input to its children, even to a child
// covering the point. Its move hook still runs, keys reach it and its children, and dragging still
// moves it.
TEST_F(ScreenEntityInput, DisabledEntityGetsOnlyMoveHookDragAndKeys)
{
    std::vector<std::string> childLog;
    ProbeEntity child(&childLog, "c");
    placeMiddle(child, 0, 0, 1000, 1000);
    child.processInputEvents = true;
    entity.addChild(&child);
    entity.enabled = false;
    // With a zero grab offset, the drag puts the entity's position at the pointer, (60, 70).
    entity.startDrag(0, 0);

    EXPECT_FALSE(entity._onMouseDown(50, 50, 0, 1));
    EXPECT_FALSE(entity._onMouseUp(50, 50, 0, 2));
    entity._onMouseMove(60, 70, 3);
    entity._onMouseWheelUp(50, 50, 4);
    entity._onMouseWheelDown(50, 50, 5);
    entity._onKeyDown(65, u'a');
    entity._onKeyUp(65, u'a');

    EXPECT_TRUE(recorder.records.empty());
    // The move hook logs (60, 70), the pointer as passed; it is not the point relative to the old
    // centre.
    EXPECT_EQ(log, (std::vector<std::string>{"e.move 60,70", "e.keydown 65", "e.keyup 65"}));
    EXPECT_EQ(childLog, (std::vector<std::string>{"c.keydown 65", "c.keyup 65"}));
    EXPECT_DOUBLE_EQ(entity.getPosition2D().x, 60) << "dragging still runs";
    EXPECT_DOUBLE_EQ(entity.getPosition2D().y, 70);
    entity.removeChild(&child);
}

// With processing off, the entity's own down, up and move send nothing and return false, yet its
// wheel up still sends an event. Its children are still visited.
TEST_F(ScreenEntityInput, WithoutProcessingChildrenAndWheelStillWork)
{
    std::vector<std::string> childLog;
    ProbeEntity child(&childLog, "c");
    InputRecorder childRecorder;
    childRecorder.listen(&child, kAllMouseCodes);
    // The child sits at (-50, -50) from a middle-mode parent centred at (50, 50), so its world
    // centre is the origin and its 1000-wide box covers (50, 50).
    placeMiddle(child, -50, -50, 1000, 1000);  // the parent is not corner mode
    child.processInputEvents = true;
    entity.addChild(&child);
    entity.processInputEvents = false;

    EXPECT_FALSE(entity._onMouseDown(50, 50, 0, 1000));
    EXPECT_FALSE(entity._onMouseUp(50, 50, 0, 1001));
    entity._onMouseMove(50, 50, 1002);
    entity._onMouseWheelUp(50, 50, 1003);
    EXPECT_EQ(codesOf(recorder), std::vector<int>{INPUT_WHEEL_UP});
    EXPECT_EQ(codesOf(childRecorder),
              (std::vector<int>{INPUT_MOUSE_DOWN, INPUT_MOUSE_UP, INPUT_MOUSE_MOVE,
                                INPUT_MOUSE_OVER, INPUT_WHEEL_UP}));
    entity.removeChild(&child);
}

// A corner-mode parent adds its half box to the point its children test;
// the hook and the event both get the child's local point of that hit.
TEST(ScreenEntityMouseDown, CornerParentAdjustsTheChildPoint)
{
    ScreenEntity parent;
    parent.setWidth(100);
    parent.setHeight(50);
    // A corner-mode parent of 100 x 50 gets the translation (50, 25) from its half box.
    parent.rebuildTransformMatrix();  // translation (50, 25)
    std::vector<std::string> log;
    ProbeEntity child(&log, "c");
    placeMiddle(child, 10, 10, 4, 4);  // world centre (60, 35), drawn at (10, 10)
    child.processInputEvents = true;
    parent.addChild(&child);
    InputRecorder recorder;
    recorder.listen(&child, {INPUT_MOUSE_DOWN});

    // The point the children test is shifted by the parent's half box: (11, 9) becomes (61, 34),
    // which is (1, -1) from the child's centre (60, 35). The parent returns false because it does
    // not process input itself.
    EXPECT_FALSE(parent._onMouseDown(11, 9, 0, 1000)) << "the children's results are not used";
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(log, std::vector<std::string>{"c.down 1,-1"});
    EXPECT_DOUBLE_EQ(recorder.records[0].position.x, 1);
    EXPECT_DOUBLE_EQ(recorder.records[0].position.y, -1);

    // Mouse up shifts the point itself, once.
    recorder.listen(&child, {INPUT_MOUSE_UP});
    // For mouse up, the shift is applied once: (10, 10) plus (50, 25) lands on the child's centre,
    // local (0, 0).
    parent._onMouseUp(10, 10, 0, 2000);
    EXPECT_EQ(log.back(), "c.up 0,0");
    // Detaches the child before the locals go out of scope.
    parent.removeChild(&child);
}

TEST(ScreenEntityMouseDown, BlockingChildHidesTheOnesBehind)
{
    std::vector<std::string> log;
    ScreenEntity parent;
    // Middle mode keeps the parent from adding a half-box shift, so the children's points equal
    // the given ones.
    parent.setPositionMode(ScreenEntity::POSITION_MIDDLE);
    ProbeEntity back(&log, "back");
    ProbeEntity front(&log, "front");
    for (ProbeEntity* e : {&back, &front}) {
        placeMiddle(*e, 0, 0, 10, 10);
        e->processInputEvents = true;
        parent.addChild(e);
    }
    // Both children cover the point, and front, added last, blocks it: down and wheel reach only
    // front, and back gets nothing.
    front.blockMouseInput = true;

    parent._onMouseDown(1, 1, 0, 1000);
    parent._onMouseWheelUp(1, 1, 1001);
    EXPECT_EQ(log, (std::vector<std::string>{"front.down 1,1", "front.wheelup 1,1"}));

    log.clear();
    // Moves ignore blocking and reach each child in the order they were added.
    parent._onMouseMove(2, 2, 1002);
    EXPECT_EQ(log, (std::vector<std::string>{"back.move 2,2", "front.move 2,2"}))
        << "moves reach every child, first to last";

    log.clear();
    // Once disabled, front neither takes the down nor stops it from reaching back.
    front.enabled = false;
    parent._onMouseDown(1, 1, 0, 5000);
    EXPECT_EQ(log, std::vector<std::string>{"back.down 1,1"}) << "a disabled child blocks nothing";
    parent.removeChild(&back);
    parent.removeChild(&front);
}

// The mask is only 10 x 10 inside a 100 x 100 entity. A point outside the mask gets neither the
// down nor the wheel, even though it hits the entity.
TEST(ScreenEntityMouseDown, MaskMissStopsEverything)
{
    std::vector<std::string> log;
    ProbeEntity entity(&log, "e");
    placeMiddle(entity, 0, 0, 100, 100);
    entity.processInputEvents = true;
    ScreenEntity mask;
    placeMiddle(mask, 0, 0, 10, 10);
    entity.setMask(&mask);

    EXPECT_FALSE(entity._onMouseDown(20, 20, 0, 1000));
    entity._onMouseWheelDown(20, 20, 1001);
    EXPECT_TRUE(log.empty());
    // (2, 2) lies inside both the mask and the entity, so the down is taken and both hooks run.
    EXPECT_TRUE(entity._onMouseDown(2, 2, 0, 2000));
    entity._onMouseWheelDown(2, 2, 2001);
    EXPECT_EQ(log, (std::vector<std::string>{"e.down 2,2", "e.wheeldown 2,2"}));
    // Releases the mask before both locals are destroyed.
    entity.clearMask();
}

// Keys go to the entity before its children, depth first, with children in the order they were
// added. No flag is set here, and the keys still arrive.
TEST(ScreenEntityKeys, DepthFirstInListOrder)
{
    std::vector<std::string> log;
    ProbeEntity root(&log, "root"), a(&log, "a"), a1(&log, "a1"), b(&log, "b");
    root.addChild(&a);
    a.addChild(&a1);
    root.addChild(&b);
    root._onKeyDown(13, u'\r');
    EXPECT_EQ(log, (std::vector<std::string>{"root.keydown 13", "a.keydown 13", "a1.keydown 13",
                                             "b.keydown 13"}));
}

TEST(ScreenEntityDrag, LimitsClampTheDraggedPosition)
{
    ScreenEntity entity;
    entity.startDrag(0, 0);
    Rectangle limits;
    // The limits clamp x into 0 to 100 and y into 0 to 50: (-20, 10) gives (0, 10), (150, 80)
    // gives (100, 50), and (40, -5) gives (40, 0).
    limits.setRect(0, 0, 100, 50);
    entity.setDragLimits(limits);
    struct Case {
        Vector2 pointer, expected;
    };
    const Case cases[] = {{Vector2(-20, 10), Vector2(0, 10)},
                          {Vector2(150, 80), Vector2(100, 50)},
                          {Vector2(40, -5), Vector2(40, 0)}};
    for (const Case& c : cases) {
        entity._onMouseMove(c.pointer.x, c.pointer.y, 0);
        EXPECT_DOUBLE_EQ(entity.getPosition2D().x, c.expected.x);
        EXPECT_DOUBLE_EQ(entity.getPosition2D().y, c.expected.y);
    }
    // Without limits, the y of 300 passes through unclamped.
    entity.clearDragLimits();
    entity._onMouseMove(-20, 300, 0);
    EXPECT_DOUBLE_EQ(entity.getPosition2D().y, 300);

    // The position follows the pointer minus the grab offset: (10, 10) minus (5, 7) gives (5, 3).
    entity.startDrag(5, 7);  // the grab offset stays between pointer and position
    entity._onMouseMove(10, 10, 0);
    EXPECT_DOUBLE_EQ(entity.getPosition2D().x, 5);
    EXPECT_DOUBLE_EQ(entity.getPosition2D().y, 3);
    // After stopDrag, moves leave the position where it was.
    entity.stopDrag();
    entity._onMouseMove(90, 90, 0);
    EXPECT_DOUBLE_EQ(entity.getPosition2D().x, 5);
}

// The children here were never added, which shows focusChild does not need them. Switching runs
// the old child's lose hook before the new child's gain hook and moves hasFocus with them.
TEST(ScreenEntityFocus, FocusChildMovesHooksAndFlags)
{
    std::vector<std::string> log;
    ScreenEntity parent;
    ProbeEntity a(&log, "a"), b(&log, "b");
    parent.focusChild(&a);
    parent.focusChild(&b);
    EXPECT_EQ(log, (std::vector<std::string>{"a.gain", "a.lose", "b.gain"}));
    EXPECT_FALSE(a.hasFocus);
    EXPECT_TRUE(b.hasFocus);

    log.clear();
    // Focusing null only runs the lose hook and leaves no focused child.
    parent.focusChild(nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"b.lose"});
    EXPECT_FALSE(b.hasFocus);
    EXPECT_EQ(parent.getFocusedChild(), nullptr);
}

// Only a and c are focusable, so each step skips plain, and after c the search wraps back to a.
TEST(ScreenEntityFocus, NextChildSkipsTheUnfocusableAndWraps)
{
    std::vector<std::string> log;
    ScreenEntity parent;
    ProbeEntity a(&log, "a", true), plain(&log, "plain"), c(&log, "c", true);
    for (ScreenEntity* e : {static_cast<ScreenEntity*>(&a), static_cast<ScreenEntity*>(&plain),
                            static_cast<ScreenEntity*>(&c)})
        parent.addChild(e);

    parent.focusNextChild();
    EXPECT_EQ(parent.getFocusedChild(), &a) << "from index 0 when nothing has the focus";
    parent.focusNextChild();
    EXPECT_EQ(parent.getFocusedChild(), &c);
    parent.focusNextChild();
    EXPECT_EQ(parent.getFocusedChild(), &a) << "wraps past the end";
    EXPECT_EQ(log, (std::vector<std::string>{"a.gain", "a.lose", "c.gain", "c.lose", "a.gain"}));

    // A parent whose only child is not focusable keeps no focus, and a parent with no children
    // does nothing.
    ScreenEntity lonely;
    ProbeEntity onlyPlain(&log, "p");
    lonely.addChild(&onlyPlain);
    lonely.focusNextChild();
    EXPECT_EQ(lonely.getFocusedChild(), nullptr) << "nothing focusable, nothing changes";
    ScreenEntity empty;
    empty.focusNextChild();
    EXPECT_EQ(empty.getFocusedChild(), nullptr);
}

TEST(ScreenEntityLifetime, DeletedFocusedChildLeavesNoFocus)
{
    std::vector<std::string> log;
    ScreenEntity parent;
    auto* child = new ProbeEntity(&log, "c");
    parent.focusChild(child);
    // Deleting the focused child clears the parent's focused pointer, so the next focusChild runs
    // no hook on freed memory.
    delete child;
    EXPECT_EQ(parent.getFocusedChild(), nullptr);
    ProbeEntity other(&log, "o");
    parent.focusChild(&other);  // must not call the dead child's hook
    EXPECT_EQ(log, (std::vector<std::string>{"c.gain", "o.gain"}));

    // A dying parent lets go of its focused child.
    auto* holder = new ScreenEntity();
    // Here other is focused by two parents at once. After the holder is deleted, parent clearing
    // its focus still ends with other's lose hook.
    holder->focusChild(&other);
    delete holder;
    parent.focusChild(nullptr);
    EXPECT_EQ(log.back(), "o.lose");
}

TEST(ScreenEntityLifetime, ListenerDeletesTheEntityDuringMouseDown)
{
    auto* entity = new ScreenEntity();
    placeMiddle(*entity, 0, 0, 10, 10);
    entity->processInputEvents = true;
    std::vector<std::string> childLog;
    ProbeEntity child(&childLog, "c");
    entity->addChild(&child);
    InputRecorder recorder;
    recorder.listen(entity, {INPUT_MOUSE_DOWN});
    // The listener deletes the entity while its own mouse down is being handled. After the call
    // returns, the pointer is dangling and must not be used again.
    recorder.onEvent = [&](InputEvent*) { delete entity; };

    // The call still reports the down as taken, stops before visiting the dead entity's children,
    // and the deletion leaves the child with no parent.
    EXPECT_TRUE(entity->_onMouseDown(1, 1, 0, 1000));
    EXPECT_EQ(recorder.records.size(), 1u);
    EXPECT_TRUE(childLog.empty()) << "the dead entity's children are not visited";
    EXPECT_EQ(child.getParentEntity(), nullptr);
}

// A child that deletes itself from its key hook; its sibling still gets the key.
class SelfDeletingEntity : public ScreenEntity {
public:
    // Deleting itself from the hook removes it from its parent's child list during the key pass.
    void onKeyDown(ZarnKEY, wchar16) override { delete this; }
};

TEST(ScreenEntityLifetime, ChildDeletesItselfDuringTheKeyPass)
{
    std::vector<std::string> log;
    ScreenEntity parent;
    auto* doomed = new SelfDeletingEntity();
    ProbeEntity sibling(&log, "s");
    parent.addChild(doomed);
    parent.addChild(&sibling);
    // The sibling after the deleted child still gets the key, and only one child is left.
    parent._onKeyDown(32, u' ');
    EXPECT_EQ(log, std::vector<std::string>{"s.keydown 32"});
    EXPECT_EQ(parent.getNumChildren(), 1u);
}

TEST(ScreenEntityLifetime, ChildDeletedByItsHookDuringTheMouseDownPass)
{
    std::vector<std::string> log;
    ScreenEntity parent;
    parent.setPositionMode(ScreenEntity::POSITION_MIDDLE);
    ProbeEntity back(&log, "back");
    placeMiddle(back, 0, 0, 10, 10);
    back.processInputEvents = true;
    parent.addChild(&back);
    auto* front = new ScreenEntity();
    placeMiddle(*front, 0, 0, 10, 10);
    front->processInputEvents = true;
    front->blockMouseInput = true;
    parent.addChild(front);
    InputRecorder recorder;
    recorder.listen(front, {INPUT_MOUSE_DOWN});
    // front is deleted by its own mouse-down listener, so it cannot block back, and it is not
    // removed by hand later.
    recorder.onEvent = [&](InputEvent*) { delete front; };

    parent._onMouseDown(0, 0, 0, 1000);
    EXPECT_EQ(log, std::vector<std::string>{"back.down 0,0"}) << "a dead entity blocks nothing";
    parent.removeChild(&back);
}

}  // namespace
