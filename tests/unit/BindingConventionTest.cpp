// The row templates on a probe class with a member of every kind, driven by
// real Lua code: argument kinds and the integer rule, optional slots, result
// forms, errors, handles, fields, constructors and destructors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "LuaTestState.h"
#include "ZarnLuaBinding.h"
#include "ZarnVector3.h"

using namespace Zarnock;
using namespace Zarnock::bind;
using testing::HasSubstr;

namespace {

// Destructor counters shared by every test. Tests compare them before and after, since other tests
// may already have raised them.
int gaugesDestroyed = 0;
int dialsDestroyed = 0;

// What Gauge::configure was last given.
struct Configured {
    // Sentinels that differ from every default and every value the cases pass, so a field that
    // configure did not write shows up.
    Number number = -1;
    int integer = -1;
    std::string text = "unset";
    bool flag = false;
    // Address 1 is a non-null sentinel, distinct from the nullptr that a default passes.
    void* peer = reinterpret_cast<void*>(1);
};

class Gauge {
public:
    Gauge() = default;
    Gauge(Number newLevel, int newCount, const String& newLabel)
        : level(newLevel), count(newCount), label(newLabel)
    {
    }
    // Virtual, so delete_Gauge given a Dial runs ~Dial and then ~Gauge.
    virtual ~Gauge() { ++gaugesDestroyed; }

    // Gauge gives 1 and Dial gives 2, for the test that virtual calls reach the override.
    virtual int kind() const { return 1; }

    // Every setter counts its call. The error tests expect the count to stay 0, which proves that
    // no method ran.
    void setNumbers(Number n, float f) { level = n, single = f, ++calls; }
    void setInteger(int i) { count = i, ++calls; }
    void setUnsigned(unsigned int u) { mask = u, ++calls; }
    void setFlag(bool b) { flag = b, ++calls; }
    void setLabel(const String& s) { label = s, ++calls; }
    void setPeer(Gauge* p) { peer = p, ++calls; }
    void setOffset(const Vector3& v) { offset = v, ++calls; }
    void takeAll(Number, int, bool, const String&, Gauge*, Vector3) { ++calls; }
    // Writes 99 through its references; the readOut test shows that the Lua-side Vector3 keeps x
    // at 1, so the row passes its own copies.
    void readOut(Number& n, Vector3& v) { n = 99, v.x = 99, ++calls; }
    // Three different widths; the row description gives them cells of 4, 4 and 2 bytes.
    void setCells(size_t s, long o, char16_t c) { size = s, offsetBytes = o, letter = c, ++calls; }
    void setKey(int k) { key = k, ++calls; }
    // configure does not count calls; the optional-slot test reads everything it was given from
    // configured.
    void configure(Number n, int i, const String& s, bool b, Gauge* p)
    {
        configured = {n, i, s.getSTLString(), b, p};
    }

    Vector3 offsetCopy() const { return offset; }
    String name() const { return label; }
    Gauge* itself() { return this; }
    Gauge* nobody() { return nullptr; }
    // Results for the integer rule: 0xFFFFFFFF, npos and -5 come back as -1, -1 and -5.
    unsigned int allOnes() const { return 0xFFFFFFFFu; }
    size_t notFound() const { return String::npos; }
    long negative() const { return -5; }
    // Bound with Returns<Cell<unsigned int>>, so it comes back as a cell, not a number.
    unsigned int ticks() const { return 0x89ABCDEFu; }
    char16_t letterCode() const { return u'\u00E9'; }
    // True only while a bound row is running the call.
    bool insideScriptCall() const { return ScriptCall::innermost() != nullptr; }
    // Throws so that the test can see a C++ exception turn into a Lua error.
    void fail() { throw std::runtime_error("gauge broke"); }

    // Bound as a static row, which reads its arguments from slot 2 onward.
    static int twice(int v) { return 2 * v; }

