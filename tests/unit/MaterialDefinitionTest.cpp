// The material definition grammar: shader, cube-map and material elements
// parsed from small XML texts, built over a recording renderer, a fake
// shader module of type "glsl" and the services' resource registry.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "FakeRenderer.h"
#include "ScopedCoreServices.h"
#include "ZarnCoreServices.h"
#include "ZarnCubemap.h"
#include "ZarnImage.h"
#include "ZarnMaterial.h"
#include "ZarnMaterialManager.h"
#include "ZarnModule.h"
#include "ZarnResourceManager.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"
#include "ZarnTexture.h"
#include "fixtures/files/FileFixtures.h"

using namespace Zarnock;

namespace {

// Gives "null" for a missing resource, so a failed lookup still shows up in a recorded line.
std::string nameOf(const Resource* resource)
{
    return resource ? resource->getResourceName().getSTLString() : "null";
}

// A binding that writes down every input it is given, in order.
class RecordingBinding : public ShaderBinding {
public:
    explicit RecordingBinding(Shader* newShader) : ShaderBinding(newShader) {}
    void clearTexture(const String& name) override
    {
        // The text form lets a test compare the whole sequence a pass received against one list.
        inputs.push_back("clearTexture(" + name.getSTLString() + ")");
    }
    void addTexture(const String& name, Texture* texture) override
    {
        inputs.push_back("addTexture(" + name.getSTLString() + ", " + nameOf(texture) + ")");
        // The pointers are kept besides the names, so a test can check identity, for instance that
        // a target's own texture reached the pass.
        textures.push_back(texture);
    }
    void addParam(const String& type, const String& name, const String& value) override
    {
        inputs.push_back("addParam(" + type.getSTLString() + ", " + name.getSTLString() + ", " +
                         value.getSTLString() + ")");
    }
    void addCubemap(const String& name, Cubemap* cubemap) override
    {
        inputs.push_back("addCubemap(" + name.getSTLString() + ", " + nameOf(cubemap) + ")");
    }

    std::vector<std::string> inputs;
    std::vector<Texture*> textures;
};

// A shader of type GLSL whose bindings record their inputs, so a material's pass can be cast to
// RecordingBinding and read back.
class FakeGLSLShader : public Shader {
public:
    FakeGLSLShader() : Shader(SHADER_TYPE_GLSL) {}
    ShaderBinding* createBinding() override { return new RecordingBinding(this); }
};

// Makes a FakeGLSLShader named by the definition's "name" attribute.
class FakeShaderModule : public ZarnockShaderModule {
public:
    // The default type matches the glsl attribute of the definitions; another type gives a module
    // the manager must not ask for glsl shaders.
    explicit FakeShaderModule(const char* newType = "glsl") : type(newType) {}
    // Accepting no file extensions, the module only builds shaders from XML definitions.
    bool acceptsExtension(const String&) override { return false; }
    Resource* createProgramFromFile(const String&, const String&) override { return nullptr; }
    String getShaderType() override { return type; }
    Shader* createShader(TiXmlNode* definition) override
    {
        // The counter tells the tests which module the manager picked and how often.
        ++shadersAsked;
        auto* shader = new FakeGLSLShader();
        shader->setName(definition->ToElement()->Attribute("name"));
        shaders.push_back(shader);
        return shader;
    }
    bool applyShaderMaterial(Renderer*, Material*, ShaderBinding*, unsigned int) override
    {
        return false;
    }
    void clearShader() override {}
    void reloadPrograms() override {}

