// The GLSL module's work that needs no GL context: parameter values made
// from text, the automatic parameter codes, the "param" and shader definition
// grammar up to the link, GLSL bindings, and programs whose source cannot be
// read. Any GL call here would abort the process (no context is current).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "CapturedOutput.h"
#include "FakeRenderer.h"
#include "ZarnCoreServices.h"
#include "ZarnGLSLProgram.h"
#include "ZarnGLSLShaderBinding.h"
#include "ZarnGLSLShaderModule.h"
#include "ZarnImage.h"
#include "ZarnMathTesting.h"
#include "ZarnResourceManager.h"

using namespace Zarnock;
using testing::HasSubstr;

namespace {

// Reads value data as a Vector3 without checking the type it was made for; each caller decides
// when that read fits.
const Vector3* asVector(const std::shared_ptr<void>& data)
{
    return static_cast<const Vector3*>(data.get());
}

// Reads value data as a single Number.
Number asNumber(const void* data)
{
    return *static_cast<const Number*>(data);
}

// The element of the text, owned by the document the caller keeps.
TiXmlElement* parse(TiXmlDocument& document, const std::string& xml)
{
    document.Parse(xml.c_str());
    return document.RootElement();
}

}  // namespace

TEST(GLSLParamDataTest, TypeNamesAndValueTextsMakeTheirValues)
{
    struct Case {
        const char* name;
        const char* typeName;
        const char* value;
        int expectedType;
        bool hasValue;
        Vector3 expected;  // a Number value stands in x
        const char* expectedLog;
    };
    // Number3 text is split at every single space, so pieces are counted rather than numbers: "1 2
    // 3 " and "1  2 3" each give 4. A wrong count logs an error and leaves the value at 0 0 0, yet
    // the type is still PARAM_NUMBER3. A Number that is not numeric reads 0 with no log. Type
    // names are case-sensitive, and "auto" and unknown names give PARAM_NONE with no data.
    const Case cases[] = {
        {"a Number", "Number", "0.5", PARAM_NUMBER, true, {0.5, 0, 0}, ""},
        {"a Number that is not a number reads 0", "Number", "bright", PARAM_NUMBER, true, {}, ""},
        {"a Number3 of three values", "Number3", "1 2 3", PARAM_NUMBER3, true, {1, 2, 3}, ""},
        {"a Number3 of two values",
         "Number3",
         "1 2",
         PARAM_NUMBER3,
         true,
         {0, 0, 0},
         "Error: A Number3 must have 3 values (2 provided)!\n"},
        {"a blank after the last value is a fourth piece",
         "Number3",
         "1 2 3 ",
         PARAM_NUMBER3,
         true,
         {0, 0, 0},
         "Error: A Number3 must have 3 values (4 provided)!\n"},
        {"two blanks make an empty piece",
         "Number3",
         "1  2 3",
         PARAM_NUMBER3,
         true,
         {0, 0, 0},
         "Error: A Number3 must have 3 values (4 provided)!\n"},
        {"type names are case-sensitive", "number", "0.5", PARAM_NONE, false, {}, ""},
        {"auto has no value", "auto", "ZARN_CLEARCOLOR", PARAM_NONE, false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the call so each case shows the type createParamData writes, PARAM_NONE
        // included.
        int type = -1;
        CaptureStderr();
        const std::shared_ptr<void> data =
            GLSLProgramParam::createParamData(&type, c.typeName, c.value);
        EXPECT_EQ(GetCapturedStderr(), c.expectedLog);
        EXPECT_EQ(type, c.expectedType);
        ASSERT_EQ(data != nullptr, c.hasValue);
        if (c.hasValue) {
            // A tolerance of 0 means exact equality; the expected values 0.5, 1, 2 and 3 are exact
            // in binary.
            EXPECT_TRUE(vectorsNear(*asVector(data), c.expected, 0));
        }
    }
}

TEST(GLSLParamDataTest, ANumberReadAsThreeNumbersStaysInsideItsValue)
{
    int type = PARAM_NONE;
    const std::shared_ptr<void> number = GLSLProgramParam::createParamData(&type, "Number", "0.75");
    EXPECT_EQ(asNumber(number.get()), 0.75);
    // A binding's "Number" may override a program's "Number3": the value is
    // read as three numbers, which must stay within what was allocated.
    EXPECT_TRUE(vectorsNear(*asVector(number), Vector3(0.75, 0, 0), 0));
}

TEST(GLSLParamDataTest, AutomaticIdsGiveTheirCodes)
{
    struct Case {
        const char* id;
        bool known;
        int code;
    };
    // From the table: area light i has position 12+2i and colour 13+2i for i from 0 to 7, so
    // colour 3 is 19. Spot light i has position 30+3i, colour 31+3i and direction 32+3i for i from
    // 0 to 3, so direction 3 is 41. Spot texture matrix i is 42+i. Higher indices, other letter
    // case, trailing blanks and the empty id are unknown.
    const Case cases[] = {
        {"ZARN_MODELVIEWPROJ_MATRIX", true, 0},
        {"ZARN_MODELVIEW_MATRIX", true, 2},
        {"ZARN_MODELVIEW_INVERSE_MATRIX", true, 3},
        {"ZARN_EXPOSURE_LEVEL", true, 7},
        {"ZARN_CLEARCOLOR", true, 10},
        {"ZARN_AMBIENTCOLOR", true, 11},
        {"ZARN_AREA_LIGHT_POSITION_0", true, 12},
        {"ZARN_AREA_LIGHT_COLOR_0", true, 13},
        {"ZARN_AREA_LIGHT_COLOR_3", true, 19},
        {"ZARN_AREA_LIGHT_POSITION_7", true, 26},
        {"ZARN_AREA_LIGHT_COLOR_7", true, 27},
        {"ZARN_SPOT_LIGHT_POSITION_0", true, 30},
        {"ZARN_SPOT_LIGHT_COLOR_0", true, 31},
        {"ZARN_SPOT_LIGHT_DIRECTION_2", true, 38},
        {"ZARN_SPOT_LIGHT_DIRECTION_3", true, 41},
        {"ZARN_SPOT_LIGHT_TEXTUREMATRIX_0", true, 42},
        {"ZARN_SPOT_LIGHT_TEXTUREMATRIX_1", true, 43},
        {"ZARN_SPOT_LIGHT_TEXTUREMATRIX_3", true, 45},
        {"ZARN_AREA_LIGHT_POSITION_8", false, 0},
        {"ZARN_SPOT_LIGHT_POSITION_4", false, 0},
        {"zarn_clearcolor", false, 0},
        {"ZARN_CLEARCOLOR ", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Starting at -1 lets the unknown cases show that findAutoID leaves the code untouched.
        int code = -1;
        EXPECT_EQ(GLSLProgramParam::findAutoID(c.id, &code), c.known);
        if (c.known) {
            EXPECT_EQ(code, c.code);
        } else {
            EXPECT_EQ(code, -1) << "an unknown id leaves the code alone";
        }
    }
}

TEST(GLSLModuleWithoutContextTest, AcceptsExactlyVertAndFrag)
{
    GLSLShaderModule module;
    // Matching is exact and case-sensitive: only "vert" and "frag" are accepted.
    const std::pair<const char*, bool> cases[] = {
        {"vert", true},  {"frag", true}, {"VERT", false},  {"Frag", false},
        {"glsl", false}, {"", false},    {"vert ", false}, {"vertex", false},
    };
    for (const auto& [extension, accepted] : cases) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(module.acceptsExtension(extension), accepted);
    }
    // The module reports "glsl" as its shader type, while refusing that string as a program file
    // extension.
    EXPECT_EQ(module.getShaderType().getSTLString(), "glsl");
}

TEST(GLSLModuleWithoutContextTest, AnotherExtensionGivesNoProgramAndNoLogLine)
{
    GLSLShaderModule module;
    CaptureStderr();
    // Refused extensions give null before anything is logged, and no program is listed afterwards.
    EXPECT_EQ(module.createProgramFromFile("glsl", "shaders/water.glsl"), nullptr);
    EXPECT_EQ(module.createProgramFromFile("VERT", "shaders/water.VERT"), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_TRUE(module.getPrograms().empty());
}

TEST(GLSLModuleWithoutContextTest, AnUnreadableSourceStillGivesAProgramWithoutAShaderObject)
{
    GLSLShaderModule module;
    CaptureStderr();
    // The program is still returned and listed in getPrograms although its source could not be
    // read.
    std::unique_ptr<GLSLProgram> program(
        module.createProgramFromFile("vert", "/no/such/folder/a.vert"));
    const std::string log = GetCapturedStderr();
    ASSERT_NE(program, nullptr);
    EXPECT_THAT(log, HasSubstr("Adding GLSL vertex program /no/such/folder/a.vert\n"));
    EXPECT_THAT(log, HasSubstr("Error reading GLSL source /no/such/folder/a.vert\n"));
    EXPECT_EQ(program->getType(), PROGRAM_VERTEX);
    // shaderID 0 means no shader object was made, which also keeps GL out of this context-free
    // test.
    EXPECT_EQ(program->shaderID, 0u);
    ASSERT_EQ(module.getPrograms().size(), 1u);
    EXPECT_EQ(module.getPrograms()[0], program.get());

    // Reloading from the same missing file keeps the program as it was.
    program->setResourcePath("/no/such/folder/a.vert");
    module.reloadPrograms();
    EXPECT_EQ(program->shaderID, 0u);
}

TEST(GLSLModuleWithoutContextTest, ParamElementsAppendTheirRecords)
{
    struct Case {
        const char* name;
        const char* xml;
        bool appended;
        bool isAuto;
        int autoID;
        int paramType;
        Vector3 defaultValue;  // checked when the type has a value
    };
    // Each of name, type and default is required, and id as well when the type is auto; a missing
    // one appends nothing and logs an error "without" the attribute. An unknown auto id still
    // appends, as a user parameter with no value. An unknown type appends with PARAM_NONE and no
    // default.
    const Case cases[] = {
        {"an automatic id",
         R"(<param name="lightColor" type="auto" id="ZARN_AREA_LIGHT_COLOR_3"/>)",
         true,
         true,
         19,
         PARAM_NONE,
         {}},
        {"an unknown automatic id makes a user parameter without value",
         R"(<param name="lightColor" type="auto" id="ZARN_SUNLIGHT"/>)",
         true,
         false,
         0,
         PARAM_NONE,
         {}},
        {"a Number",
         R"(<param name="level" type="Number" default="0.5"/>)",
         true,
         false,
         0,
         PARAM_NUMBER,
         {0.5, 0, 0}},
        {"a Number3",
         R"(<param name="tint" type="Number3" default="1 2 3"/>)",
         true,
         false,
         0,
         PARAM_NUMBER3,
         {1, 2, 3}},
        {"an unknown type",
         R"(<param name="level" type="Float" default="1"/>)",
         true,
         false,
         0,
         PARAM_NONE,
         {}},
        {"no name", R"(<param type="Number" default="1"/>)", false, false, 0, 0, {}},
        {"no type", R"(<param name="level" default="1"/>)", false, false, 0, 0, {}},
        {"auto without an id", R"(<param name="level" type="auto"/>)", false, false, 0, 0, {}},
        {"no default", R"(<param name="level" type="Number"/>)", false, false, 0, 0, {}},
    };
    // One module serves every case; each case gets its own program and document, so params starts
    // empty.
    GLSLShaderModule module;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLSLProgram program(PROGRAM_FRAGMENT);
        TiXmlDocument document;
        CaptureStderr();
        module.addParamToProgram(&program, parse(document, c.xml));
        const std::string log = GetCapturedStderr();
        if (!c.appended) {
            EXPECT_TRUE(program.params.empty());
            EXPECT_THAT(log, HasSubstr("Error: GLSL \"param\" element without"));
            continue;
        }
        ASSERT_EQ(program.params.size(), 1u);
        const GLSLProgramParam& param = program.params[0];
        EXPECT_EQ(param.name.getSTLString(), document.RootElement()->Attribute("name"));
        EXPECT_EQ(param.isAuto, c.isAuto);
        EXPECT_EQ(param.autoID, c.autoID);
        EXPECT_EQ(param.paramType, c.paramType);
        // A default value exists exactly when the type is one that has a value.
        EXPECT_EQ(param.defaultData != nullptr, c.paramType != PARAM_NONE);
        if (param.defaultData) {
            EXPECT_TRUE(vectorsNear(*asVector(param.defaultData), c.defaultValue, 0));
        }
    }
}

TEST(GLSLModuleWithoutContextTest, NodesThatAreNotElementsAddNothing)
{
    GLSLShaderModule module;
    GLSLProgram program(PROGRAM_FRAGMENT);
    // A comment node is not an element, even when its text is "param"; a null node is also taken
    // without effect.
    TiXmlComment comment("param");
    module.addParamToProgram(&program, &comment);
    module.addParamToProgram(&program, nullptr);
    EXPECT_TRUE(program.params.empty());
}

// Definitions whose walk ends before a link: programs registered in the
// services' resource manager, never compiled (no shader object).
class GLSLDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The services become the current instance, so definitions look up their programs by name
        // in this resource manager.
        services = new CoreServices();
        CoreServices::setInstance(services);
        vertex = registerProgram("plain.vert", PROGRAM_VERTEX);
        fragment = registerProgram("plain.frag", PROGRAM_FRAGMENT);
    }
    void TearDown() override { delete services; }

    GLSLProgram* registerProgram(const char* name, int type)
    {
        // Programs are made without any GL call and registered under the name that a definition's
        // source attribute refers to.
        auto* program = new GLSLProgram(type);
        program->setResourceName(name);
        services->getResourceManager()->addResource(program);
        return program;
    }

    Shader* shaderFrom(const std::string& xml)
    {
        TiXmlDocument document;
        // The document is local, so createShader must be done with the element before it returns.
        return module.createShader(parse(document, xml));
    }

    GLSLShaderModule module;
    CoreServices* services = nullptr;
    GLSLProgram* vertex = nullptr;
    GLSLProgram* fragment = nullptr;
};