    Number level = 0;
    float single = 0;
    int count = 0;
    unsigned int mask = 0;
    bool flag = false;
    String label;
    Gauge* peer = nullptr;
    Vector3 offset;
    size_t size = 0;
    long offsetBytes = 0;
    char16_t letter = 0;
    int key = 0;
    int calls = 0;
    Configured configured;
};

class Dial : public Gauge {
public:
    ~Dial() override { ++dialsDestroyed; }
    int kind() const override { return 2; }
};

// A class reached through a second base: its part does not start at the
// object's address.
class Tag {
public:
    virtual ~Tag() = default;
    int tag = 7;
};

class TaggedGauge : public Gauge, public Tag {
public:
    // The conversion to Tag* moves the pointer to the Tag part, whose address differs from the
    // object's, as the pointer-result test checks.
    Tag* tagPart() { return this; }
};

Number sumWith(Gauge* gauge, Number extra)
{
    // A free function whose first parameter is the object, bound with method<> so that the object
    // comes from slot 1.
    return gauge->level + extra;
}

// A Number default comes back bit for bit, sign of zero and tiny values too.
static_assert(std::bit_cast<std::uint64_t>(Number(Real(-0.0))) ==
              std::bit_cast<std::uint64_t>(-0.0));
// 4.9e-324 is the smallest positive double, a subnormal, so the assert covers subnormals passing
// through Real as well.
static_assert(Number(Real(0.1)) == 0.1 && Number(Real(4.9e-324)) == 4.9e-324);

// The rows the fixture registers as the Lua table Probe. The list ends at the row with a null
// name, where docOf stops. Defaults lists values for the trailing parameters only: GaugeAt's
// Number stays required, while count and label default to 7 and "unnamed". Args<Cell<int>> makes
// setKey read its int from a cell, Returns picks the result form, and FieldAddress makes a getter
// push the field's address.
const Row probeRows[] = {
    {"Gauge", constructor<Gauge()>},
    {"GaugeAt", constructor<Gauge(Number, int, const String&), Defaults<7, Text{"unnamed"}>>},
    {"Dial", constructor<Dial()>},
    {"delete_Gauge", destructor<Gauge>},
    {"Gauge_kind", method<&Gauge::kind>},
    {"Gauge_setNumbers", method<&Gauge::setNumbers>},
    {"Gauge_setInteger", method<&Gauge::setInteger>},
    {"Gauge_setUnsigned", method<&Gauge::setUnsigned>},
    {"Gauge_setFlag", method<&Gauge::setFlag>},
    {"Gauge_setLabel", method<&Gauge::setLabel>},
    {"Gauge_setPeer", method<&Gauge::setPeer>},
    {"Gauge_setOffset", method<&Gauge::setOffset>},
    {"Gauge_takeAll", method<&Gauge::takeAll>},
    {"Gauge_readOut", method<&Gauge::readOut>},
    {"Gauge_setCells", method<&Gauge::setCells>},
    {"Gauge_setKey", method<&Gauge::setKey, Args<Cell<int>>>},
    {"Gauge_configure",
     method<&Gauge::configure, Defaults<Real(1.5), 7, Text{"none"}, true, nullptr>>},
    {"Gauge_offsetCopy", method<&Gauge::offsetCopy>},
    {"Gauge_name", method<&Gauge::name, Returns<ScriptString>>},
    {"Gauge_nameObject", method<&Gauge::name, Returns<NewString>>},
    {"Gauge_itself", method<&Gauge::itself>},
    {"Gauge_nobody", method<&Gauge::nobody>},
    {"Gauge_allOnes", method<&Gauge::allOnes>},
    {"Gauge_notFound", method<&Gauge::notFound>},
    {"Gauge_negative", method<&Gauge::negative>},
    {"Gauge_ticks", method<&Gauge::ticks, Returns<Cell<unsigned int>>>},
    {"Gauge_letterCode", method<&Gauge::letterCode>},
    {"Gauge_insideScriptCall", method<&Gauge::insideScriptCall>},
    {"Gauge_fail", method<&Gauge::fail>},
    {"Gauge_sumWith", method<&sumWith>},
    {"Gauge_twice", staticMethod<&Gauge::twice>},
    {"Gauge_get_level", getter<&Gauge::level>},
    {"Gauge_get_count", getter<&Gauge::count>},
    {"Gauge_get_mask", getter<&Gauge::mask>},
    {"Gauge_get_flag", getter<&Gauge::flag>},
    {"Gauge_get_label", getter<&Gauge::label>},
    {"Gauge_get_offset", getter<&Gauge::offset>},
    {"Gauge_get_letter", getter<&Gauge::letter>},
    {"Gauge_get_countAddress", getter<&Gauge::count, FieldAddress>},
    {"Gauge_set_level", setter<&Gauge::level>},
    {"Gauge_set_count", setter<&Gauge::count>},
    {"Gauge_set_flag", setter<&Gauge::flag>},
    {"Gauge_set_label", setter<&Gauge::label>},
    {"Gauge_set_key", setter<&Gauge::setKey>},
    {"TaggedGauge_tagPart", method<&TaggedGauge::tagPart>},
    {"Tag_get_tag", getter<&Tag::tag>},
    {"Vector3", constructor<Vector3(Number, Number, Number)>},
    {"Vector3_get_x", getter<&Vector3::x>},
    {"Vector3_set_x", setter<&Vector3::x>},
    {"delete_Vector3", destructor<Vector3>},
    {"delete_String", destructor<String>},
    {nullptr, nullptr},
};

class BindingConventionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Registers the rows under Probe and gives scripts the globals g and d for the fixture's
        // objects, plus null, a handle holding nullptr, which is not the same as nil.
        lua.addRows("Probe", probeRows);
        lua.setHandle("g", &gauge);
        lua.setHandle("d", &dial);
        lua.setHandle("null", nullptr);
    }

    // Runs a chunk that must succeed.
    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    // Declared before lua, so lua is destroyed first, while the objects its handles point at still
    // exist.
    Gauge gauge;
    Dial dial;
    LuaTestState lua;
};