    int shadersAsked = 0;

private:
    String type;
};

// Splits on newline without keeping the separators; a final newline adds no empty line, so
// "a\nb\n" gives {"a", "b"}, while "a\n\nb" keeps its empty middle line and empty text gives no
// lines.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        // With no newline left, find gives npos and the substr above takes the rest; start then
        // jumps to the end and the loop stops.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

class MaterialDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 800 by 600 size is what unsized and normalized render targets are measured against
        // in the tests below.
        renderer.Resize(800, 600);
        manager.addShaderModule(&module);
        // The cube map test reads the registry's front resource as this fallback texture, so this
        // registration must stay the first.
        registry()->addResource(texture("default.png"));
    }
    void TearDown() override
    {
        // Materials go through destroy, which also frees their render-target textures.
        for (Material* material : materials)
            destroy(material);
    }

    ResourceManager* registry() { return services->getResourceManager(); }

    Texture* texture(const char* name)
    {
        // A 1 by 1 RGBA texture with no pixel data, named but not registered; callers decide
        // whether the registry sees it.
        auto* made = new FakeTexture(1, 1, nullptr, false, false, PIXEL_RGBA);
        made->setResourceName(name);
        return made;
    }
    Texture* registeredTexture(const char* name)
    {
        Texture* made = texture(name);
        registry()->addResource(made);
        return made;
    }
    Shader* registeredShader(const char* name)
    {
        auto* shader = new FakeGLSLShader();
        shader->setName(name);
        // Named both ways, then registered, so the name references in the definitions below
        // resolve to this very object.
        shader->setResourceName(name);
        registry()->addResource(shader);
        return shader;
    }

    // The root element of the text; the document lives with the fixture.
    TiXmlElement* parse(const char* xml)
    {
        // TinyXML elements belong to their document, so each document is kept for the fixture's
        // whole life and the returned element stays valid.
        documents.push_back(std::make_unique<TiXmlDocument>());
        documents.back()->Parse(xml);
        // A parse error fails the test but still returns whatever root there is, which may be
        // null.
        EXPECT_FALSE(documents.back()->Error()) << xml;
        return documents.back()->RootElement();
    }

    // Builds the material, keeping stdout and the log of the build.
    Material* material(const char* xml)
    {
        TiXmlElement* element = parse(xml);
        // Stderr holds the registry's lookup trace and the Error lines, stdout the target binding
        // messages; each is kept apart for the checks.
        CaptureStdout();
        CaptureStderr();
        Material* made = manager.materialFromXMLNode(element);
        log = GetCapturedStderr();
        printed = GetCapturedStdout();
        // Only made materials are kept for TearDown; a null result needs no cleanup.
        if (made)
            materials.push_back(made);
        return made;
    }
    RecordingBinding* pass(Material* made, unsigned int index)
    {
        // Null when the pass binding is not a RecordingBinding, as for a fixed pass.
        return dynamic_cast<RecordingBinding*>(made->getShaderBinding(index));
    }

    // Render-target colour textures stay with whoever holds them: here the test.
    void destroy(Material* made)
    {
        // The pointers are gathered first because the targets holding them are gone once the
        // material is deleted.
        std::vector<Texture*> colours;
        for (int i = 0; i < made->getNumShaderRenderTargets(); ++i) {
            colours.push_back(made->getShaderRenderTarget(i)->texture);
        }
        // Whatever the destructor writes to stderr is captured and dropped.
        CaptureStderr();
        delete made;
        GetCapturedStderr();
        for (Texture* colour : colours)
            delete colour;
    }

    // Members are built in this order and destroyed in reverse: the renderer comes before the
    // services built over it and outlives them.
    FakeRenderer renderer;
    // Added to the manager in SetUp; declared before the manager, it outlives every call the
    // manager can make to it.
    FakeShaderModule module;
    ScopedCoreServices services{&renderer};
    MaterialManager manager;
    std::vector<std::unique_ptr<TiXmlDocument>> documents;
    // Raw pointers owned by the test; TearDown deletes them through destroy.
    std::vector<Material*> materials;
    std::string log;
    std::string printed;
};

