// The rows of the math values, curves, timers and tweens that do more than a
// plain call: static rows with optional slots, out-parameters, integer
// patterns, and objects that register with the services.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "LuaTestState.h"
#include "ZarnMathTesting.h"
#include "ZarnColor.h"
#include "ZarnMatrix4.h"
#include "ZarnCoreServices.h"
#include "ZarnQuaternion.h"
#include "ZarnTimer.h"
#include "ZarnTimerManager.h"
#include "ZarnTween.h"
#include "ZarnTweenManager.h"
#include "ZarnVector3.h"
#include "ZarnockLUA.h"

using namespace Zarnock;
using testing::HasSubstr;

namespace {

// Fixture for each test: it opens the Zarncore bindings before the test runs, runs scripts that
// must succeed, and views a script global's handle as a C++ object.
class LuaRowsMathTest : public testing::Test {
protected:
    void SetUp() override { lua.openZarncore(); }

    // lua.run returns an empty string on success and the error text otherwise. ASSERT_EQ inside
    // this helper returns only from run, so the calling test keeps going after a failed script;
    // the failure message shows the script.
    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    template <typename T>
    T& object(const char* name)
    {
        // The cast from the handle pointer is unchecked, so the caller must name the type the
        // global really holds.
        return *static_cast<T*>(lua.handle(name));
    }