struct IntegerCase {
    const char* name;
    const char* luaValue;
    int expected;
};

TEST_F(BindingConventionTest, IntegersRoundToNearestEvenAndKeepTheLow32Bits)
{
    // The rule the cases check: round to nearest with ties to even, then keep the low 32 bits as a
    // signed int. NaN, infinities and magnitudes like 1e300 give 0. For example, 2^31 keeps bit 31
    // alone, which reads as INT_MIN, and 2^40 + 2^31 + 0.5 rounds to the even 2^40 + 2^31, whose
    // low 32 bits are the same.
    const IntegerCase cases[] = {
        {"a half rounds to even 0", "0.5", 0},
        {"one and a half rounds up", "1.5", 2},
        {"two and a half rounds down", "2.5", 2},
        {"three and a half rounds up", "3.5", 4},
        {"minus a half gives 0", "-0.5", 0},
        {"minus one and a half", "-1.5", -2},
        {"minus two and a half", "-2.5", -2},
        {"the largest int", "2^31 - 1", INT_MAX},
        {"2^31 wraps to the smallest int", "2^31", INT_MIN},
        {"one below the smallest int wraps", "-2^31 - 1", INT_MAX},
        {"2^32 + 3 keeps 3", "2^32 + 3", 3},
        {"an unsigned all-ones pattern", "4294967295", -1},
        {"far beyond: low bits after rounding", "2^40 + 2^31 + 0.5", INT_MIN},
        {"a huge number", "1e300", 0},
        {"not a number", "0/0", 0},
        {"infinity", "1/0", 0},
        {"minus infinity", "-1/0", 0},
        {"a numeric string in a setter", "'2.5'", 2},
    };
    for (const IntegerCase& c : cases) {
        // Reset to a value no case expects, so a call that wrote nothing fails.
        gauge.count = 12345;
        // First through the setter row, which also takes the numeric string.
        run(std::string("Probe.Gauge_set_count(g, ") + c.luaValue + ")");
        EXPECT_EQ(gauge.count, c.expected) << c.name;
    }
    for (const IntegerCase& c : cases) {
        if (std::string(c.luaValue).front() == '\'')
            continue;  // required slots take numbers only
        gauge.count = 12345;
        // Then through a method's required slot, with the same cases.
        run(std::string("Probe.Gauge_setInteger(g, ") + c.luaValue + ")");
        EXPECT_EQ(gauge.count, c.expected) << c.name;
    }
}

TEST_F(BindingConventionTest, UnsignedParametersTakeTheSameBitPattern)
{
    run("Probe.Gauge_setUnsigned(g, 4294967295)");
    EXPECT_EQ(gauge.mask, 0xFFFFFFFFu);
    // -2 passes the bits of the int -2, 0xFFFFFFFE.
    run("Probe.Gauge_setUnsigned(g, -2)");
    EXPECT_EQ(gauge.mask, 0xFFFFFFFEu);
}

TEST_F(BindingConventionTest, IntegerResultsComeBackAs32BitValues)
{
    run("ones = Probe.Gauge_allOnes(g); npos = Probe.Gauge_notFound(g); "
        "neg = Probe.Gauge_negative(g)");
    // Integer results keep their low 32 bits, read as signed: the all-ones value and npos both
    // come back as -1.
    EXPECT_EQ(lua.number("ones"), -1);
    EXPECT_EQ(lua.number("npos"), -1);
    EXPECT_EQ(lua.number("neg"), -5);
}

TEST_F(BindingConventionTest, ArgumentsAreConvertedByTheirDeclaredKinds)
{
    run("Probe.Gauge_setNumbers(g, 0.1, 0.1)");
    // A Number slot keeps the double 0.1 exactly, and a float slot rounds it to 0.1f.
    EXPECT_EQ(gauge.level, 0.1);
    EXPECT_EQ(gauge.single, 0.1f);
    // The Lua literal holds a NUL byte, and all 3 bytes reach the String.
    run("Probe.Gauge_setLabel(g, 'a\\0b')");
    EXPECT_EQ(gauge.label.getSTLString(), std::string("a\0b", 3));
    run("Probe.Gauge_setPeer(g, d)");
    EXPECT_EQ(gauge.peer, &dial);
    // After the call, changing v's x leaves gauge.offset alone, because the row passed a copy.
    run("v = Probe.Vector3(1, 2, 3); Probe.Gauge_setOffset(g, v); Probe.Vector3_set_x(v, 9)");
    EXPECT_EQ(gauge.offset.x, 1) << "a value argument is a copy";
    EXPECT_EQ(gauge.offset.z, 3);
    // An object made by a constructor row stays until a delete row frees it.
    run("Probe.delete_Vector3(v)");
}

TEST_F(BindingConventionTest, ExtraArgumentsAreIgnored)
{
    // Three extra arguments after the one the row reads change nothing.
    run("Probe.Gauge_setInteger(g, 3, 'extra', {})");
    EXPECT_EQ(gauge.count, 3);
}