TEST_F(GLSLDefinitionTest, AMissingFragmentProgramGivesNoShaderButTheVertexParamsStay)
{
    CaptureStderr();
    Shader* shader = shaderFrom(R"(<shader name="water" type="glsl">
        <vp source="plain.vert"><params>
            <param name="level" type="Number" default="0.5"/>
            <param name="sun" type="auto" id="ZARN_AREA_LIGHT_POSITION_0"/>
        </params></vp>
        <fp source="missing.frag"/>
    </shader>)");
    const std::string log = GetCapturedStderr();
    EXPECT_EQ(shader, nullptr);
    // The lookup of the missing program logs the requested name and its null result.
    EXPECT_THAT(log, HasSubstr("requested missing.frag\nreturn NULL\n"));
    // The vp's params are added while the definition is walked, before the fp is resolved, so they
    // stay on the shared program when the shader fails.
    ASSERT_EQ(vertex->params.size(), 2u);
    EXPECT_EQ(vertex->params[0].name.getSTLString(), "level");
    EXPECT_EQ(vertex->params[1].autoID, AUTO_AREA_LIGHT_POSITION_0);
    // A failed definition adds nothing to module.shaders.
    EXPECT_TRUE(module.shaders.empty());
}

TEST_F(GLSLDefinitionTest, WalksThatEndWithoutBothProgramsGiveNoShader)
{
    struct Case {
        const char* name;
        const char* xml;
    };
    // Children are walked in order, and each vp or fp sets its slot, so a later vp with a missing
    // source replaces an earlier found program with null. A comment, an element name in another
    // letter case, or a vp without source sets nothing.
    const Case cases[] = {
        {"a later vp naming a missing program empties the slot",
         R"(<shader name="s"><vp source="plain.vert"/><fp source="plain.frag"/>
                <vp source="gone.vert"/></shader>)"},
        {"a comment is not a vp",
         R"(<shader name="s"><!--vp--><fp source="plain.frag"/></shader>)"},
        {"names are case-sensitive",
         R"(<shader name="s"><VP source="plain.vert"/><fp source="plain.frag"/></shader>)"},
        {"a vp without source fills nothing",
         R"(<shader name="s"><vp/><fp source="plain.frag"/></shader>)"},
        {"no children", R"(<shader name="s"/>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStderr();
        EXPECT_EQ(shaderFrom(c.xml), nullptr);
        GetCapturedStderr();
    }
    EXPECT_TRUE(module.shaders.empty());
}

TEST_F(GLSLDefinitionTest, ADefinitionWithoutANameIsSkippedBeforeLinking)
{
    CaptureStderr();
    EXPECT_EQ(shaderFrom(R"(<shader><vp source="plain.vert"/><fp source="plain.frag"/></shader>)"),
              nullptr);
    // A definition without a name is refused with a log line, even though both of its programs
    // exist.
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("Error: GLSL \"shader\" element without \"name\""));
}