TEST_F(MaterialDefinitionTest, ShaderDefinitionsGoToTheModuleOfTheirType)
{
    struct Case {
        const char* name;
        const char* xml;
        bool made;
        int areaLights;
        int spotLights;
    };
    // Counts are read as integers, so "3x" gives 3; the type is matched as exact text, so "GLSL"
    // and "cg" find no module and no shader is asked for.
    const Case cases[] = {
        {"glsl with light counts",
         "<s type=\"glsl\" name=\"Lit\" numAreaLights=\"2\" numSpotLights=\"1\"/>", true, 2, 1},
        {"missing counts are 0", "<s type=\"glsl\" name=\"Flat\"/>", true, 0, 0},
        {"counts read as integers", "<s type=\"glsl\" name=\"N\" numAreaLights=\"3x\"/>", true, 3,
         0},
        {"no type", "<s name=\"Lit\"/>", false, 0, 0},
        {"type no module serves", "<s type=\"cg\" name=\"Lit\"/>", false, 0, 0},
        {"type in capitals", "<s type=\"GLSL\" name=\"Lit\"/>", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the counter before and after checks that a made shader cost exactly one module
        // call and a refused one none.
        const int askedBefore = module.shadersAsked;
        // The test owns the returned shader; the unique_ptr deletes it at the end of the case.
        std::unique_ptr<Shader> shader(manager.createShaderFromXMLNode(parse(c.xml)));
        EXPECT_EQ(shader != nullptr, c.made);
        EXPECT_EQ(module.shadersAsked - askedBefore, c.made ? 1 : 0);
        if (!shader)
            continue;
        EXPECT_EQ(shader->numAreaLights, c.areaLights);
        EXPECT_EQ(shader->numSpotLights, c.spotLights);
    }
    EXPECT_EQ(manager.createShaderFromXMLNode(nullptr), nullptr);
}

TEST_F(MaterialDefinitionTest, TheLastModuleOfATypeMakesTheShader)
{
    FakeShaderModule later;
    FakeShaderModule other("hlsl");
    // Two glsl modules now serve one type; the one added later is asked, and the hlsl module
    // never.
    manager.addShaderModule(&later);
    manager.addShaderModule(&other);
    std::unique_ptr<Shader> shader(
        manager.createShaderFromXMLNode(parse("<s type=\"glsl\" name=\"Lit\"/>")));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(later.shadersAsked, 1);
    EXPECT_EQ(module.shadersAsked, 0) << "its shader would be kept by nobody";
    EXPECT_EQ(other.shadersAsked, 0);
}

TEST_F(MaterialDefinitionTest, CubemapsTakeSixTextureNamesInTextOrder)
{
    const char* faces[] = {"px.png", "nx.png", "py.png", "ny.png", "pz.png", "nz.png"};
    std::vector<Texture*> registered;
    // Registered in face order, so registered[i] is the texture for the i-th name.
    for (const char* face : faces)
        registered.push_back(registeredTexture(face));
    TiXmlElement* element =
        parse("<c name=\"Sky\">px.png,nx.png,py.png,\n   ny.png,pz.png,nz.png</c>");

    // The condensed text has a blank after the third comma: " ny.png" is
    // looked up as written and falls back to the default texture.
    CaptureStderr();
    std::unique_ptr<Cubemap> cubemap(manager.cubemapFromXMLNode(element));
    // Each registry lookup writes a "requested" line; a failed one is followed by a request for
    // default.png.
    const std::vector<std::string> lines = linesOf(GetCapturedStderr());

    ASSERT_NE(cubemap, nullptr);
    EXPECT_EQ(cubemap->getResourceName().getSTLString(), "Sky");
    const std::vector<std::string> expectedLookups = {
        "requested nz.png", "requested pz.png", "requested  ny.png", "requested default.png",
        "requested py.png", "requested nx.png", "requested px.png"};
    EXPECT_EQ(lines, expectedLookups) << "lookups run from the sixth name to the first";
    // SetUp registered default.png first, so the registry's front resource is the fallback
    // texture.
    const std::string defaultTexture = FakeRenderer::text(registry()->getResources().front());
    // The renderer still receives the faces in text order, with the fallback in the fourth place
    // where " ny.png" failed.
    const std::string expectedCall = "createCubemap(" + FakeRenderer::text(registered[0]) + ", " +
                                     FakeRenderer::text(registered[1]) + ", " +
                                     FakeRenderer::text(registered[2]) + ", " + defaultTexture +
                                     ", " + FakeRenderer::text(registered[4]) + ", " +
                                     FakeRenderer::text(registered[5]) + ")";
    EXPECT_EQ(renderer.calls.back(), expectedCall);
}

TEST_F(MaterialDefinitionTest, BadCubemapDefinitionsGiveNullAndALogLine)
{
    struct Case {
        const char* name;
        const char* xml;
        const char* logged;
    };
    // A trailing comma leaves an empty seventh name, so six names and a comma count as seven; a
    // child element ahead of the text counts as no text.
    const Case cases[] = {
        {"five names", "<c name=\"Sky\">a,b,c,d,e</c>",
         "Error: A cubemap must contain 6 images \n"},
        {"seven names", "<c name=\"Sky\">a,b,c,d,e,f,g</c>",
         "Error: A cubemap must contain 6 images \n"},
        {"a trailing comma counts", "<c name=\"Sky\">a,b,c,d,e,f,</c>",
         "Error: A cubemap must contain 6 images \n"},
        {"no text", "<c name=\"Sky\"/>", "Error: c element without text, skipped\n"},
        {"a child element in place of the text", "<c name=\"Sky\"><x/>a,b,c,d,e,f</c>",
         "Error: c element without text, skipped\n"},
        {"no name", "<c>a,b,c,d,e,f</c>", "Error: c element without \"name\" attribute, skipped\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the count below sees only this case's calls.
        renderer.clearCalls();
        CaptureStderr();
        EXPECT_EQ(manager.cubemapFromXMLNode(parse(c.xml)), nullptr);
        EXPECT_EQ(GetCapturedStderr(), c.logged);
        EXPECT_EQ(renderer.countOf("createCubemap"), 0u);
    }
}

TEST_F(MaterialDefinitionTest, MaterialPropertiesAndColours)
{
    struct Case {
        const char* name;
        const char* xml;
        Number specularValue;
        Number specularStrength;
        Color specular;
        Color diffuse;
        const char* logged;  // a line the build logs, or ""
    };
    // A default Color; when no colour element takes effect the material keeps it, while
    // specularValue and specularStrength stay at 75 and 1.
    const Color white;
    // Colour text splits on any run of blanks or newlines, so "0.5    0.6  0.7 1" gives four
    // values; any other count is refused and leaves the colour as it was; text that is no number
    // reads as 0; unknown children, comments and loose text are skipped.
    const Case cases[] = {
        {"all set, colours on separate lines and with runs of blanks",
         "<anything name=\"M\"><specularValue>12.5</specularValue>"
         "<specularStrength>0.25</specularStrength>"
         "<specularColor>\n 0.1\n 0.2\n 0.3\n 0.4\n</specularColor>"
         "<diffuseColor>0.5    0.6  0.7 1</diffuseColor></anything>",
         12.5, 0.25, Color(0.1, 0.2, 0.3, 0.4), Color(0.5, 0.6, 0.7, 1.0), ""},
        {"three numbers are refused with their count",
         "<m name=\"M\"><specularColor>1 0 0</specularColor></m>", 75, 1, white, white,
         "Error: Incorrect number of values for specularColor (3 provided)!\n"},
        {"five diffuse numbers", "<m name=\"M\"><diffuseColor>1 1 1 1 1</diffuseColor></m>", 75, 1,
         white, white, "Error: Incorrect number of values for diffuseColor (5 provided)!\n"},
        {"text that is not a number reads as 0",
         "<m name=\"M\"><specularValue>shiny</specularValue></m>", 0, 1, white, white, ""},
        {"empty elements are skipped", "<m name=\"M\"><specularValue/><diffuseColor/></m>", 75, 1,
         white, white, "Error: specularValue element without text, skipped\n"},
        {"other children and comments are ignored",
         "<m name=\"M\"><!-- note --><specular>3</specular>text</m>", 75, 1, white, white, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Material* made = material(c.xml);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getName().getSTLString(), "M");
        EXPECT_DOUBLE_EQ(made->specularValue, c.specularValue);
        EXPECT_DOUBLE_EQ(made->specularStrength, c.specularStrength);
        // Both colours are compared channel by channel, each as a double.
        for (const auto& [got, want] : {std::pair{made->specularColor, c.specular},
                                        std::pair{made->diffuseColor, c.diffuse}}) {
            EXPECT_DOUBLE_EQ(got.r, want.r);
            EXPECT_DOUBLE_EQ(got.g, want.g);
            EXPECT_DOUBLE_EQ(got.b, want.b);
            EXPECT_DOUBLE_EQ(got.a, want.a);
        }
        // An empty logged text is found at position 0, so cases with no expected line always pass
        // this check.
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // No shader element, so no pass.
        EXPECT_EQ(made->getNumShaders(), 0);
    }
}

TEST_F(MaterialDefinitionTest, NullAndNonElementNodesGiveNothing)
{
    TiXmlComment comment("note");
    TiXmlText text("words");
    EXPECT_EQ(manager.materialFromXMLNode(nullptr), nullptr);
    // Comment and text nodes are not elements and give null as a null node does.
    EXPECT_EQ(manager.materialFromXMLNode(&comment), nullptr);
    EXPECT_EQ(manager.cubemapFromXMLNode(&text), nullptr);
    EXPECT_EQ(manager.createShaderFromXMLNode(&comment), nullptr);
    EXPECT_EQ(manager.setShaderFromXMLNode(nullptr), nullptr);
    // An element without a name still makes a material, with an empty name.
    Material* nameless = material("<m/>");
    ASSERT_NE(nameless, nullptr);
    EXPECT_EQ(nameless->getName().getSTLString(), "");
}

TEST_F(MaterialDefinitionTest, PassShadersComeByNameOrAsTheirOwnFixedShader)
{
    Shader* lit = registeredShader("Lit");
    Material* made = material(
        "<m name=\"M\">"
        "<shader type=\"glsl\" name=\"Lit\"/>"
        "<shader name=\"Lit\"/>"
        "<shader type=\"fixed\"/>"
        "<shader name=\"Missing\"/>"
        "<shader/>"
        "</m>");
    ASSERT_EQ(made->getNumShaders(), 2) << "a typed glsl reference, an unknown and a nameless one "
                                           "give no pass";
    // Pointer equality: the pass uses the registered shader object, not one made from the
    // definition.
    EXPECT_EQ(made->getShader(0), lit);
    EXPECT_NE(dynamic_cast<RecordingBinding*>(made->getShaderBinding(0)), nullptr)
        << "the shader made the binding";
    // The fixed pass gets a FixedShaderBinding instead of a RecordingBinding.
    EXPECT_EQ(made->getShader(1)->getType(), SHADER_TYPE_FIXED);
    EXPECT_NE(dynamic_cast<FixedShaderBinding*>(made->getShaderBinding(1)), nullptr);
    EXPECT_NE(log.find("requested Missing\nreturn NULL\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Error: shader element without \"name\" attribute, skipped\n"),
              std::string::npos)
        << log;
}

TEST_F(MaterialDefinitionTest, SetShaderFromXMLNodeFollowsTheTypeAttribute)
{
    Shader* lit = registeredShader("Lit");
    // With no type the name is looked up; type glsl gives null here, neither a lookup nor a new
    // shader.
    EXPECT_EQ(manager.setShaderFromXMLNode(parse("<shader name=\"Lit\"/>")), lit);
    EXPECT_EQ(manager.setShaderFromXMLNode(parse("<shader type=\"glsl\" name=\"Lit\"/>")), nullptr);
    // A fixed element makes a new shader each time, which the caller keeps; here the unique_ptr.
    std::unique_ptr<Shader> fixed(manager.setShaderFromXMLNode(parse("<shader type=\"fixed\"/>")));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->getType(), SHADER_TYPE_FIXED);
    // Shows that the fixed shader is a new object, not the registered Lit.
    EXPECT_NE(fixed.get(), manager.setShaderFromXMLNode(parse("<shader name=\"Lit\"/>")));
}

TEST_F(MaterialDefinitionTest, PassInputsReachTheBindingInDocumentOrder)
{
    registeredShader("Lit");
    registeredTexture("stone.png");
    Texture* sky = texture("px.png");
    // A cube map made by the fake renderer from one texture in all six faces, named Sky so the
    // cubemap references below find it.
    std::unique_ptr<Cubemap> skybox(renderer.createCubemap(sky, sky, sky, sky, sky, sky));
    skybox->setResourceName("Sky");
    // The registry owns the cube map; the test keeps its own pointer for cleanup.
    registry()->addResource(skybox.release());
    delete sky;
    // The first textures and params sections give four inputs in order, skipping <other/>; the
    // cubemap straight under the shader is ignored; in the second textures section the unnamed,
    // unregistered rock.png becomes the default texture under an empty name, the texture without
    // text is logged and skipped, and the unknown Fog gives a null cube map; the param without
    // value is logged and skipped.
    Material* made = material(
        "<m name=\"M\"><shader name=\"Lit\">"
        "<textures><texture name=\"diffuse\">stone.png</texture><cubemap "
        "name=\"env\">Sky</cubemap></textures>"
        "<params><param name=\"gain\" type=\"Number\" value=\"0.5\"/>"
        "<param name=\"tint\" type=\"Number3\" value=\"1 2 3\"/><other/></params>"
        "<cubemap name=\"direct\">Sky</cubemap>"
        "<textures><texture>rock.png</texture><texture name=\"empty\"/>"
        "<cubemap name=\"none\">Fog</cubemap></textures>"
        "<params><param name=\"broken\" type=\"Number\"/></params>"
        "</shader></m>");
    ASSERT_EQ(made->getNumShaders(), 1);
    const std::vector<std::string> expected = {
        "addTexture(diffuse, stone.png)", "addCubemap(env, Sky)",
        "addParam(Number, gain, 0.5)",    "addParam(Number3, tint, 1 2 3)",
        "addTexture(, default.png)",      "addCubemap(none, null)",
    };
    EXPECT_EQ(pass(made, 0)->inputs, expected)
        << "a cubemap straight under the shader is ignored; a missing texture is the default";
    EXPECT_NE(log.find("Error: texture element without text, skipped\n"), std::string::npos);
    EXPECT_NE(log.find("Error: param element without \"value\" attribute, skipped\n"),
              std::string::npos);
}

TEST_F(MaterialDefinitionTest, FixedPassDrawsItsFirstTexture)
{
    Texture* stone = registeredTexture("stone.png");
    registeredTexture("moss.png");
    // stone.png is listed first and becomes the diffuse texture; moss.png still joins the
    // binding's texture list.
    Material* made = material(
        "<m name=\"M\"><shader type=\"fixed\"><textures>"
        "<texture name=\"diffuse\">stone.png</texture><texture>moss.png</texture>"
        "</textures></shader></m>");
    auto* binding = dynamic_cast<FixedShaderBinding*>(made->getShaderBinding(0));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->getDiffuseTexture(), stone);
    EXPECT_EQ(binding->getTextures().size(), 2u);
}