struct ErrorCase {
    const char* name;
    const char* code;
    const char* message;
};

TEST_F(BindingConventionTest, ArgumentChecksRaiseLuasStandardErrorsBeforeAnythingRuns)
{
    // Each call fails in its argument checks with Lua's standard message, before the method runs.
    const ErrorCase cases[] = {
        {"a numeric string is no number", "Probe.Gauge_setNumbers(g, '1', 2)",
         "bad argument #2 to 'Gauge_setNumbers' (number expected, got string)"},
        {"a number is no string", "Probe.Gauge_setLabel(g, 5)",
         "bad argument #2 to 'Gauge_setLabel' (string expected, got number)"},
        {"nil is no boolean", "Probe.Gauge_setFlag(g, nil)",
         "bad argument #2 to 'Gauge_setFlag' (boolean expected, got nil)"},
        {"a missing handle", "Probe.Gauge_setPeer(g)",
         "bad argument #2 to 'Gauge_setPeer' (userdata expected, got no value)"},
        {"a full userdata is no handle", "Probe.Gauge_setPeer(g, io.stdout)",
         "(userdata expected, got userdata)"},
        {"a table as the object", "Probe.Gauge_setInteger({}, 1)",
         "bad argument #1 to 'Gauge_setInteger' (userdata expected, got table)"},
        {"a bad self in method syntax", "local t = {set = Probe.Gauge_setInteger}; t:set(1)",
         "calling 'set' on bad self (userdata expected, got table)"},
        {"a static row reads from slot 2", "Probe.Gauge_twice(4)",
         "bad argument #2 to 'Gauge_twice' (number expected, got no value)"},
        {"delete given nil", "Probe.delete_Gauge(nil)",
         "bad argument #1 to 'delete_Gauge' (userdata expected, got nil)"},
        {"a constructor reads from slot 1", "Probe.GaugeAt('x')",
         "bad argument #1 to 'GaugeAt' (number expected, got string)"},
        // A text converted before the failing check would leak its heap bytes.
        {"every slot is checked before any is converted",
         "Probe.Gauge_takeAll(g, 1, 2, true, 'a text longer than a short string buffer', d)",
         "bad argument #7 to 'Gauge_takeAll' (userdata expected, got no value)"},
        {"a null handle where the row reads through it", "Probe.Gauge_setOffset(g, null)",
         "bad argument #2 to 'Gauge_setOffset' (null handle)"},
        {"a null object", "Probe.Gauge_setInteger(null, 1)",
         "bad argument #1 to 'Gauge_setInteger' (null handle)"},
    };
    for (const ErrorCase& c : cases) {
        // Matches part of the message, which may carry more text around it; calls staying at 0
        // shows that the method never ran.
        EXPECT_THAT(lua.run(c.code), HasSubstr(c.message)) << c.name;
        EXPECT_EQ(gauge.calls, 0) << c.name;
    }
    // Failed calls leave nothing on the Lua stack.
    EXPECT_EQ(lua_gettop(lua.state()), 0);
}

struct OptionalCase {
    const char* name;
    const char* arguments;
    Configured expected;
};

TEST_F(BindingConventionTest, OptionalSlotsAreTakenOnlyWhenTheirKindIsPresent)
{
    // Typed void* so that it compares with Configured::peer.
    void* const none = nullptr;
    const Configured defaults{1.5, 7, "none", true, none};
    // Builds a case's expectation from the defaults with one change applied.
    auto with = [&](auto change) {
        Configured expected = defaults;
        change(expected);
        return expected;
    };
    // An optional slot takes its argument only when the value has the slot's kind; nil, a missing
    // value or another kind gives the default. A numeric string counts as a number and a number
    // counts as a text, but a table is no number, a boolean is no text, 0 is no boolean and a
    // number is no handle.
    const OptionalCase cases[] = {
        {"no optional argument", "", defaults},
        {"a numeric string is a number", "'2.5'", with([](Configured& e) { e.number = 2.5; })},
        {"a table is no number", "{}", defaults},
        {"an integer slot rounds", "nil, 2.5", with([](Configured& e) { e.integer = 2; })},
        {"a number is a text", "nil, nil, 12", with([](Configured& e) { e.text = "12"; })},
        {"a boolean is no text", "nil, nil, true", defaults},
        {"nil gives the boolean default", "nil, nil, nil, nil", defaults},
        {"false is taken", "nil, nil, nil, false", with([](Configured& e) { e.flag = false; })},
        {"a number is no boolean", "nil, nil, nil, 0", defaults},
        {"a handle is taken", "nil, nil, nil, nil, d",
         with([&](Configured& e) { e.peer = static_cast<Gauge*>(&dial); })},
        {"a number is no handle", "nil, nil, nil, nil, 5", defaults},
        {"each slot on its own", "nil, 3, nil, false",
         with([](Configured& e) { e.integer = 3, e.flag = false; })},
    };
    for (const OptionalCase& c : cases) {
        // Back to the sentinels, so this call must write every field.
        gauge.configured = {};
        // With no arguments this runs Probe.Gauge_configure(g); otherwise it adds ", " and the
        // case's arguments.
        run(std::string("Probe.Gauge_configure(g") + (*c.arguments ? ", " : "") + c.arguments +
            ")");
        const Configured& got = gauge.configured;
        EXPECT_EQ(got.number, c.expected.number) << c.name;
        EXPECT_EQ(got.integer, c.expected.integer) << c.name;
        EXPECT_EQ(got.text, c.expected.text) << c.name;
        EXPECT_EQ(got.flag, c.expected.flag) << c.name;
        EXPECT_EQ(got.peer, c.expected.peer) << c.name;
    }
}