TEST_F(GLSLDefinitionTest, ProgramsSharedByDefinitionsCollectEveryonesParams)
{
    // Only param elements inside a params child of the vp are read; a param directly under vp and
    // other elements inside params are skipped. The fp names no registered program, so both walks
    // fail after the vp's params are added.
    const char* definition = R"(<shader name="s">
        <vp source="plain.vert">
            <params><param name="a" type="Number" default="1"/></params>
            <param name="outside" type="Number" default="9"/>
            <params><param name="b" type="Number3" default="1 2 3"/><other/></params>
        </vp>
        <fp source="nothing.frag"/>
    </shader>)";
    CaptureStderr();
    shaderFrom(definition);
    shaderFrom(definition);
    GetCapturedStderr();
    std::vector<std::string> names;
    for (const GLSLProgramParam& param : vertex->params)
        names.push_back(param.name.getSTLString());
    // Each walk appends again with no check for names already present, so the two walks give a, b,
    // a, b.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST(GLSLShaderBindingTest, ClearTextureRemovesTheFirstEntryOfThatNameOnly)
{
    FakeTexture first(1, 1, nullptr, false, false, PIXEL_RGBA);
    FakeTexture normal(1, 1, nullptr, false, false, PIXEL_RGBA);
    FakeTexture second(1, 1, nullptr, false, false, PIXEL_RGBA);
    GLSLShaderBinding binding(nullptr);
    binding.addTexture("diffuse", &first);
    binding.addTexture("normal", &normal);
    binding.addTexture("diffuse", &second);
    // Two "diffuse" textures sit around "normal", and a cube map also uses the name "diffuse".
    binding.addCubemap("diffuse", nullptr);

    // Names compare case-sensitively, so neither call matches an entry.
    binding.clearTexture("Diffuse");
    binding.clearTexture("nothing");
    EXPECT_EQ(binding.textures.size(), 3u) << "no entry has those names";

    // Only the first "diffuse" goes, and the remaining entries keep their order.
    binding.clearTexture("diffuse");
    ASSERT_EQ(binding.textures.size(), 2u);
    EXPECT_EQ(binding.textures[0].texture, &normal);
    EXPECT_EQ(binding.textures[1].texture, &second);
    EXPECT_EQ(binding.textures[1].name.getSTLString(), "diffuse");
    EXPECT_EQ(binding.cubemaps.size(), 1u) << "cube maps are not cleared";
}

TEST(GLSLShaderBindingTest, AddParamMakesLocalParametersFromText)
{
    GLSLShaderBinding binding(nullptr);
    binding.addParam("Number", "level", "0.5");
    binding.addParam("Number3", "tint", "0.25 0.5 1");
    // "Colour" is not a type that createParamData knows; the local param is still added, with null
    // data.
    binding.addParam("Colour", "shade", "1");

    ASSERT_EQ(binding.getNumLocalParams(), 3);
    const LocalShaderParam* level = binding.getLocalParamByName("level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(asNumber(level->data), 0.5);
    const LocalShaderParam* tint = binding.getLocalParamByName("tint");
    ASSERT_NE(tint, nullptr);
    // Every value here is exact in binary, so a tolerance of 0 holds.
    EXPECT_TRUE(vectorsNear(*static_cast<const Vector3*>(tint->data), Vector3(0.25, 0.5, 1), 0));
    const LocalShaderParam* shade = binding.getLocalParamByName("shade");
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->data, nullptr) << "an unknown type makes no value";
}
