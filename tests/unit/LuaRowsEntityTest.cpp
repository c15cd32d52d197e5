// The rows of the entity base classes and the screen classes, called from
// real Lua on real objects: handles of derived objects serving base rows,
// fields through getters and setters, new copies, defaults, static rows,
// cells read through handles and the delete rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LuaTestState.h"
#include "ScreenDrawRig.h"
#include "TestFonts.h"
#include "ZarnBezierCurve.h"
#include "ZarnEntity.h"
#include "ZarnFontManager.h"
#include "ZarnLuaBinding.h"
#include "ZarnMathTesting.h"
#include "ZarnMatrix4.h"
#include "ZarnSceneEntity.h"
#include "ZarnScreen.h"
#include "ZarnScreenEntity.h"
#include "ZarnScreenLabel.h"
#include "ZarnScreenMesh.h"
#include "ZarnScreenShape.h"
#include "ZarnockLUA.h"

using namespace Zarnock;

namespace {

// A scene entity whose destruction and mouse test the rows can be seen to reach.
class TracedSceneEntity : public SceneEntity {
public:
    // Sets the caller's flag as it dies, so the flag must outlive the entity; the mouse test
    // counts any x above 10 as a hit and ignores y.
    explicit TracedSceneEntity(bool* newDestroyed) : destroyed(newDestroyed) {}
    ~TracedSceneEntity() override { *destroyed = true; }
    bool testMouseCollision(Number x, Number) override { return x > 10; }

private:
    bool* destroyed;
};

// A screen entity that records the hooks the rows call.
class HookedScreenEntity : public ScreenEntity {
public:
    // Each hook only stores what it was given, so the test can read back the key, character and
    // point a row passed.
    void onKeyDown(ZarnKEY key, wchar16 charCode) override
    {
        lastKey = key;
        lastChar = charCode;
    }
    void onMouseDown(Number x, Number y) override { lastMouse = Vector2(x, y); }

    ZarnKEY lastKey = 0;
    wchar16 lastChar = 0;
    // Starts at a point the test never passes, so any change shows onMouseDown ran.
    Vector2 lastMouse = Vector2(-1, -1);
};

class LuaRowsEntityTest : public ScreenDrawRig {
protected:
    // The rig's own setup runs first, then Zarncore is opened in this test's Lua state.
    void SetUp() override
    {
        ScreenDrawRig::SetUp();
        lua.openZarncore();
    }

    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    // Why no label can be made here, or "" after registering the sans font
    // that labels default to.
    std::string labelsUnavailable()
    {
        // A label needs a material manager for its textures and the sans font file; the first one
        // missing is returned as the reason, and callers skip the test on a non-empty result.
        if (!materials())
            return "no material manager to make textures";
        if (std::string missing = TestFonts::missingFont({TestFonts::kSans}); !missing.empty())
            return missing;
        // The font is registered only when both are present, under the name labels default to.
        services()->getFontManager()->registerFont("sans", TestFonts::kSans);
        return "";
    }

    LuaTestState lua;
};

TEST_F(LuaRowsEntityTest, PositionComesBackAsANewVectorEveryCall)
{
    // getPosition makes a new Vector3 on each call: p and q are different objects, and setting p's
    // x leaves the entity at 1, as the fresh r shows, while q still holds the z of 3.
    run("e = Zarncore.Entity(); Zarncore.Entity_setPosition(e, 1, 2, 3); "
        "p = Zarncore.Entity_getPosition(e); q = Zarncore.Entity_getPosition(e); "
        "same = p == q; Zarncore.Vector3_set_x(p, 9); "
        "r = Zarncore.Entity_getPosition(e); x = Zarncore.Vector3_get_x(r); "
        "z = Zarncore.Vector3_get_z(q)");
    auto* entity = static_cast<Entity*>(lua.handle("e"));
    lua.expect({
        {"same", false},
        {"x", 1, "changing the copy does not move the entity"},
        {"z", 3},
    });
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->getPosition().y, 2);
    // Each of the three vectors is its own allocation, so each needs its own delete row, and the
    // entity is freed last.
    run("Zarncore.delete_Vector3(p); Zarncore.delete_Vector3(q); Zarncore.delete_Vector3(r); "
        "Zarncore.delete_Entity(e)");
}

TEST_F(LuaRowsEntityTest, FieldsAreReadAndWrittenOnTheEntityItself)
{
    Entity entity;
    lua.setHandle("e", &entity);
    // The string setter takes 42 and stores its text; set_visible takes nil as false; the blending
    // mode takes 2.5 and stores 2. get_color hands back the colour field's address, so both c1 and
    // c2 point at it and writing r through c1 changes the entity.
    run("Zarncore.Entity_set_custEntityType(e, 42); t = Zarncore.Entity_get_custEntityType(e); "
        "Zarncore.Entity_set_visible(e, nil); v = Zarncore.Entity_get_visible(e); "
        "Zarncore.Entity_set_blendingMode(e, 2.5); b = Zarncore.Entity_get_blendingMode(e); "
        "c1 = Zarncore.Entity_get_color(e); c2 = Zarncore.Entity_get_color(e); "
        "Zarncore.Color_set_r(c1, 0.25); box = Zarncore.Entity_get_bBox(e)");
    lua.expect({
        {"t", "42", "a number is stored as its text"},
        {"v", false},
        {"b", 2, "ties round to even"},
    });
    EXPECT_EQ(entity.custEntityType, String("42"));
    EXPECT_FALSE(entity.visible);
    EXPECT_EQ(lua.handle("c1"), &entity.color);
    EXPECT_EQ(lua.handle("c2"), &entity.color);
    EXPECT_EQ(entity.color.r, 0.25);
    EXPECT_EQ(lua.handle("box"), &entity.bBox);
    // A table is neither a string nor a number, so the string setter raises an error.
    EXPECT_NE(lua.run("Zarncore.Entity_set_custEntityType(e, {})"), "");
}