TEST_F(BindingConventionTest, ConstructorsMakeANewObjectWithTheirDefaults)
{
    // GaugeAt(2) takes the defaults 7 and "unnamed" for its last two parameters; the second call
    // gives all three.
    run("a = Probe.GaugeAt(2); b = Probe.GaugeAt(2, 3, 'named')");
    const auto* a = static_cast<Gauge*>(lua.handle("a"));
    const auto* b = static_cast<Gauge*>(lua.handle("b"));
    ASSERT_NE(a, nullptr);
    // The two calls made two different objects.
    ASSERT_NE(a, b);
    EXPECT_EQ(a->count, 7);
    EXPECT_EQ(a->label.getSTLString(), "unnamed");
    EXPECT_EQ(b->count, 3);
    EXPECT_EQ(b->label.getSTLString(), "named");
    const int before = gaugesDestroyed;
    // Each delete runs a destructor, so the count rises by two.
    run("Probe.delete_Gauge(a); Probe.delete_Gauge(b)");
    EXPECT_EQ(gaugesDestroyed, before + 2);
}

TEST_F(BindingConventionTest, DeleteRunsTheMostDerivedDestructorAndIgnoresNullHandles)
{
    const int gauges = gaugesDestroyed;
    const int dials = dialsDestroyed;
    // Deleting a Dial through the Gauge row runs both destructors, raising both counters by one;
    // deleting null adds nothing.
    run("Probe.delete_Gauge(Probe.Dial()); Probe.delete_Gauge(null)");
    EXPECT_EQ(dialsDestroyed, dials + 1);
    EXPECT_EQ(gaugesDestroyed, gauges + 1);
}

TEST_F(BindingConventionTest, VirtualMethodsRunTheOverrideOfTheObjectsClass)
{
    run("g_kind = Probe.Gauge_kind(g); d_kind = Probe.Gauge_kind(d)");
    EXPECT_EQ(lua.number("g_kind"), 1);
    EXPECT_EQ(lua.number("d_kind"), 2);
}

TEST_F(BindingConventionTest, PointerResultsAreRawAddressesOrNil)
{
    TaggedGauge tagged;
    lua.setHandle("t", &tagged);
    // A method that returns its own object gives back a handle equal to g, and a null result gives
    // nil.
    run("same = Probe.Gauge_itself(g) == g; nobody = Probe.Gauge_nobody(g); "
        "part = Probe.TaggedGauge_tagPart(t); tag = Probe.Tag_get_tag(part)");
    EXPECT_TRUE(lua.boolean("same"));
    EXPECT_EQ(lua.type("nobody"), LUA_TNIL);
    // The handle is the address of the Tag part, not the object's.
    EXPECT_EQ(lua.handle("part"), static_cast<Tag*>(&tagged));
    EXPECT_NE(lua.handle("part"), static_cast<void*>(&tagged));
    // The Tag getter reads 7 through the adjusted handle.
    EXPECT_EQ(lua.number("tag"), 7);
}

TEST_F(BindingConventionTest, ValueResultsAreNewCopiesEachCall)
{
    gauge.offset = Vector3(1, 2, 3);
    // Each call makes a new Vector3, so a and b differ, and setting a's x touches neither b nor
    // gauge.offset.
    run("a = Probe.Gauge_offsetCopy(g); b = Probe.Gauge_offsetCopy(g); "
        "Probe.Vector3_set_x(a, 8); bx = Probe.Vector3_get_x(b); different = a ~= b");
    EXPECT_TRUE(lua.boolean("different"));
    EXPECT_EQ(lua.number("bx"), 1);
    EXPECT_EQ(gauge.offset.x, 1);
    // Both copies are the script's to free.
    run("Probe.delete_Vector3(a); Probe.delete_Vector3(b)");
}

TEST_F(BindingConventionTest, StringResultsComeAsScriptStringsOrNewStringObjects)
{
    // Five bytes, with a NUL in the middle.
    gauge.label = String("ab\0cd", 5);
    run("text = Probe.Gauge_name(g); object = Probe.Gauge_nameObject(g)");
    EXPECT_EQ(lua.text("text"), "ab") << "a script string ends at the first NUL";
    const auto* object = static_cast<String*>(lua.handle("object"));
    ASSERT_NE(object, nullptr);
    // The new String object keeps all five bytes.
    EXPECT_EQ(object->getSTLString(), std::string("ab\0cd", 5));
    run("Probe.delete_String(object)");
}