TEST_F(MaterialDefinitionTest, RenderTargetSizes)
{
    struct Case {
        const char* name;
        const char* attributes;
        Number width;
        Number height;
        const char* call;
    };
    // With the 800 by 600 renderer: a size needs both width and height; pixels are stored as given
    // and truncated for the renderer, 128.9 to 128; normalized sizes are capped at 1 and
    // multiplied by the resolution, so 0.5 by 800 gives 400 and 2 becomes 1 by 600; an unmatched
    // sizeMode spelling stays in pixels; NaN and 1e300 reach the renderer as 0.
    const Case cases[] = {
        {"no size is the resolution", "", 800, 600, "(true, true, 800, 600, false)"},
        {"width alone is ignored", " width=\"64\"", 800, 600, "(true, true, 800, 600, false)"},
        {"pixels", " width=\"128.9\" height=\"64\"", 128.9, 64, "(true, true, 128, 64, false)"},
        {"normalized, at most 1", " width=\"0.5\" height=\"2\" sizeMode=\"normalized\"", 400, 600,
         "(true, true, 400, 600, false)"},
        {"another size mode keeps pixels", " width=\"0.5\" height=\"2\" sizeMode=\"Normalized\"",
         0.5, 2, "(true, true, 0, 2, false)"},
        {"sizes no int holds", " width=\"nan\" height=\"1e300\"", std::nan(""), 1e300,
         "(true, true, 0, 0, false)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so calls holds only this material's texture creation.
        renderer.clearCalls();
        const std::string xml = std::string("<m name=\"M\"><rendertargets><rendertarget id=\"t\"") +
                                c.attributes + "/></rendertargets></m>";
        Material* made = material(xml.c_str());
        ASSERT_EQ(made->getNumShaderRenderTargets(), 1);
        const ShaderRenderTarget* target = made->getShaderRenderTarget(0);
        EXPECT_EQ(target->id.getSTLString(), "t");
        // NaN never equals itself, so that case is checked with isnan.
        if (std::isnan(c.width)) {
            EXPECT_TRUE(std::isnan(target->width));
        } else {
            EXPECT_DOUBLE_EQ(target->width, c.width);
        }
        EXPECT_DOUBLE_EQ(target->height, c.height);
        // sizeMode stays 0 even for normalized targets, whose stored width and height are already
        // in pixels.
        EXPECT_EQ(target->sizeMode, 0);
        EXPECT_EQ(renderer.calls,
                  (std::vector<std::string>{std::string("createRenderTextures") + c.call}));
        ASSERT_NE(target->texture, nullptr);
        // The target texture is named after the target's id.
        EXPECT_EQ(target->texture->getResourceName().getSTLString(), "t");
    }
}

TEST_F(MaterialDefinitionTest, FloatingPointTargetsFollowTheSectionsReadSoFar)
{
    // Sections are read in order: the first has no type and passes false to the renderer;
    // rgba_fp16 turns the flag on; the later rgba section does not turn it off, so c is made fp16
    // as well.
    Material* made = material(
        "<m name=\"M\">"
        "<rendertargets><rendertarget id=\"a\"/></rendertargets>"
        "<rendertargets type=\"rgba_fp16\"><rendertarget id=\"b\"/><note/></rendertargets>"
        "<rendertargets type=\"rgba\"><rendertarget id=\"c\"/><rendertarget/></rendertargets>"
        "</m>");
    EXPECT_TRUE(made->fp16RenderTargets);
    EXPECT_EQ(renderer.callsNamed("createRenderTextures"),
              (std::vector<std::string>{"createRenderTextures(true, true, 800, 600, false)",
                                        "createRenderTextures(true, true, 800, 600, true)",
                                        "createRenderTextures(true, true, 800, 600, true)"}));
    ASSERT_EQ(made->getNumShaderRenderTargets(), 3) << "a target without id is skipped";
    EXPECT_EQ(made->getShaderRenderTarget(2)->id.getSTLString(), "c");
    EXPECT_NE(log.find("Error: rendertarget element without \"id\" attribute, skipped\n"),
              std::string::npos);
}

TEST_F(MaterialDefinitionTest, TargetTexturesLinkToTargetsDeclaredAnywhere)
{
    registeredShader("Blur");
    Material* made = material(
        "<m name=\"M\">"
        "<shader name=\"Blur\"><targettextures>"
        "<targettexture id=\"half\" mode=\"out\"/>"
        "<targettexture id=\"half\" name=\"screen\" mode=\"in\"/>"
        "<targettexture id=\"nowhere\" name=\"lost\" mode=\"in\"/>"
        "<targettexture id=\"half\"/>"
        "<targettexture mode=\"in\"/>"
        "</targettextures></shader>"
        "<rendertargets><rendertarget id=\"half\" width=\"0.5\" height=\"0.5\" "
        "sizeMode=\"normalized\"/></rendertargets>"
        "</m>");
    ASSERT_EQ(made->getNumShaders(), 1);
    RecordingBinding* binding = pass(made, 0);
    Texture* half = made->getShaderRenderTarget(0)->texture;

    // Each binding prints its mode and id, plus the name for in bindings; "Assigning texture"
    // follows only when a target with that id exists, so nowhere gets none, and the id-less
    // element prints nothing.
    EXPECT_EQ(linesOf(printed), (std::vector<std::string>{
                                    "Adding out target binding [half]",
                                    "Assigning texture to half",
                                    "Adding in target binding [half] [screen]",
                                    "Assigning texture to half",
                                    "Adding in target binding [nowhere] [lost]",
                                    "Adding out target binding [half]",
                                    "Assigning texture to half",
                                }));
    ASSERT_EQ(binding->getNumRenderTargetBindings(), 4) << "a target texture without id is skipped";
    // The out bindings are the explicit out and the one without a mode.
    ASSERT_EQ(binding->getNumOutTargetBindings(), 2) << "a missing mode draws into the target";
    const RenderTargetBinding* out = binding->getOutTargetBinding(0);
    EXPECT_EQ(out->texture, half);
    // Normalized 0.5 of the 800 by 600 resolution: 400 by 300.
    EXPECT_DOUBLE_EQ(out->width, 400);
    EXPECT_DOUBLE_EQ(out->height, 300);
    ASSERT_EQ(binding->getNumInTargetBindings(), 2);
    const RenderTargetBinding* lost = binding->getInTargetBinding(1);
    // No target has the id nowhere: a null texture and zero width.
    EXPECT_EQ(lost->texture, nullptr);
    EXPECT_DOUBLE_EQ(lost->width, 0);
    EXPECT_EQ(binding->inputs,
              (std::vector<std::string>{"addTexture(screen, half)", "addTexture(lost, null)"}))
        << "only mode-in bindings sample their target";
    // Identity, not just the name: the in binding received the target's own texture.
    EXPECT_EQ(binding->textures.front(), half);
}

TEST_F(MaterialDefinitionTest, TheLastTargetOfAnIdWins)
{
    registeredShader("Blur");
    Material* made = material(
        "<m name=\"M\"><rendertargets>"
        "<rendertarget id=\"t\" width=\"10\" height=\"10\"/>"
        "<rendertarget id=\"t\" width=\"20\" height=\"30\"/>"
        "</rendertargets><shader name=\"Blur\"><targettextures>"
        "<targettexture id=\"t\" mode=\"out\"/></targettextures></shader></m>");
    const RenderTargetBinding* out = pass(made, 0)->getOutTargetBinding(0);
    // Two targets share id t; the binding takes the second, with its 20 by 30 size.
    EXPECT_EQ(out->texture, made->getShaderRenderTarget(1)->texture);
    EXPECT_DOUBLE_EQ(out->width, 20);
    EXPECT_DOUBLE_EQ(out->height, 30);
}

// The resource manager's folder passes hand every section to the core
// services' material manager and register what comes back.
TEST_F(MaterialDefinitionTest, AFolderOfDefinitionsIsRegisteredThroughTheServicesManager)
{
    MaterialManager* servicesManager = services->getMaterialManager();
    if (!servicesManager)
        GTEST_SKIP() << "the core services do not create a material manager";
    // Installs the fake glsl module in the services, so the services' material manager can make
    // the folder's glsl shader.
    services->installModule(&module);
    FileFixtures::ScratchFolder scratch;
    // Eight 2 by 1 PNGs: default, stone and the six cube map faces a to f.
    for (const char* name : {"default", "stone", "a", "b", "c", "d", "e", "f"}) {
        Image image(2, 1, PIXEL_RGBA);
        std::filesystem::create_directories(scratch.path("content"));
        ASSERT_TRUE(image.savePNG(scratch.path(std::string("content/") + name + ".png").string()));
    }
    // Sections in reverse of the pass order: the passes still run shaders,
    // cube maps, materials.
    scratch.write("content/looks.mat",
                  "<file><materials><material name=\"Stone\"><shader name=\"Lit\"><textures>"
                  "<texture name=\"diffuse\">stone.png</texture><cubemap name=\"env\">Sky</cubemap>"
                  "</textures></shader></material></materials>"
                  "<cubemaps><cubemap name=\"Sky\">a.png,b.png,c.png,d.png,e.png,f.png</cubemap>"
                  "</cubemaps>"
                  "<shaders><shader type=\"glsl\" name=\"Lit\" numAreaLights=\"1\"/></shaders>"
                  "</file>");
    const size_t registeredBefore = registry()->getResources().size();

    CaptureStdout();
    CaptureStderr();
    registry()->addDirResource("content", false);
    // Stderr is kept to explain a failing count; stdout is dropped.
    log = GetCapturedStderr();
    GetCapturedStdout();

    // Eight textures plus the shader, cube map and material from looks.mat: 11 new resources.
    EXPECT_EQ(registry()->getResources().size(), registeredBefore + 8 + 3) << log;
    auto* lit = dynamic_cast<Shader*>(registry()->getResource(RES_SHADER, "Lit"));
    ASSERT_NE(lit, nullptr) << log;
    // The light count came from the definition, so the registered Lit is the module's shader.
    EXPECT_EQ(lit->numAreaLights, 1);
    EXPECT_NE(registry()->getResource(RES_CUBEMAP, "Sky"), nullptr);
    auto* stone = dynamic_cast<Material*>(registry()->getResource(RES_MATERIAL, "Stone"));
    ASSERT_NE(stone, nullptr);
    ASSERT_EQ(stone->getNumShaders(), 1);
    EXPECT_EQ(stone->getShader(0), lit);
    // The material's pass found stone.png and Sky, so the texture and the cube map were registered
    // before the material, despite the file order.
    EXPECT_EQ(pass(stone, 0)->inputs,
              (std::vector<std::string>{"addTexture(diffuse, stone.png)", "addCubemap(env, Sky)"}));
    std::vector<std::string> listed;
    // Each texture is listed by its resource path.
    for (const Texture* texture : servicesManager->getTextures()) {
        listed.push_back(texture->getResourcePath().getSTLString());
    }
    EXPECT_EQ(listed.size(), 8u) << "every folder texture scrolls";
    EXPECT_EQ(servicesManager->createTextureFromFile("stone.png", false, true),
              registry()->getResource(RES_TEXTURE, "stone.png"))
        << "bare names find the folder's texture";
}

}  // namespace