    LuaTestState lua;
};

TEST_F(LuaRowsMathTest, TheQuaternionRowTakesWFirst)
{
    // The constructor takes w first: (1, 0, 0, 0) reads back as w 1 and x 0.
    run("q = Zarncore.Quaternion(1, 0, 0, 0); w = Zarncore.Quaternion_get_w(q); "
        "x = Zarncore.Quaternion_get_x(q); Zarncore.delete_Quaternion(q)");
    lua.expect({
        {"w", 1},
        {"x", 0},
    });
}

// The to field is pasted in as the second vector's constructor arguments; the first vector is
// always (1, 0).
struct AngleCase {
    const char* name;
    const char* to;
    double expected;
};

TEST_F(LuaRowsMathTest, TheAngleBetweenVectorsIsReducedByTheRowsBounds)
{
    // The half-turn value is slightly greater than -pi, not -pi itself. EXPECT_DOUBLE_EQ allows
    // only a few ULPs, so it tells the two apart.
    const AngleCase cases[] = {
        {"half a turn exceeds the bound", "-1, 0", -3.1415926464102073},
        {"a quarter turn clockwise", "0, -1", -M_PI / 2},
    };
    for (const AngleCase& c : cases) {
        // Both vectors are deleted in the same script, so each case leaves no objects behind.
        run(std::string("a = Zarncore.Vector2(1, 0); b = Zarncore.Vector2(") + c.to +
            "); angle = Zarncore.Vector2_angle(a, b); "
            "Zarncore.delete_Vector2(a); Zarncore.delete_Vector2(b)");
        EXPECT_DOUBLE_EQ(lua.number("angle"), c.expected) << c.name;
    }
}

TEST_F(LuaRowsMathTest, EulerAnglesAreWrittenThroughThreeNumberHandles)
{
    // Each cell starts at 7, so a cell the row failed to write would show up as 7.
    Number angles[3] = {7, 7, 7};
    // Each global's handle is the address of one Number cell, which the row writes through.
    lua.setHandle("ax", &angles[0]);
    lua.setHandle("ay", &angles[1]);
    lua.setHandle("az", &angles[2]);
    run("m = Zarncore.Matrix4(); Zarncore.Matrix4_getEulerAngles(m, ax, ay, az); "
        "Zarncore.delete_Matrix4(m)");
    EXPECT_EQ(angles[0], 0);
    // EXPECT_EQ counts -0 as equal to 0, so only signbit checks the sign.
    EXPECT_TRUE(std::signbit(angles[0])) << "x comes out as -0";
    EXPECT_EQ(angles[1], 0);
    EXPECT_EQ(angles[2], 0);
}

// No row hands out a bare number cell: a Vector3's handle is the address of
// its x, so three vectors take the three angles.
TEST_F(LuaRowsMathTest, EulerAnglesGoIntoTheXOfThreeVectors)
{
    // A normalized quaternion with four different components gives three different angles, which
    // the ASSERT_NE checks confirm before the per-vector comparison.
    run("q = Zarncore.Quaternion(0.9, 0.1, 0.3, 0.2); Zarncore.Quaternion_normalize(q); "
        "m = Zarncore.Quaternion_createMatrix(q); ax = Zarncore.Vector3(7, 8, 9); "
        "ay = Zarncore.Vector3(7, 8, 9); az = Zarncore.Vector3(7, 8, 9); "
        "Zarncore.Matrix4_getEulerAngles(m, ax, ay, az)");
    Number angles[3] = {};
    // The reference angles come straight from C++ on the same matrix the script used.
    object<Matrix4>("m").getEulerAngles(&angles[0], &angles[1], &angles[2]);
    ASSERT_NE(angles[0], angles[1]);
    ASSERT_NE(angles[1], angles[2]);
    ASSERT_NE(angles[0], angles[2]);
    const char* vectors[] = {"ax", "ay", "az"};
    for (int axis = 0; axis < 3; ++axis) {
        const Vector3& written = object<Vector3>(vectors[axis]);
        EXPECT_EQ(written.x, angles[axis]) << vectors[axis];
        EXPECT_EQ(written.y, 8) << vectors[axis] << ": only x is written";
        EXPECT_EQ(written.z, 9) << vectors[axis];
    }
    run("Zarncore.delete_Quaternion(q); Zarncore.delete_Matrix4(m); Zarncore.delete_Vector3(ax); "
        "Zarncore.delete_Vector3(ay); Zarncore.delete_Vector3(az)");
}

// pitch, yaw and roll are set on the entity; x, y and z are the angles the matrix is expected to
// give back.
struct EulerCase {
    const char* name;
    Number pitch, yaw, roll;
    Number x, y, z;
};

// The angles an entity's matrix gives: the matrix turns by x about x, then by
// -y about y, then by -z about z, in the sense of the entity's own angles;
// the entity itself turns about x, then z, then y.
TEST_F(LuaRowsMathTest, EulerAnglesTurnAboutXThenAgainstYThenAgainstZ)
{
    // Pitch 30 comes out as -330, a full turn below 30, while pitch -30 stays -30. Yaw 30 and roll
    // 30 each come out as 330, which is -30 plus a full turn.
    const EulerCase cases[] = {
        {"pitch alone", 30, 0, 0, -330, 0, 0},
        {"negative pitch alone", -30, 0, 0, -30, 0, 0},
        {"yaw alone comes out negated", 0, 30, 0, -0.0, 330, 0},
        {"roll alone comes out negated", 0, 0, 30, -0.0, 0, 330},
        {"all three are not the entity's angles", 20, 40, 60, -303.995, 341.253, 293.859},
    };
    for (const EulerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // std::to_string writes six decimals, for example "30.000000", which Lua reads as 30.
        run("e = Zarncore.Entity(); Zarncore.Entity_setPitch(e, " + std::to_string(c.pitch) +
            "); Zarncore.Entity_setYaw(e, " + std::to_string(c.yaw) +
            "); Zarncore.Entity_setRoll(e, " + std::to_string(c.roll) +
            "); Zarncore.Entity_rebuildTransformMatrix(e); "
            "m = Zarncore.Entity_getTransformMatrix(e); ax = Zarncore.Vector3(0, 0, 0); "
            "ay = Zarncore.Vector3(0, 0, 0); az = Zarncore.Vector3(0, 0, 0); "
            "Zarncore.Matrix4_getEulerAngles(m, ax, ay, az)");
        // Each angle is read from the x of its own vector.
        const Number x = object<Vector3>("ax").x;
        const Number y = object<Vector3>("ay").x;
        const Number z = object<Vector3>("az").x;
        EXPECT_NEAR(x, c.x, 1e-3);
        EXPECT_NEAR(y, c.y, 1e-3);
        EXPECT_NEAR(z, c.z, 1e-3);
        // Besides matching the table, the angles must rebuild the entity's matrix element by
        // element to within 1e-6.
        Quaternion aboutX, aboutY, aboutZ;
        aboutX.createFromAxisAngle(1, 0, 0, x);
        aboutY.createFromAxisAngle(0, 1, 0, -y);
        aboutZ.createFromAxisAngle(0, 0, 1, -z);
        const Matrix4 rebuilt = (aboutZ * aboutY * aboutX).createMatrix();
        const Matrix4& m = object<Matrix4>("m");
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(rebuilt.ml[i], m.ml[i], 1e-6) << "element " << i;
        // Every object from this case is freed, so the next case starts with fresh globals.
        run("Zarncore.delete_Entity(e); Zarncore.delete_Matrix4(m); Zarncore.delete_Vector3(ax); "
            "Zarncore.delete_Vector3(ay); Zarncore.delete_Vector3(az)");
    }
}

// createFromMatrix gives the matrix's own rotation, setFromMatrix the
// opposite one, read from the transposed block.
TEST_F(LuaRowsMathTest, QuaternionFromAnEntitysMatrixIsItsRotationUnlessTransposed)
{
    // Roll and pitch together give a rotation whose quaternion has a sizeable z. undone checks
    // that createMatrix followed by createFromMatrix returns the rotation unchanged.
    run(R"(
        e = Zarncore.Entity()
        Zarncore.Entity_setRoll(e, 30)
        Zarncore.Entity_setPitch(e, -50)
        Zarncore.Entity_rebuildTransformMatrix(e)
        m = Zarncore.Entity_getTransformMatrix(e)
        own = Zarncore.Entity_getRotationQuat(e)
        created = Zarncore.Quaternion(1, 0, 0, 0)
        set = Zarncore.Quaternion(1, 0, 0, 0)
        Zarncore.Quaternion_createFromMatrix(created, m)
        Zarncore.Quaternion_setFromMatrix(set, m)
        ownMatrix = Zarncore.Quaternion_createMatrix(own)
        undone = Zarncore.Quaternion(1, 0, 0, 0)
        Zarncore.Quaternion_createFromMatrix(undone, ownMatrix)
    )");
    const Quaternion& own = object<Quaternion>("own");
    // A sizeable z guarantees that the conjugate expected for set really differs from own.
    ASSERT_GT(std::fabs(own.z), 0.1);
    EXPECT_TRUE(quaternionsNear(object<Quaternion>("created"), own, 1e-6));
    EXPECT_TRUE(quaternionsNear(object<Quaternion>("undone"), own, 1e-6));
    // setFromMatrix yields the conjugate: w unchanged, x, y and z negated.
    EXPECT_TRUE(quaternionsNear(object<Quaternion>("set"),
                                Quaternion(own.w, -own.x, -own.y, -own.z), 1e-6));
    run("Zarncore.delete_Entity(e); Zarncore.delete_Matrix4(m); Zarncore.delete_Quaternion(own); "
        "Zarncore.delete_Quaternion(created); Zarncore.delete_Quaternion(set); "
        "Zarncore.delete_Matrix4(ownMatrix); Zarncore.delete_Quaternion(undone)");
}

// A tween moves the number a Vector3's handle starts with, its x, as the
// services' timers and tween manager run; frames of 125 ms keep the values
// exact.
TEST_F(LuaRowsMathTest, ATweenMovesTheXOfAVector3)
{
    // v starts at x = -1, but x reads 0 on the first two frames. After that it climbs 1.25 per 125
    // ms frame, which is 10 per second, while y and z stay 7.
    run("v = Zarncore.Vector3(-1, 7, 7); t = Zarncore.Tween(v, 0, 0, 10, 1)");
    CoreServices* services = CoreServices::getInstance();
    // The tick count starts at 1000 and grows by 125 before each frame.
    unsigned int ticks = 1000;
    const Number expected[] = {0, 0, 1.25, 2.5, 3.75};  // the first frame starts the timer
    for (const Number x : expected) {
        ticks += 125;
        // The timers are updated before the tween manager in every frame, matching the expected
        // sequence.
        services->getTimerManager()->updateTimers(ticks);
        services->getTweenManager()->Update();
        run("x = Zarncore.Vector3_get_x(v); y = Zarncore.Vector3_get_y(v); "
            "z = Zarncore.Vector3_get_z(v)");
        lua.expect({{"x", x}, {"y", 7}, {"z", 7}});
    }
    run("Zarncore.delete_Tween(t); Zarncore.delete_Vector3(v)");
}

TEST_F(LuaRowsMathTest, PackedColoursCrossAs32BitPatterns)
{
    // A default Color packs to all 32 bits set, which reaches Lua as -1.
    run("c = Zarncore.Color(); white = Zarncore.Color_getUint(c); "
        "Zarncore.Color_setColorRGB(c, 2.5, 3.5, -1.5)");
    lua.expect({{"white", -1}});
    const Color& c = object<Color>("c");
    // The inputs are rounded to whole steps of 1/255, with halves going to the even neighbour: 2.5
    // to 2, 3.5 to 4, and -1.5 to -2.
    EXPECT_DOUBLE_EQ(c.r, 2 / 255.0);
    EXPECT_DOUBLE_EQ(c.g, 4 / 255.0);
    EXPECT_DOUBLE_EQ(c.b, -2 / 255.0);
    // 4294967295 has all 32 bits set, which sets each of the four components to 1, so they sum to
    // 4.
    run("Zarncore.Color_setColor(c, 0, 0, 0, 0); Zarncore.Color_setColorHex(c, 4294967295)");
    EXPECT_EQ(c.r + c.g + c.b + c.a, 4);
    run("Zarncore.delete_Color(c)");
}

TEST_F(LuaRowsMathTest, RowsWithOutputReferencesLeaveTheScriptsObjectsAlone)
{
    // Plain numbers, and v, are passed where the rows take output references; q and v must come
    // through unchanged.
    run(R"(
        q = Zarncore.Quaternion(0.5, 0.5, 0.5, 0.5)
        v = Zarncore.Vector3(1, 2, 3)
        up = Zarncore.Vector3(0, 1, 0)
        Zarncore.Quaternion_ToAngleAxis(q, 5, v)
        Zarncore.Quaternion_lookAt(q, v, up)
        Zarncore.Color_RGBtoHSV(nil, 0.1, 0.2, 0.3, 4, 5, 6)
    )");
    const Quaternion& q = object<Quaternion>("q");
    const Vector3& v = object<Vector3>("v");
    EXPECT_EQ(q, Quaternion(0.5, 0.5, 0.5, 0.5));
    // Packing the components into one number gives 1 + 20 + 300 = 321 only if v still holds (1, 2,
    // 3).
    EXPECT_EQ(v.x + v.y * 10 + v.z * 100, 321);
    run("Zarncore.delete_Quaternion(q); Zarncore.delete_Vector3(v); Zarncore.delete_Vector3(up)");
}

struct SlerpCase {
    const char* name;
    const char* lastArgument;
    bool shortestPath;
};

TEST_F(LuaRowsMathTest, SlerpIgnoresSlot1AndTakesItsOptionalFlagOnlyAsABoolean)
{
    // a and b have a negative dot product, so the shortest-path flag changes the result and the
    // cases can be told apart.
    const Quaternion a(1, 0, 0, 0);
    const Quaternion b(-0.6, 0.8, 0, 0);
    lua.setHandle("a", &a);
    lua.setHandle("b", &b);
    const SlerpCase cases[] = {
        {"no flag", "", false},
        {"true", ", true", true},
        {"a number is no boolean", ", 1", false},
    };
    for (const SlerpCase& c : cases) {
        // The table in slot 1 is ignored, and the result is a new Quaternion that the loop
        // deletes.
        run(std::string("r = Zarncore.Quaternion_Slerp({}, 0.25, a, b") + c.lastArgument + ")");
        // The C++ Slerp with the expected flag is the reference; the number 1 must act like no
        // flag at all.
        const Quaternion expected = Quaternion::Slerp(0.25, a, b, c.shortestPath);
        EXPECT_EQ(object<Quaternion>("r"), expected) << c.name;
        run("Zarncore.delete_Quaternion(r)");
    }
    // Squad makes its last argument mandatory, so leaving it out fails with a Lua argument error
    // rather than defaulting.
    EXPECT_THAT(
        lua.run("Zarncore.Quaternion_Squad(nil, 0.5, a, b, a, b)"),
        HasSubstr("bad argument #7 to 'Quaternion_Squad' (boolean expected, got no value)"));
}

struct TweenCase {
    const char* name;
    const char* extra;
    bool repeats;
};

TEST_F(LuaRowsMathTest, ATweenRepeatsOnlyWhenGivenTrue)
{
    // target is a bare Number cell given to the tween through its handle.
    Number target = 0;
    lua.setHandle("target", &target);
    const TweenCase cases[] = {
        {"five arguments", "", false},
        {"a string sixth", ", 'yes'", false},
        {"nil sixth", ", nil", false},
        {"true sixth", ", true", true},
    };
    for (const TweenCase& c : cases) {
        run(std::string("t = Zarncore.Tween(target, 0, 1, 2, 3") + c.extra +
            "); repeats = Zarncore.Tween_get_repeat(t)");
        EXPECT_EQ(lua.boolean("repeats"), c.repeats) << c.name;
        const auto& tweens = CoreServices::getInstance()->getTweenManager()->getTweens();
        // While it is alive, the tween appears exactly once in the manager's list.
        EXPECT_EQ(std::count(tweens.begin(), tweens.end(), lua.handle("t")), 1) << c.name;
        run("Zarncore.delete_Tween(t)");
        // tweens is a reference to the manager's live list, so it shows the removal done by
        // delete_Tween.
        EXPECT_TRUE(tweens.empty()) << c.name;
    }
}

TEST_F(LuaRowsMathTest, ATimerRegistersUntilItsScriptDeletesIt)
{
    // Creating the timer registers it with the timer manager, which must then hold exactly this
    // one timer.
    run("timer = Zarncore.Timer(true, 100); ticks = Zarncore.Timer_getTicks(timer)");
    const auto& timers = CoreServices::getInstance()->getTimerManager()->getTimers();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers.front(), lua.handle("timer"));
    run("Zarncore.delete_Timer(timer)");
    // Deleting the timer from the script removes it from the manager's list.
    EXPECT_TRUE(timers.empty());
}

TEST_F(LuaRowsMathTest, AQuaternionCurveWithoutKeysInterpolatesToTheIdentity)
{
    // All four Bezier curves are empty. Interpolating them gives w = 1, and asking the first curve
    // for control point 0 yields nil.
    run(R"(
        curves = {}
        for i = 1, 4 do curves[i] = Zarncore.BezierCurve() end
        curve = Zarncore.QuaternionCurve(curves[1], curves[2], curves[3], curves[4])
        q = Zarncore.QuaternionCurve_interpolate(curve, 0.5, true)
        w = Zarncore.Quaternion_get_w(q)
        point = Zarncore.BezierCurve_getControlPoint(curves[1], 0)
        Zarncore.delete_Quaternion(q)
        Zarncore.delete_QuaternionCurve(curve)
        for i = 1, 4 do Zarncore.delete_BezierCurve(curves[i]) end
    )");
    lua.expect({
        {"w", 1},
        {"point", kNil},
    });
}

}  // namespace