TEST_F(BindingConventionTest, VoidRowsReturnNothing)
{
    // select('#', ...) counts the results, 0 here, so a void row pushes not even nil.
    run("count = select('#', Probe.Gauge_setInteger(g, 1))");
    EXPECT_EQ(lua.number("count"), 0);
}

TEST_F(BindingConventionTest, CellResultsAreEightZeroFilledBytes)
{
    run("ticks = Probe.Gauge_ticks(g); letter = Probe.Gauge_letterCode(g)");
    for (const char* name : {"ticks", "letter"}) {
        // The cell is taken over and deleted when the pointer goes out of scope.
        std::unique_ptr<ValueCell> cell(static_cast<ValueCell*>(lua.handle(name)));
        ASSERT_NE(cell, nullptr) << name;
        unsigned char bytes[sizeof(ValueCell)];
        std::memcpy(bytes, cell.get(), sizeof bytes);
        // 4 bytes for the unsigned int and 2 for the char16_t, the widths the row description
        // gives.
        const size_t width = std::string(name) == "ticks" ? 4 : 2;
        // Every byte past the value must be zero.
        for (size_t i = width; i < sizeof bytes; ++i)
            EXPECT_EQ(bytes[i], 0) << name << i;
        if (width == 4) {
            std::uint32_t value = 0;
            // The value sits at the start of the cell.
            std::memcpy(&value, bytes, 4);
            EXPECT_EQ(value, 0x89ABCDEFu);
        } else {
            char16_t value = 0;
            std::memcpy(&value, bytes, 2);
            EXPECT_EQ(value, u'\u00E9');
        }
    }
}

TEST_F(BindingConventionTest, CellArgumentsAreReadAtTheirExactWidth)
{
    // Exactly 4 or 2 bytes each: a wider read would overrun (and be caught).
    auto size = std::make_unique<std::uint32_t>(7);
    auto offset = std::make_unique<std::int32_t>(-2);
    auto letter = std::make_unique<char16_t>(u'A');
    auto key = std::make_unique<std::int32_t>(27);
    lua.setHandle("size", size.get());
    lua.setHandle("offset", offset.get());
    lua.setHandle("letter", letter.get());
    lua.setHandle("key", key.get());
    // size_t and long are read from 4-byte cells: 7 and -2 come through, with the sign of -2 kept.
    run("Probe.Gauge_setCells(g, size, offset, letter); Probe.Gauge_setKey(g, key)");
    EXPECT_EQ(gauge.size, 7u);
    EXPECT_EQ(gauge.offsetBytes, -2);
    EXPECT_EQ(gauge.letter, u'A');
    EXPECT_EQ(gauge.key, 27);
}

TEST_F(BindingConventionTest, OutReferencesWriteIntoTheRowsOwnCopies)
{
    run("v = Probe.Vector3(1, 2, 3); Probe.Gauge_readOut(g, 5, v); x = Probe.Vector3_get_x(v); "
        "Probe.delete_Vector3(v)");
    // calls at 1 shows that readOut ran, yet v's x stays 1 rather than 99.
    EXPECT_EQ(gauge.calls, 1);
    EXPECT_EQ(lua.number("x"), 1);
}

TEST_F(BindingConventionTest, FreeFunctionsTakeTheObjectFromSlot1)
{
    gauge.level = 2;
    // sumWith gets g from slot 1 and 0.5 from slot 2, giving 2 + 0.5; twice ignores slot 1 and
    // doubles 4.
    run("sum = Probe.Gauge_sumWith(g, 0.5); twice = Probe.Gauge_twice(nil, 4)");
    EXPECT_EQ(lua.number("sum"), 2.5);
    EXPECT_EQ(lua.number("twice"), 8);
}

TEST_F(BindingConventionTest, GettersPushScalarsAndStringsByValueAndOtherFieldsByAddress)
{
    gauge.level = 1.25;
    gauge.mask = 0xFFFFFFFFu;
    gauge.flag = true;
    gauge.label = "dial";
    run("level = Probe.Gauge_get_level(g); mask = Probe.Gauge_get_mask(g); "
        "flag = Probe.Gauge_get_flag(g); label = Probe.Gauge_get_label(g); "
        "offset = Probe.Gauge_get_offset(g); again = Probe.Gauge_get_offset(g); "
        "letter = Probe.Gauge_get_letter(g); count = Probe.Gauge_get_countAddress(g); "
        "Probe.Vector3_set_x(offset, 4)");
    EXPECT_EQ(lua.number("level"), 1.25);
    // The unsigned field's all-ones value reads as -1, as integer results do.
    EXPECT_EQ(lua.number("mask"), -1);
    EXPECT_TRUE(lua.boolean("flag"));
    EXPECT_EQ(lua.text("label"), "dial");
    // Non-scalar fields come back as the field's address, the same on each call.
    EXPECT_EQ(lua.handle("offset"), &gauge.offset);
    EXPECT_EQ(lua.handle("again"), &gauge.offset);
    EXPECT_EQ(lua.handle("letter"), &gauge.letter);
    // FieldAddress makes even an int field come back as its address.
    EXPECT_EQ(lua.handle("count"), &gauge.count);
    EXPECT_EQ(gauge.offset.x, 4) << "writes through a field address reach the object";
}