TEST_F(LuaRowsEntityTest, RotationPropertiesAndChildren)
{
    Entity parent;
    Entity child;
    lua.setHandle("e", &parent);
    lua.setHandle("c", &child);
    // setRotationQuat after setYaw sets the rotation whole, so w reads back 1; a property that
    // does not exist reads "null"; index n, one past the last child, and -1 both give nil.
    run("Zarncore.Entity_setYaw(e, 30); Zarncore.Entity_setRotationQuat(e, 1, 0, 0, 0); "
        "q = Zarncore.Entity_getRotationQuat(e); w = Zarncore.Quaternion_get_w(q); "
        "Zarncore.delete_Quaternion(q); prop = Zarncore.Entity_getEntityProp(e, 'missing'); "
        "Zarncore.Entity_addChild(e, c); n = Zarncore.Entity_getNumChildren(e); "
        "first = Zarncore.Entity_getChildAtIndex(e, 0); "
        "past = Zarncore.Entity_getChildAtIndex(e, n); "
        "negative = Zarncore.Entity_getChildAtIndex(e, -1); "
        "up = Zarncore.Entity_getParentEntity(c)");
    lua.expect({
        {"w", 1},
        {"prop", "null"},
        {"n", 1},
        {"past", kNil},
        {"negative", kNil},
    });
    EXPECT_EQ(parent.getRotationQuat().w, 1);
    EXPECT_EQ(lua.handle("first"), &child);
    EXPECT_EQ(lua.handle("up"), &parent);
}

TEST_F(LuaRowsEntityTest, TheTransformMatrixIsACopyOfTheCachedOne)
{
    Entity entity;
    lua.setHandle("e", &entity);
    // m is taken after the rebuild at (4, 5, 6); the move to (7, 8, 9) and the second rebuild
    // change only the entity's cached matrix, so m's x still reads 4.
    run("Zarncore.Entity_setPosition(e, 4, 5, 6); Zarncore.Entity_rebuildTransformMatrix(e); "
        "m = Zarncore.Entity_getTransformMatrix(e); Zarncore.Entity_setPosition(e, 7, 8, 9); "
        "Zarncore.Entity_rebuildTransformMatrix(e); p = Zarncore.Matrix4_getPosition(m); "
        "x = Zarncore.Vector3_get_x(p); Zarncore.delete_Vector3(p); Zarncore.delete_Matrix4(m)");
    lua.expect({{"x", 4}});
    // The entity's own matrix does take the move, so the copy is the only reason x read 4 above.
    EXPECT_EQ(entity.getTransformMatrix().getPosition().x, 7);
}

// The position matrix is the translation of the local matrix alone; a screen
// entity placed by its corner is drawn from its box's centre.
TEST_F(LuaRowsEntityTest, ThePositionMatrixHoldsNoRotationOrScale)
{
    // The yaw of 90 and the scale of 2, 3, 4 on e must leave no trace in its position matrix; s is
    // a 10 x 20 shape put in position mode 0 at (3, 4) with scale 2.
    run("e = Zarncore.Entity(); Zarncore.Entity_setPosition(e, 1, 2, 3); "
        "Zarncore.Entity_setYaw(e, 90); Zarncore.Entity_setScale(e, 2, 3, 4); "
        "m = Zarncore.Entity_buildPositionMatrix(e); "
        "s = Zarncore.ScreenShape(1, 10, 20); Zarncore.ScreenEntity_setPositionMode(s, 0); "
        "Zarncore.ScreenEntity_setPosition(s, 3, 4); "
        "Zarncore.Entity_setScale(s, 2, 2, 1); sm = Zarncore.Entity_buildPositionMatrix(s)");
    Matrix4 translation;
    translation.setPosition(1, 2, 3);
    Matrix4 boxCentre;
    // Half the 10 x 20 box is 5 x 10, scaled by 2 to 10 x 20, so the centre sits at (3 + 10, 4 +
    // 20) = (13, 24).
    boxCentre.setPosition(3 + 5 * 2, 4 + 10 * 2, 0);
    for (const auto& [name, expected] : {std::pair{"m", translation}, std::pair{"sm", boxCentre}}) {
        SCOPED_TRACE(name);
        const auto* built = static_cast<const Matrix4*>(lua.handle(name));
        ASSERT_NE(built, nullptr);
        // All 16 elements are compared exactly, so any rotation or scale term left in a position
        // matrix fails the test.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(built->ml[i], expected.ml[i]) << "element " << i;
    }
    run("Zarncore.delete_Matrix4(m); Zarncore.delete_Matrix4(sm); Zarncore.delete_Entity(e); "
        "Zarncore.delete_ScreenShape(s)");
}