struct SetterCase {
    const char* name;
    const char* code;
    std::function<void(const Gauge&)> check;
};

TEST_F(BindingConventionTest, SettersConvertWithoutATypeCheck)
{
    // A setter converts whatever it gets without checking its kind. A non-numeric string or a
    // table gives 0, any value but nil and false is true, and a number becomes its text. '2.5'
    // reaches setKey as 2, with one call.
    const SetterCase cases[] = {
        {"a non-numeric string stores 0", "Probe.Gauge_set_level(g, 'abc')",
         [](const Gauge& g) { EXPECT_EQ(g.level, 0); }},
        {"a numeric string stores its number", "Probe.Gauge_set_level(g, '2.5')",
         [](const Gauge& g) { EXPECT_EQ(g.level, 2.5); }},
        {"an integer field rounds ties to even", "Probe.Gauge_set_count(g, 2.5)",
         [](const Gauge& g) { EXPECT_EQ(g.count, 2); }},
        {"a table stores integer 0", "Probe.Gauge_set_count(g, {})",
         [](const Gauge& g) { EXPECT_EQ(g.count, 0); }},
        {"0 is true", "Probe.Gauge_set_flag(g, 0)", [](const Gauge& g) { EXPECT_TRUE(g.flag); }},
        {"nil is false", "Probe.Gauge_set_flag(g, nil)",
         [](const Gauge& g) { EXPECT_FALSE(g.flag); }},
        {"a number's text", "Probe.Gauge_set_label(g, 12)",
         [](const Gauge& g) { EXPECT_EQ(g.label.getSTLString(), "12"); }},
        {"a set method gets the converted value once", "Probe.Gauge_set_key(g, '2.5')",
         [](const Gauge& g) { EXPECT_EQ(std::pair(g.key, g.calls), std::pair(2, 1)); }},
    };
    for (const SetterCase& c : cases) {
        // Every field a case checks is reset first.
        gauge.level = 9, gauge.count = 9, gauge.flag = false, gauge.label = "old";
        gauge.key = 9, gauge.calls = 0;
        run(c.code);
        SCOPED_TRACE(c.name);
        c.check(gauge);
    }
}

TEST_F(BindingConventionTest, AStringSetterRefusesValuesWithoutText)
{
    gauge.label = "old";
    // A text setter still raises for a table, which has no text, and the field keeps "old".
    EXPECT_THAT(lua.run("Probe.Gauge_set_label(g, {})"),
                HasSubstr("bad argument #2 to 'Gauge_set_label' (string expected, got table)"));
    EXPECT_EQ(gauge.label.getSTLString(), "old");
}

TEST_F(BindingConventionTest, ACppExceptionBecomesALuaErrorInTheScript)
{
    // pcall returns false, and the error carries the exception's message.
    run("ok, err = pcall(Probe.Gauge_fail, g)");
    EXPECT_FALSE(lua.boolean("ok"));
    EXPECT_THAT(lua.text("err"), HasSubstr("gauge broke"));
    // No ScriptCall is left open after the exception.
    EXPECT_EQ(ScriptCall::innermost(), nullptr);
}

TEST_F(BindingConventionTest, EngineCallsRunInsideAScriptCall)
{
    run("inside = Probe.Gauge_insideScriptCall(g)");
    EXPECT_TRUE(lua.boolean("inside"));
    // A direct C++ call runs outside any script call.
    EXPECT_FALSE(gauge.insideScriptCall());
}

// What a row says of itself (docs/scripting.md shows it): the kind of each
// slot, the defaults of the optional ones and the form of the result, from
// the same per-row data the row runs on.
// The description of the probe row of that name.
const RowDoc& docOf(const char* name)
{
    // A linear search up to the null-named row; an unknown name throws, failing the test instead
    // of reading past the table.
    for (const Row* row = probeRows; row->name; ++row) {
        if (std::strcmp(row->name, name) == 0)
            return *row->function.doc;
    }
    throw std::invalid_argument(name);
}

struct SlotCase {
    Kind kind;
    DefaultDoc::Form fallback;
    Number number;
    const char* text;
    int bytes;
};