// The angles read from a matrix are those of Matrix4_getEulerAngles, which do
// not turn an entity as the matrix does: yaw and roll come back negated, and
// a scale in the matrix bends them.
TEST_F(LuaRowsEntityTest, TheAnglesOfAMatrixComeBackAsItsEulerAnglesRead)
{
    struct Case {
        const char* name;
        const char* pose;  // rows on `a`, whose matrix `b` takes
        Number pitch;
        Number yaw;
        Number roll;
    };
    // -330 is 30 less a full turn, and 320 and 310 are -40 and -50 plus one, so these exact
    // readings are compared, not angles taken modulo 360; a yaw of 30 with scale 2 reads back 270.
    const Case cases[] = {
        {"pitch alone comes back", "Zarncore.Entity_setPitch(a, 30)", -330, 0, 0},
        {"yaw comes back negated", "Zarncore.Entity_setYaw(a, 40)", 0, 320, 0},
        {"roll comes back negated", "Zarncore.Entity_setRoll(a, 50)", 0, 0, 310},
        {"a scale bends the angles",
         "Zarncore.Entity_setYaw(a, 30); Zarncore.Entity_setScale(a, 2, 2, 2)", 0, 270, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case makes a fresh a and b, gives b a's rebuilt matrix through
        // setTransformByMatrix, and deletes the matrix and both entities at its end.
        run(std::string("a = Zarncore.Entity(); ") + c.pose +
            "; Zarncore.Entity_setPosition(a, 1, 2, 3); Zarncore.Entity_rebuildTransformMatrix(a); "
            "m = Zarncore.Entity_getTransformMatrix(a); b = Zarncore.Entity(); "
            "Zarncore.Entity_setTransformByMatrix(b, m)");
        const auto* b = static_cast<const Entity*>(lua.handle("b"));
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(b->getPitch(), c.pitch, 0.01);
        EXPECT_NEAR(b->getYaw(), c.yaw, 0.01);
        EXPECT_NEAR(b->getRoll(), c.roll, 0.01);
        EXPECT_EQ(b->getPosition().z, 3);
        // The matrix's position reaches b, but b's scale stays at 1 even where a was scaled.
        EXPECT_EQ(b->getScale().x, 1) << "the scale is not taken";
        run("Zarncore.delete_Matrix4(m); Zarncore.delete_Entity(a); Zarncore.delete_Entity(b)");
    }
}

// lookAt works the turn out in the world and sets it as the entity's own, so
// only under a parent that is not turned does the entity face the point.
TEST_F(LuaRowsEntityTest, LookAtFacesThePointUnderAParentThatIsNotTurned)
{
    struct Case {
        const char* name;
        Number parentYaw;
        Vector3 worldZ;  // where the child's own +z points in the world
    };
    const Case cases[] = {
        {"plain parent: -z faces the point", 0, Vector3(0, 0, 1)},
        {"parent turned a quarter: the turn is added", 90, Vector3(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The child looks at (0, 0, -5) from the origin with +y up, under a parent turned by
        // parentYaw whose matrix is rebuilt first, so the child's world matrix includes the
        // parent's turn.
        run("p = Zarncore.SceneEntity(); Zarncore.Entity_setYaw(p, " + std::to_string(c.parentYaw) +
            "); "
            "Zarncore.Entity_rebuildTransformMatrix(p); c = Zarncore.SceneEntity(); "
            "Zarncore.Entity_addChild(p, c); t = Zarncore.Vector3(0, 0, -5); "
            "u = Zarncore.Vector3(0, 1, 0); Zarncore.Entity_lookAt(c, t, u); "
            "Zarncore.Entity_rebuildTransformMatrix(c); w = "
            "Zarncore.Entity_getConcatenatedMatrix(c)");
        const auto* world = static_cast<const Matrix4*>(lua.handle("w"));
        ASSERT_NE(world, nullptr);
        // Elements 8 to 10 of the world matrix are read as where the child's +z lands: (0, 0, 1)
        // when its -z faces the point, and (1, 0, 0) once the parent's quarter turn is added.
        EXPECT_TRUE(
            vectorsNear(Vector3(world->ml[8], world->ml[9], world->ml[10]), c.worldZ, 1e-6));
        run("Zarncore.delete_Matrix4(w); Zarncore.delete_Vector3(t); Zarncore.delete_Vector3(u); "
            "Zarncore.delete_SceneEntity(c); Zarncore.delete_SceneEntity(p)");
    }
}

TEST_F(LuaRowsEntityTest, SceneEntityRowsAndTheDeleteRowOfADerivedObject)
{
    bool destroyed = false;
    // Made with new and handed to the script, which frees it through delete_Entity below.
    auto* entity = new TracedSceneEntity(&destroyed);
    lua.setHandle("s", entity);
    // x = 11 is above the override's bound of 10 and x = 3 is below it; setPositionX is an Entity
    // row called on the scene entity's handle.
    run("cs = Zarncore.SceneEntity_get_castShadows(s); "
        "Zarncore.SceneEntity_set_castShadows(s, false); "
        "hit = Zarncore.SceneEntity_testMouseCollision(s, 11, 0); "
        "miss = Zarncore.SceneEntity_testMouseCollision(s, 3, 0); "
        "Zarncore.Entity_setPositionX(s, 12)");
    lua.expect({
        {"cs", true},
        {"hit", true, "the override runs"},
        {"miss", false},
    });
    EXPECT_FALSE(entity->castShadows);
    EXPECT_EQ(entity->getPosition().x, 12) << "the scene entity's handle serves Entity rows";
    // Deleting through the base class's row runs the derived destructor, which sets the flag.
    run("Zarncore.delete_Entity(s)");
    EXPECT_TRUE(destroyed) << "the derived destructor runs";
    // A scene entity the script made itself goes through its own constructor and delete row.
    run("made = Zarncore.SceneEntity(); Zarncore.delete_SceneEntity(made)");
}

TEST_F(LuaRowsEntityTest, ShapesTakeTheirOptionalSizes)
{
    // ScreenShape(1) leaves its size at 0, while (1, 40, 20) sets width and height;
    // get_strokeColor hands back the field's address on each call.
    run("a = Zarncore.ScreenShape(1); b = Zarncore.ScreenShape(1, 40, 20); "
        "aw = Zarncore.ScreenEntity_getWidth(a); bw = Zarncore.ScreenEntity_getWidth(b); "
        "bh = Zarncore.ScreenEntity_getHeight(b); "
        "c1 = Zarncore.ScreenShape_get_strokeColor(b); c2 = "
        "Zarncore.ScreenShape_get_strokeColor(b); "
        "Zarncore.Color_setColor(c1, 0.5, 0.25, 0.125, 1); "
        "Zarncore.ScreenShape_set_strokeEnabled(b, true); "
        "Zarncore.Entity_setPositionY(b, 7)");
    auto* shape = static_cast<ScreenShape*>(lua.handle("b"));
    lua.expect({
        {"aw", 0},
        {"bw", 40},
        {"bh", 20},
    });
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(lua.handle("c1"), lua.handle("c2"));
    EXPECT_EQ(lua.handle("c1"), &shape->strokeColor);
    EXPECT_EQ(shape->strokeColor.g, 0.25);
    EXPECT_TRUE(shape->strokeEnabled);
    EXPECT_EQ(shape->getPosition().y, 7);
    // b is freed through the Entity delete row, a through the shape's own.
    run("Zarncore.delete_ScreenShape(a); Zarncore.delete_Entity(b)");
}

TEST_F(LuaRowsEntityTest, ScreenRowsDefaultsAndTheStaticZOrderTest)
{
    // Normalized coordinates with no y size give 1, and with 5 give 5. Screen_addChild returns the
    // entity it added; cmpZindex is static and takes nil in slot 1, and is true when its first
    // entity's zindex is lower. getScreenOffset returns a copy, so setting its x to 100 changes
    // only o.
    run("s = Zarncore.Screen(); Zarncore.Screen_setNormalizedCoordinates(s, true); "
        "y1 = Zarncore.Screen_getYCoordinateSize(s); "
        "norm = Zarncore.Screen_usesNormalizedCoordinates(s); "
        "Zarncore.Screen_setNormalizedCoordinates(s, false, 5); "
        "y2 = Zarncore.Screen_getYCoordinateSize(s); root = Zarncore.Screen_getRootEntity(s); "
        "a = Zarncore.ScreenEntity(); b = Zarncore.ScreenEntity(); "
        "Zarncore.ScreenEntity_set_zindex(a, 1); Zarncore.ScreenEntity_set_zindex(b, 3); "
        "added = Zarncore.Screen_addChild(s, a); Zarncore.Screen_addChild(s, b); "
        "lower = Zarncore.Screen_cmpZindex(nil, a, b); "
        "higher = Zarncore.Screen_cmpZindex(nil, b, a); "
        "top = Zarncore.Screen_getHighestZIndex(s); "
        "Zarncore.Screen_setScreenOffset(s, 3, 4); o = Zarncore.Screen_getScreenOffset(s); "
        "Zarncore.Vector2_set_x(o, 100); ox = Zarncore.Vector2_get_x(o); "
        "shader = Zarncore.Screen_getScreenShaderMaterial(s)");
    // The screen is read as a C++ object to check what the rows gave against its own getters.
    auto* screen = static_cast<Screen*>(lua.handle("s"));
    lua.expect({
        {"y1", 1, "the y size defaults to 1"},
        {"norm", true},
        {"y2", 5},
        {"lower", true},
        {"higher", false},
        {"top", 3},
        {"ox", 100},
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(lua.handle("root"), screen->getRootEntity());
    EXPECT_NE(lua.handle("root"), nullptr);
    EXPECT_EQ(lua.handle("added"), lua.handle("a"));
    EXPECT_EQ(screen->getScreenOffset().x, 3) << "the offset came back as a copy";
    // A screen made by the script has no shader material, so the row returns nil.
    lua.expect({{"shader", kNil}});
    // Each child is taken off the screen and deleted, then the screen is deleted.
    run("Zarncore.Vector2_set_x(o, 0); Zarncore.delete_Vector2(o); "
        "Zarncore.Screen_removeChild(s, a); Zarncore.Screen_removeChild(s, b); "
        "Zarncore.delete_ScreenEntity(a); Zarncore.delete_ScreenEntity(b); "
        "Zarncore.delete_Screen(s)");
}

// A script's zindex write reaches the screen: the entity added next goes on
// top, and the numbers, the drawing and the hit search say so at once.
TEST_F(LuaRowsEntityTest, EntityAddedAfterAZIndexWriteGoesOnTop)
{
    // Both shapes are 40 x 20 at (100, 100), a red and b blue; a's zindex is set to 10 after it is
    // added, and b is added after that.
    run("s = Zarncore.Screen(); "
        "a = Zarncore.ScreenShape(1, 40, 20); Zarncore.Entity_setColor(a, 1, 0, 0, 1); "
        "b = Zarncore.ScreenShape(1, 40, 20); Zarncore.Entity_setColor(b, 0, 0, 1, 1); "
        "Zarncore.ScreenEntity_setPosition(a, 100, 100); "
        "Zarncore.ScreenEntity_setPosition(b, 100, 100); "
        "Zarncore.Screen_addChild(s, a); Zarncore.ScreenEntity_set_zindex(a, 10); "
        "before = Zarncore.Screen_getHighestZIndex(s); Zarncore.Screen_addChild(s, b); "
        "za = Zarncore.ScreenEntity_get_zindex(a); zb = Zarncore.ScreenEntity_get_zindex(b); "
        "top = Zarncore.Screen_getHighestZIndex(s)");
    // b is numbered by its place, not one above the highest number before.
    lua.expect({{"before", 10}, {"za", 2}, {"zb", 3}, {"top", 3}});
    // Calls from the setup above are cleared so only the draw's colours are compared.
    renderer().clearCalls();
    // The point (110, 105) lies inside both shapes, so getEntityAt must pick the one on top.
    run("Zarncore.Screen_Render(s); hit = Zarncore.Screen_getEntityAt(s, 110, 105)");
    EXPECT_EQ(renderer().callsNamed("setVertexColor"),
              (std::vector<std::string>{"setVertexColor(1, 1, 1, 1)", "setVertexColor(1, 0, 0, 1)",
                                        "setVertexColor(0, 0, 1, 1)"}))
        << "the root, then a, then b on top";
    // The hit search agrees with the draw order: b, drawn last, is the one found.
    EXPECT_EQ(lua.handle("hit"), lua.handle("b"));
    run("Zarncore.delete_Screen(s); Zarncore.delete_ScreenShape(a); "
        "Zarncore.delete_ScreenShape(b)");
}

// A child is drawn in its own colour times its parent's unless the parent
// turns colorAffectsChildren off, which every new entity has on but a label.
TEST_F(LuaRowsEntityTest, AChildTakesItsParentsColourUnlessTheParentSaysOtherwise)
{
    // Each of the five kinds is made and deleted through the Entity delete row after its flag is
    // read, so on counts how many start with colorAffectsChildren on.
    run("made = {Zarncore.Entity(), Zarncore.SceneEntity(), Zarncore.ScreenEntity(), "
        "Zarncore.ScreenShape(1, 4, 4), Zarncore.ScenePrimitive(0, 1, 1, 1)} "
        "on = 0; for _, e in ipairs(made) do "
        "  if Zarncore.Entity_get_colorAffectsChildren(e) then on = on + 1 end "
        "  Zarncore.delete_Entity(e) "
        "end");
    lua.expect({{"on", 5}});
    // The row is grey at 0.5 and the icon keeps its default white, added as the row's child; only
    // the row goes on the screen.
    run("s = Zarncore.Screen(); row = Zarncore.ScreenShape(1, 200, 40); "
        "Zarncore.Entity_setColor(row, 0.5, 0.5, 0.5, 1); "
        "icon = Zarncore.ScreenShape(1, 20, 20); Zarncore.Entity_addChild(row, icon); "
        "Zarncore.Screen_addChild(s, row)");
    const std::vector<std::string> root = {"setVertexColor(1, 1, 1, 1)"};
    // Each call clears the renderer, draws the screen once and returns the vertex colours in
    // drawing order: root, row, icon.
    auto colours = [&] {
        renderer().clearCalls();
        run("Zarncore.Screen_Render(s)");
        return renderer().callsNamed("setVertexColor");
    };
    // The icon's white times the row's 0.5 grey gives 0.5 grey.
    EXPECT_EQ(colours(), (std::vector<std::string>{root[0], "setVertexColor(0.5, 0.5, 0.5, 1)",
                                                   "setVertexColor(0.5, 0.5, 0.5, 1)"}))
        << "the white icon in the grey row draws grey";
    // With the flag off, the icon draws in its own white while the row stays grey.
    run("Zarncore.Entity_set_colorAffectsChildren(row, false)");
    EXPECT_EQ(colours(), (std::vector<std::string>{root[0], "setVertexColor(0.5, 0.5, 0.5, 1)",
                                                   "setVertexColor(1, 1, 1, 1)"}));
    run("Zarncore.delete_Screen(s); Zarncore.delete_ScreenShape(icon); "
        "Zarncore.delete_ScreenShape(row)");
    // The label check comes last because it may skip; the checks above have already run whichever
    // way it goes.
    if (const std::string why = labelsUnavailable(); !why.empty())
        GTEST_SKIP() << "a label's own default: " << why;
    run("l = Zarncore.ScreenLabel('Harrow', 16); "
        "labelOn = Zarncore.Entity_get_colorAffectsChildren(l); Zarncore.delete_ScreenLabel(l)");
    lua.expect({{"labelOn", false}});
}

TEST_F(LuaRowsEntityTest, ScreenEntitySizesHitsAndHooks)
{
    HookedScreenEntity entity;
    ZarnKEY key = 65;
    wchar16 character = u'a';
    lua.setHandle("e", &entity);
    lua.setHandle("key", &key);
    lua.setHandle("char", &character);
    // The hit test at (20, 0) misses while width and height are 0 and hits after they become 50 x
    // 10. The key and character go to onKeyDown as handles to the test's two cells, which the row
    // reads through.
    run("Zarncore.ScreenEntity_setPositionMode(e, 1); before = Zarncore.ScreenEntity_hitTest(e, "
        "20, 0); "
        "Zarncore.ScreenEntity_setWidth(e, 50); Zarncore.ScreenEntity_setHeight(e, 10); "
        "w = Zarncore.ScreenEntity_getWidth(e); after = Zarncore.ScreenEntity_hitTest(e, 20, 0); "
        "Zarncore.ScreenEntity_onKeyDown(e, key, char); Zarncore.ScreenEntity_onMouseDown(e, 3, "
        "4); "
        "Zarncore.ScreenEntity_setPosition(e, 6, 8); p = Zarncore.ScreenEntity_getPosition2D(e); "
        "px = Zarncore.Vector2_get_x(p); Zarncore.delete_Vector2(p)");
    lua.expect({
        {"before", false},
        {"w", 50},
        {"after", true, "the hit width follows the width"},
    });
    EXPECT_EQ(entity.lastKey, 65) << "the key code is read through its cell";
    EXPECT_EQ(entity.lastChar, u'a');
    EXPECT_EQ(entity.lastMouse.x, 3) << "the hook's override runs";
    lua.expect({{"px", 6}});
    EXPECT_EQ(entity.getPosition().y, 8);
    // A plain number in slot 2 is not a handle, so onKeyDown raises an error.
    EXPECT_NE(lua.run("Zarncore.ScreenEntity_onKeyDown(e, 65, char)"), "")
        << "a key code is a handle, not a number";
}

// One case of a move followed by a refresh: probed is the entity whose hitTest is asked, and
// seesNewPlace says whether it reports (100, 50) or the old (0, 0).
struct MatrixRefreshCase {
    const char* name;
    const char* moved;    // "p", listed by the screen, or "c", its child
    const char* refresh;  // run after the move
    const char* probed;
    bool seesNewPlace;
};

// Hit tests read the matrices as they were last built, and only the draw or
// the two rebuild rows build them from the position anew.
TEST_F(LuaRowsEntityTest, HitTestsSeeAMoveOnlyOnceTheMatrixIsRebuilt)
{
    const MatrixRefreshCase cases[] = {
        {"setPosition alone", "p", "", "p", false},
        {"the entity's own rebuild", "p", "Zarncore.Entity_rebuildTransformMatrix(p)", "p", true},
        {"the update of the entity and its children", "p", "Zarncore.Entity_updateEntityMatrix(p)",
         "p", true},
        {"the screen's draw", "p", "Zarncore.Screen_Render(s)", "p", true},
        {"a moved child, its parent's update", "c", "Zarncore.Entity_updateEntityMatrix(p)", "c",
         true},
        {"a moved child, its parent's own rebuild", "c",
         "Zarncore.Entity_rebuildTransformMatrix(p)", "c", false},
        {"a moved parent, the child's own rebuild", "p",
         "Zarncore.Entity_rebuildTransformMatrix(c)", "c", false},
    };
    for (const MatrixRefreshCase& c : cases) {
        const std::string probed = c.probed;
        // The first draw builds every matrix at the old place, so the only later rebuild is the
        // refresh under test; the child is added to p, and only p goes on the screen.
        run("s = Zarncore.Screen(); p = Zarncore.ScreenShape(1, 20, 10); "
            "c = Zarncore.ScreenShape(1, 20, 10); Zarncore.Entity_addChild(p, c); "
            "Zarncore.Screen_addChild(s, p); Zarncore.Screen_Render(s); "
            "Zarncore.ScreenEntity_setPosition(" +
            std::string(c.moved) + ", 100, 50) " + c.refresh +
            " newPlace = Zarncore.ScreenEntity_hitTest(" + probed +
            ", 100, 50); oldPlace = Zarncore.ScreenEntity_hitTest(" + probed +
            ", 0, 0); found = Zarncore.Screen_getEntityAt(s, 100, 50)");
        // The old and new places must answer oppositely, so a matrix half moved would fail one of
        // the two.
        EXPECT_EQ(lua.boolean("newPlace"), c.seesNewPlace) << c.name;
        EXPECT_EQ(lua.boolean("oldPlace"), !c.seesNewPlace) << c.name;
        // The screen's search finds p at (100, 50) only when p is the one probed and its matrix
        // took the move; in every child case it finds nothing there.
        const bool screenFindsIt = probed == "p" && c.seesNewPlace;
        EXPECT_EQ(lua.handle("found"), screenFindsIt ? lua.handle("p") : nullptr) << c.name;
        // The screen is deleted first, then the child, then the parent.
        run("Zarncore.delete_Screen(s); Zarncore.delete_ScreenShape(c); "
            "Zarncore.delete_ScreenShape(p)");
    }
}

// One hit probe of a corner-placed entity: width is its box width, x the probe's x at a y of 55,
// and inside the expected answer.
struct CornerHitCase {
    const char* name;
    int width;
    double x;
    bool inside;
};

// A new screen entity is corner-placed: its matrix puts its centre
// floor(width / 2) from its position, and the hit box spans half the width
// either side of the centre.
TEST_F(LuaRowsEntityTest, ACornerPlacedHitBoxStartsAtThePositionOrHalfAPixelBefore)
{
    // Width 20: the centre is at 110, the box spans 100 to 120. Width 21: floor(21 / 2) puts the
    // centre at 110 again, the box spans 99.5 to 120.5, so 99.8 and 120.4 hit while 99.4 and 120.6
    // miss.
    const CornerHitCase cases[] = {
        {"even width, inside the left edge", 20, 100.2, true},
        {"even width, left of the position", 20, 99.8, false},
        {"even width, inside the right edge", 20, 119.8, true},
        {"even width, past the width", 20, 120.2, false},
        {"odd width, half a pixel left of the position", 21, 99.8, true},
        {"odd width, past that half pixel", 21, 99.4, false},
        {"odd width, half a pixel short of the width", 21, 120.4, true},
        {"odd width, past it", 21, 120.6, false},
    };
    for (const CornerHitCase& c : cases) {
        run("e = Zarncore.ScreenEntity(); Zarncore.ScreenEntity_setWidth(e, " +
            std::to_string(c.width) +
            "); Zarncore.ScreenEntity_setHeight(e, 10); "
            "Zarncore.ScreenEntity_setPosition(e, 100, 50); "
            "Zarncore.Entity_rebuildTransformMatrix(e); "
            "hit = Zarncore.ScreenEntity_hitTest(e, " +
            std::to_string(c.x) + ", 55); Zarncore.delete_ScreenEntity(e)");
        EXPECT_EQ(lua.boolean("hit"), c.inside) << c.name;
    }
}

// The world matrix leaves out the half box by which a corner-placed parent
// shifts its children when it draws them.
TEST_F(LuaRowsEntityTest, AChildOfACornerPlacedEntityIsHitHalfItsParentsBoxFurtherOn)
{
    // The 40 x 20 parent shifts its child by half its box, 20 right and 10 down, so the child
    // placed at (50, 50) is hit at (70, 60).
    run("p = Zarncore.ScreenEntity(); Zarncore.ScreenEntity_setWidth(p, 40); "
        "Zarncore.ScreenEntity_setHeight(p, 20); c = Zarncore.ScreenShape(1, 10, 10); "
        "Zarncore.Entity_addChild(p, c); Zarncore.ScreenEntity_setPosition(c, 50, 50); "
        "Zarncore.Entity_updateEntityMatrix(p); "
        "atPlace = Zarncore.ScreenEntity_hitTest(c, 50, 50); "
        "shifted = Zarncore.ScreenEntity_hitTest(c, 70, 60); "
        "Zarncore.delete_ScreenShape(c); Zarncore.delete_ScreenEntity(p)");
    lua.expect({
        {"atPlace", false, "where the child is drawn"},
        {"shifted", true, "half the parent's 40 x 20 box right and down"},
    });
}

TEST_F(LuaRowsEntityTest, ManagersEventsAndCurves)
{
    BezierCurve curve;
    curve.addControlPoint2d(0, 0);
    curve.addControlPoint2d(10, 10);
    lua.setHandle("curve", &curve);
    // The screen is taken off the manager before either is deleted; ScreenCurve is made from the
    // test's curve handle and a second argument of 8.
    run("m = Zarncore.ScreenManager(); s = Zarncore.Screen(); "
        "Zarncore.ScreenManager_addScreen(m, s); Zarncore.ScreenManager_Update(m); "
        "Zarncore.ScreenManager_removeScreen(m, s); Zarncore.delete_Screen(s); "
        "Zarncore.delete_ScreenManager(m); "
        "ev = Zarncore.ScreenEvent(); Zarncore.Event_setEventCode(ev, 2); "
        "code = Zarncore.Event_getEventCode(ev); Zarncore.delete_ScreenEvent(ev); "
        "sc = Zarncore.ScreenCurve(curve, 8); Zarncore.Entity_setPositionX(sc, 2); "
        "scx = Zarncore.Entity_getPosition(sc); x = Zarncore.Vector3_get_x(scx); "
        "Zarncore.delete_Vector3(scx); Zarncore.delete_ScreenCurve(sc)");
    lua.expect({
        {"code", 2},
        {"x", 2},
    });
    // Given only the curve, the constructor row raises an error.
    EXPECT_NE(lua.run("Zarncore.ScreenCurve(curve)"), "") << "both arguments are required";
}

TEST_F(LuaRowsEntityTest, ALabelDefaultsToTheSansFontAndGivesItsTextAsAString)
{
    if (const std::string why = labelsUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    // getText makes a new String on each call, so t and t2 are separate objects the test deletes;
    // getLabel gives the label's own object.
    run("l = Zarncore.ScreenLabel('Harrow', 16); t = Zarncore.ScreenLabel_getText(l); "
        "label = Zarncore.ScreenLabel_getLabel(l); "
        "Zarncore.ScreenLabel_setText(l, 'Mede'); t2 = Zarncore.ScreenLabel_getText(l)");
    auto* label = static_cast<ScreenLabel*>(lua.handle("l"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(lua.handle("label"), label->getLabel());
    EXPECT_EQ(*static_cast<String*>(lua.handle("t")), String("Harrow"));
    EXPECT_EQ(*static_cast<String*>(lua.handle("t2")), String("Mede"));
    EXPECT_NE(lua.handle("t"), lua.handle("t2"));
    run("Zarncore.delete_String(t); Zarncore.delete_String(t2); Zarncore.delete_ScreenLabel(l)");
}

// A label is placed by its top-left corner: it is hit from its position
// across its size, to within half a pixel.
TEST_F(LuaRowsEntityTest, ALabelIsHitFromItsPositionAcrossItsSize)
{
    if (const std::string why = labelsUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    // Placed at (100, 50) and rebuilt; w and h are the label's size as set by its text at size 16.
    run("l = Zarncore.ScreenLabel('Harrowmede', 16); "
        "Zarncore.ScreenEntity_setPosition(l, 100, 50); "
        "Zarncore.Entity_rebuildTransformMatrix(l); "
        "w = Zarncore.ScreenEntity_getWidth(l); h = Zarncore.ScreenEntity_getHeight(l)");
    // Width and height above 2 keep each inner probe, 0.6 in from an edge, inside the box.
    ASSERT_GT(lua.number("w"), 2);
    ASSERT_GT(lua.number("h"), 2);
    // Each key is a Lua expression read against w and h; probes 0.6 from an edge stay clear of the
    // half-pixel tolerance on either side.
    lua.expect({
        {"Zarncore.ScreenEntity_hitTest(l, 100.6, 50.6)", true, "the top-left corner"},
        {"Zarncore.ScreenEntity_hitTest(l, 99.4, 50.6)", false, "left of the position"},
        {"Zarncore.ScreenEntity_hitTest(l, 100.6, 49.4)", false, "above the position"},
        {"Zarncore.ScreenEntity_hitTest(l, 100 + w - 0.6, 50 + h - 0.6)", true,
         "the bottom-right corner"},
        {"Zarncore.ScreenEntity_hitTest(l, 100 + w + 0.6, 50 + h - 0.6)", false, "past the width"},
        {"Zarncore.ScreenEntity_hitTest(l, 100 + w - 0.6, 50 + h + 0.6)", false, "past the height"},
    });
    run("Zarncore.delete_ScreenLabel(l)");
}

// nil is how a script takes a texture off a screen mesh. A shape, an image
// and a sprite then fill their boxes untextured, in their colour, at the size
// they had; a label shows no text without a texture, so it draws nothing
// until its next text puts one back.
TEST_F(LuaRowsEntityTest, ANilTextureTakesTheTextureOffAScreenMesh)
{
    if (const std::string why = labelsUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    // The path of a freshly written 8 x 8 PNG becomes the global png, from which the image, the
    // sprite and the source are made.
    lua_pushstring(lua.state(), writePng("taken_off.png", 8, 8).c_str());
    lua_setglobal(lua.state(), "png");
    // The source image's texture is the one each case sets and then takes off.
    run("source = Zarncore.ScreenImage(png); texture = Zarncore.ScreenMesh_getTexture(source)");
    ASSERT_NE(lua.handle("texture"), nullptr);
    struct Case {
        const char* name;
        const char* make;
        bool drawsUntextured;
    };
    const Case cases[] = {
        {"a shape", "Zarncore.ScreenShape(1, 40, 20)", true},
        {"an image", "Zarncore.ScreenImage(png)", true},
        {"a sprite", "Zarncore.ScreenSprite(png, 4, 4)", true},
        {"a label", "Zarncore.ScreenLabel('Harrow', 16)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets the texture, records the width, sets nil, then reads the texture and
        // width back; the width must not change.
        run(std::string("m = ") + c.make +
            "; Zarncore.ScreenMesh_setTexture(m, texture); "
            "w = Zarncore.ScreenEntity_getWidth(m); Zarncore.ScreenMesh_setTexture(m, nil); "
            "left = Zarncore.ScreenMesh_getTexture(m); "
            "keptWidth = Zarncore.ScreenEntity_getWidth(m)");
        EXPECT_EQ(lua.type("left"), LUA_TNIL);
        EXPECT_EQ(lua.number("keptWidth"), lua.number("w"));
        auto* mesh = static_cast<ScreenMesh*>(lua.handle("m"));
        ASSERT_NE(mesh, nullptr);
        // The mesh is pointed at the rig's recording renderer so its own Render can be checked
        // call by call.
        mesh->setRenderer(&renderer());
        renderer().clearCalls();
        mesh->Render();
        // Only the untextured drawers must set a null texture; a label makes no draw call at all.
        if (c.drawsUntextured) {
            EXPECT_EQ(renderer().callsNamed("setTexture"),
                      std::vector<std::string>{"setTexture(null)"});
        }
        EXPECT_EQ(renderer().countOf("drawArrays"), c.drawsUntextured ? 1u : 0u);
        // The Screen Entity delete row serves every kind the cases make.
        run("Zarncore.delete_ScreenEntity(m)");
    }
    // The source image is freed only after every case has used its texture.
    run("Zarncore.delete_ScreenImage(source)");
}

TEST_F(LuaRowsEntityTest, ALabelsNextTextPutsBackTheTextureThatNilTookOff)
{
    if (const std::string why = labelsUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    // The texture is taken off with nil and then the text is set again; back being a light
    // userdata shows the new text made a texture.
    run("l = Zarncore.ScreenLabel('Harrow', 16); Zarncore.ScreenMesh_setTexture(l, nil); "
        "off = Zarncore.ScreenMesh_getTexture(l); Zarncore.ScreenLabel_setText(l, 'Mede'); "
        "back = Zarncore.ScreenMesh_getTexture(l)");
    EXPECT_EQ(lua.type("off"), LUA_TNIL);
    EXPECT_EQ(lua.type("back"), LUA_TLIGHTUSERDATA);
    run("Zarncore.delete_ScreenLabel(l)");
}

// The other rows whose notes take nil for none take it: a screen given no
// renderer draws nothing, and focusing nil only clears the focus.
TEST_F(LuaRowsEntityTest, RowsThatTakeNilForNoneTakeIt)
{
    // The screen's renderer is set to nil; the parent focuses the child and then nil, after which
    // the child must report no focus.
    run("s = Zarncore.Screen(); Zarncore.Screen_setRenderer(s, nil); "
        "parent = Zarncore.ScreenShape(1, 4, 4); child = Zarncore.ScreenShape(1, 4, 4); "
        "Zarncore.ScreenEntity_focusChild(parent, child); "
        "Zarncore.ScreenEntity_focusChild(parent, nil); "
        "focused = Zarncore.ScreenEntity_get_hasFocus(child)");
    auto* screen = static_cast<Screen*>(lua.handle("s"));
    ASSERT_NE(screen, nullptr);
    // The renderer the screen holds is null, so it has nothing to draw through.
    EXPECT_EQ(screen->getRenderer(), nullptr);
    EXPECT_FALSE(lua.boolean("focused"));
    run("Zarncore.delete_ScreenShape(child); Zarncore.delete_ScreenShape(parent); "
        "Zarncore.delete_Screen(s)");
}

}  // namespace