void expectSlots(const RowDoc& doc, std::initializer_list<SlotCase> slots)
{
    // The counts must match first, so that indexing below stays in range.
    ASSERT_EQ(doc.args.size(), slots.size());
    size_t i = 0;
    for (const SlotCase& slot : slots) {
        SCOPED_TRACE(i);
        const SlotDoc& got = doc.args[i++];
        EXPECT_EQ(got.kind, slot.kind);
        EXPECT_EQ(got.bytes, slot.bytes);
        EXPECT_EQ(got.fallback.form, slot.fallback);
        EXPECT_EQ(got.fallback.number, slot.number);
        EXPECT_STREQ(got.fallback.text, slot.text);
    }
}

TEST(RowDescription, OptionalSlotsCarryTheDefaultsTheRowPasses)
{
    using Form = DefaultDoc::Form;
    const RowDoc& configure = docOf("Gauge_configure");
    EXPECT_EQ(configure.form, RowForm::method);
    // A true default is described as boolean with number 1, and nullptr as nil, beside the number
    // 1.5 and the text "none".
    expectSlots(configure, {{Kind::number, Form::number, 1.5, nullptr, 0},
                            {Kind::integer, Form::number, 7, nullptr, 0},
                            {Kind::text, Form::text, 0, "none", 0},
                            {Kind::boolean, Form::boolean, 1, nullptr, 0},
                            {Kind::handle, Form::nil, 0, nullptr, 0}});
    const RowDoc& gaugeAt = docOf("GaugeAt");
    EXPECT_EQ(gaugeAt.form, RowForm::constructor);
    // Only GaugeAt's first slot has no default, so it is required.
    expectSlots(gaugeAt, {{Kind::number, Form::required, 0, nullptr, 0},
                          {Kind::integer, Form::number, 7, nullptr, 0},
                          {Kind::text, Form::text, 0, "unnamed", 0}});
}

TEST(RowDescription, CellsCarryTheWidthTheRowReads)
{
    using Form = DefaultDoc::Form;
    // setCells' size_t and long slots read 4 bytes, and its char16_t slot reads 2.
    expectSlots(docOf("Gauge_setCells"), {{Kind::cell, Form::required, 0, nullptr, 4},
                                          {Kind::cell, Form::required, 0, nullptr, 4},
                                          {Kind::cell, Form::required, 0, nullptr, 2}});
    // Args<Cell<int>> turns setKey's int into a 4-byte cell.
    expectSlots(docOf("Gauge_setKey"), {{Kind::cell, Form::required, 0, nullptr, 4}});
}

TEST(RowDescription, ResultsAreDescribedAsTheRowPushesThem)
{
    struct Case {
        const char* name;
        const char* row;
        ResultForm form;
        const char* type;
        int bytes;
    };
    const Case cases[] = {
        {"void", "Gauge_setFlag", ResultForm::none, "", 0},
        {"script string", "Gauge_name", ResultForm::scriptString, "", 0},
        {"new String", "Gauge_nameObject", ResultForm::newString, "", 0},
        {"value copy", "Gauge_offsetCopy", ResultForm::newObject, "Vector3", 0},
        {"pointer", "Gauge_itself", ResultForm::handle, "Gauge", 0},
        {"size as integer", "Gauge_notFound", ResultForm::integer, "", 0},
        {"new cell", "Gauge_ticks", ResultForm::newCell, "unsigned int", 4},
        {"character cell", "Gauge_letterCode", ResultForm::newCell, "char16_t", 2},
        {"constructor", "GaugeAt", ResultForm::newObject, "Gauge", 0},
        {"field address", "Gauge_get_countAddress", ResultForm::fieldAddress, "int", 0},
        {"scalar field", "Gauge_get_level", ResultForm::number, "", 0},
        {"String field", "Gauge_get_label", ResultForm::scriptString, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResultDoc& result = docOf(c.row).result;
        EXPECT_EQ(result.form, c.form);
        // ends_with lets a type name carry a namespace prefix; the empty type always matches.
        EXPECT_TRUE(result.type.ends_with(c.type)) << result.type;
        EXPECT_EQ(result.bytes, c.bytes);
    }
}

TEST(RowDescription, EveryRowNamesItsFormAndDeleteRowsTheirClass)
{
    EXPECT_EQ(docOf("Gauge_twice").form, RowForm::staticMethod);
    EXPECT_EQ(docOf("Gauge_get_level").form, RowForm::getter);
    const RowDoc& setLevel = docOf("Gauge_set_level");
    EXPECT_EQ(setLevel.form, RowForm::setter);
    ASSERT_EQ(setLevel.args.size(), 1u);
    // A setter row describes one slot, the value, with the field's kind.
    EXPECT_EQ(setLevel.args[0].kind, Kind::number);
    const RowDoc& deleteGauge = docOf("delete_Gauge");
    EXPECT_EQ(deleteGauge.form, RowForm::destructor);
    // A delete row names the class it deletes and returns nothing.
    EXPECT_TRUE(deleteGauge.deletes.ends_with("Gauge")) << deleteGauge.deletes;
    EXPECT_EQ(deleteGauge.result.form, ResultForm::none);
}

}  // namespace
