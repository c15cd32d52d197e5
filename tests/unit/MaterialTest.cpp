// Shaders, bindings and materials (records, lists, ownership), and the
// material manager's texture list and shader modules, over a recording
// renderer. No GL context.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "FakeRenderer.h"
#include "ScopedCoreServices.h"
#include "ZarnCoreServices.h"
#include "ZarnImage.h"
#include "ZarnMaterial.h"
#include "ZarnMaterialManager.h"
#include "ZarnModule.h"
#include "ZarnResourceManager.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"
#include "ZarnTextureUse.h"
#include "ZarnVector3.h"
#include "fixtures/files/FileFixtures.h"

using namespace Zarnock;

namespace {

// Each fake notes its own deletion under its name.
using Deletions = std::vector<std::string>;

class CountedShader : public FixedShader {
public:
    // Records this shader's label in the shared list when it is destroyed, so a test can see which
    // shaders a material freed and in what order; the list must outlive the shader because the
    // destructor writes to it.
    CountedShader(const char* newLabel, Deletions* newDeletions)
        : label(newLabel), deletions(newDeletions)
    {
    }
    ~CountedShader() override { deletions->push_back(label); }

private:
    std::string label;
    Deletions* deletions;
};

// Does the same for a binding, and passes the shader on to ShaderBinding so the binding stays tied
// to the pass it was made for.
class CountedBinding : public ShaderBinding {
public:
    CountedBinding(Shader* newShader, const char* newLabel, Deletions* newDeletions)
        : ShaderBinding(newShader), label(newLabel), deletions(newDeletions)
    {
    }
    ~CountedBinding() override { deletions->push_back(label); }

private:
    std::string label;
    Deletions* deletions;
};

class CountedTexture : public FakeTexture {
public:
    // Builds a 1x1 RGBA fake texture with no pixel data, and records its label when it dies, the
    // same way the shader and binding do.
    CountedTexture(const char* newLabel, Deletions* newDeletions)
        : FakeTexture(1, 1, nullptr, false, false, PIXEL_RGBA),
          label(newLabel),
          deletions(newDeletions)
    {
    }
    ~CountedTexture() override { deletions->push_back(label); }

private:
    std::string label;
    Deletions* deletions;
};

// Builds a 1x1 RGBA texture that no manager lists; the caller owns it and must free it, either
// directly or through the fixture's keep().
FakeTexture* newTexture(const char* name = "")
{
    auto* texture = new FakeTexture(1, 1, nullptr, false, false, PIXEL_RGBA);
    texture->setResourceName(name);
    return texture;
}

// Builds a render-target binding on the heap; the tests below expect mode 0 to be an input and
// every other mode to be an output.
RenderTargetBinding* newTargetBinding(const char* id, const char* name, int mode)
{
    auto* binding = new RenderTargetBinding();
    binding->id = id;
    binding->name = name;
    binding->mode = mode;
    return binding;
}

// Substring test used to search captured log text.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Checks the size first, so text.size() - tail.size() cannot wrap below zero; for example, text
// "ab" with tail "abc" returns false before compare runs.
bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(MaterialTest, NewMaterialHasNoPassesAndTheFixedFunctionDefaults)
{
    // A material made only with a display name: no passes, no shader render targets, and the
    // fixed-function lighting defaults.
    Material material("Stone");
    EXPECT_EQ(material.getResourceType(), RES_MATERIAL);
    EXPECT_EQ(material.getName().getSTLString(), "Stone");
    EXPECT_EQ(material.getResourceName().getSTLString(), "") << "the registry names it";
    EXPECT_EQ(material.getNumShaders(), 0);
    EXPECT_EQ(material.getNumShaderRenderTargets(), 0);
    EXPECT_DOUBLE_EQ(material.specularValue, 75.0);
    EXPECT_DOUBLE_EQ(material.specularStrength, 1.0);
    // Checks that the four channels sum to 4.0, which holds when r, g, b and a are each 1.0.
    for (const Color* color : {&material.specularColor, &material.diffuseColor}) {
        EXPECT_DOUBLE_EQ(color->r + color->g + color->b + color->a, 4.0);
    }
    EXPECT_FALSE(material.fp16RenderTargets);
}

TEST(MaterialTest, PassesKeepTheirShaderAndBindingTogether)
{
    FixedShader first;
    FixedShader second;
    Material material("Two passes");
    // The material frees these bindings when it goes out of scope. Without the third addShader
    // argument it leaves the shaders alone, as the next test shows, so stack shaders are fine
    // here.
    ShaderBinding* firstBinding = first.createBinding();
    ShaderBinding* secondBinding = second.createBinding();
    material.addShader(&first, firstBinding);
    material.addShader(&second, secondBinding);

    // Shader and binding share one index, in the order they were added.
    ASSERT_EQ(material.getNumShaders(), 2);
    EXPECT_EQ(material.getShader(0), &first);
    EXPECT_EQ(material.getShaderBinding(0), firstBinding);
    EXPECT_EQ(material.getShader(1), &second);
    EXPECT_EQ(material.getShaderBinding(1), secondBinding);
}

TEST(MaterialTest, DestroyingAMaterialDeletesItsBindingsButNoSharedShaderOrTargetTexture)
{
    Deletions deletions;
    // The first shader stands for one held elsewhere. The second is handed over with the third
    // addShader argument set to true.
    auto* registered = new CountedShader("registered shader", &deletions);
    auto* ownPass = new CountedShader("pass shader", &deletions);
    auto* colour = new CountedTexture("colour texture", &deletions);
    auto* material = new Material("Lamp");
    material->addShader(registered, new CountedBinding(registered, "binding 0", &deletions));
    material->addShader(ownPass, new CountedBinding(ownPass, "binding 1", &deletions), true);
    // The target's colour texture is shared, while its depth texture is expected to go with the
    // material.
    auto* target = new ShaderRenderTarget();
    target->texture = colour;
    target->depthTexture = new CountedTexture("depth texture", &deletions);
    material->addShaderRenderTarget(target);

    // The material logs its own deletion to stderr, so that stream is captured around the delete.
    CaptureStderr();
    delete material;
    const std::string log = GetCapturedStderr();

    EXPECT_TRUE(contains(log, "deleting material (Lamp)\n")) << log;
    // Expected order: the bindings in pass order, then the one shader the material was given, then
    // the depth texture. The registered shader and the colour texture must not appear.
    EXPECT_EQ(deletions, (Deletions{"binding 0", "binding 1", "pass shader", "depth texture"}));
    // The material left these two alive, so the test frees them itself.
    delete registered;
    delete colour;
}

TEST(ShaderTest, FixedShaderMakesFixedBindingsOfItself)
{
    FixedShader shader;
    EXPECT_EQ(shader.getType(), SHADER_TYPE_FIXED);
    EXPECT_EQ(shader.getResourceType(), RES_SHADER);
    // Neither light count starts above zero, so their sum checks both at once.
    EXPECT_EQ(shader.numAreaLights + shader.numSpotLights, 0);
    // No material owns this binding, so unique_ptr frees it.
    std::unique_ptr<ShaderBinding> binding(shader.createBinding());
    // createBinding hands back the base type; the cast shows a fixed shader makes the fixed
    // subclass.
    auto* fixed = dynamic_cast<FixedShaderBinding*>(binding.get());
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->getShader(), &shader);
    EXPECT_EQ(fixed->getFixedShader(), &shader);
}

TEST(ShaderBindingTest, FixedBindingTakesTexturesInOrderAndIgnoresNamesAndParameters)
{
    FixedShader shader;
    FixedShaderBinding binding(&shader);
    // With no texture added, the diffuse slot reads as null rather than failing.
    EXPECT_EQ(binding.getDiffuseTexture(), nullptr) << "no texture yet";

    std::unique_ptr<Texture> earlier(newTexture()), later(newTexture());
    // A fixed binding ignores the name: the first texture added becomes the diffuse one, whatever
    // it is called.
    binding.addTexture("anything", earlier.get());
    // "Clear, then add" on a fixed binding only appends.
    binding.clearTexture("diffuse");
    binding.addTexture("diffuse", later.get());
    binding.addParam("Number", "exposure", "0.5");

    EXPECT_EQ(binding.getDiffuseTexture(), earlier.get());
    EXPECT_EQ(binding.getTextures(), (std::vector<Texture*>{earlier.get(), later.get()}));
    EXPECT_EQ(binding.getNumLocalParams(), 0);
}

TEST(ShaderBindingTest, TargetBindingsJoinTheListOfTheirMode)
{
    FixedShader shader;
    ShaderBinding binding(&shader);
    // Mode 1 is an output, mode 0 an input, and the odd mode 7 is also treated as an output.
    RenderTargetBinding* out = newTargetBinding("blur", "", 1);
    RenderTargetBinding* in = newTargetBinding("blur", "screen", 0);
    RenderTargetBinding* odd = newTargetBinding("glow", "", 7);

    // Each accepted binding prints one line to stdout. An input line shows both its id and its
    // name, an output line only its id.
    CaptureStdout();
    binding.addRenderTargetBinding(out);
    binding.addRenderTargetBinding(in);
    binding.addRenderTargetBinding(odd);
    // A null binding adds nothing and prints nothing, so the total stays at three.
    binding.addRenderTargetBinding(nullptr);
    const std::string printed = GetCapturedStdout();

    EXPECT_EQ(printed,
              "Adding out target binding [blur]\n"
              "Adding in target binding [blur] [screen]\n"
              "Adding out target binding [glow]\n");
    // The combined list keeps the order of adding. The in and out lists each keep that order among
    // their own kind.
    ASSERT_EQ(binding.getNumRenderTargetBindings(), 3);
    EXPECT_EQ(binding.getRenderTargetBinding(0), out);
    EXPECT_EQ(binding.getRenderTargetBinding(1), in);
    EXPECT_EQ(binding.getRenderTargetBinding(2), odd);
    ASSERT_EQ(binding.getNumOutTargetBindings(), 2);
    EXPECT_EQ(binding.getOutTargetBinding(0), out);
    EXPECT_EQ(binding.getOutTargetBinding(1), odd) << "every mode but 0 draws into the target";
    ASSERT_EQ(binding.getNumInTargetBindings(), 1);
    EXPECT_EQ(binding.getInTargetBinding(0), in);
}

TEST(ShaderBindingTest, ParameterLookupIsExactAndFindsTheFirst)
{
    FixedShader shader;
    ShaderBinding binding(&shader);
    // Looking a name up in an empty list gives null rather than failing.
    EXPECT_EQ(binding.getLocalParamByName("exposure"), nullptr) << "empty list";
    Number first = 1, second = 2;
    // Both entries keep the same name; lookup must return the first one added.
    binding.addLocalParam("exposure", &first);
    binding.addLocalParam("exposure", &second);

    struct Case {
        const char* name;
        const char* asked;
        const void* data;
    };
    const Case cases[] = {
        {"same name twice gives the first", "exposure", &first},
        {"case differs", "Exposure", nullptr},
        {"prefix only", "expo", nullptr},
        {"longer name", "exposure2", nullptr},
        {"empty name", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalShaderParam* found = binding.getLocalParamByName(c.asked);
        // Compares the data pointer, or null when nothing matched, so a match on the wrong entry
        // would fail.
        EXPECT_EQ(found ? found->data : nullptr, c.data);
    }
}

TEST(ShaderBindingTest, ParametersPointAtTheLiveValue)
{
    FixedShader shader;
    ShaderBinding binding(&shader);
    Number exposure = 1.0;
    // The binding keeps the pointer and not a copy, so a change made after adding shows through
    // it.
    binding.addLocalParam("exposure", &exposure);
    exposure = 2.5;  // as a camera changes its exposure between frames
    ASSERT_EQ(binding.getNumLocalParams(), 1);
    EXPECT_DOUBLE_EQ(*static_cast<Number*>(binding.getLocalParam(0)->data), 2.5);
}

TEST(ShaderBindingTest, ValuesTheBindingMadeGoWithItAndOthersStay)
{
    FixedShader shader;
    int released = 0;
    Number callersValue = 3;
    {
        ShaderBinding binding(&shader);
        binding.addLocalParam("caller", &callersValue);
        // The custom deleter counts releases, so the test can see that the binding frees the value
        // exactly once and only when it is destroyed.
        std::shared_ptr<void> made(new Vector3(1, 2, 3), [&released](void* value) {
            ++released;
            delete static_cast<Vector3*>(value);
        });
        binding.addOwnedLocalParam("colour", std::move(made));
        const auto* colour = static_cast<Vector3*>(binding.getLocalParamByName("colour")->data);
        EXPECT_DOUBLE_EQ(colour->y, 2.0);
        EXPECT_EQ(released, 0);
    }
    // Leaving the scope destroyed the binding, which released the value it owned, while the
    // caller's own number stayed untouched.
    EXPECT_EQ(released, 1);
    EXPECT_DOUBLE_EQ(callersValue, 3.0);
}

TEST(ShaderBindingTest, IndexesBeyondTheListsReadAsNull)
{
    FixedShader shader;
    ShaderBinding binding(&shader);
    Number value = 0;
    binding.addLocalParam("a", &value);
    // Captures stdout only to swallow the line addRenderTargetBinding prints.
    CaptureStdout();
    binding.addRenderTargetBinding(newTargetBinding("t", "", 0));
    GetCapturedStdout();
    Material material("m");
    material.addShader(&shader, shader.createBinding());
    material.addShaderRenderTarget(new ShaderRenderTarget());

    struct Case {
        const char* name;
        const void* answer;
    };
    const Case cases[] = {
        {"local param 1", binding.getLocalParam(1)},
        {"render-target binding 1", binding.getRenderTargetBinding(1)},
        {"in binding 1", binding.getInTargetBinding(1)},
        {"out binding 0", binding.getOutTargetBinding(0)},
        {"shader 1", material.getShader(1)},
        {"shader binding 1", material.getShaderBinding(1)},
        {"render target 1", material.getShaderRenderTarget(1)},
        {"shader at -1 as unsigned", material.getShader(static_cast<unsigned int>(-1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.answer, nullptr);
    }
    // Index 0 still answers, which shows the nulls above came from the index and not from empty
    // lists.
    EXPECT_NE(binding.getLocalParam(0), nullptr);
    EXPECT_NE(material.getShaderRenderTarget(0), nullptr);
}

// A shader module that notes its reloads in a shared log.
class ReloadingModule : public ZarnockShaderModule {
public:
    // Only reloadPrograms does anything. Every other override returns false, null or a fixed type,
    // because the manager tests only reload modules.
    ReloadingModule(const char* newLabel, std::vector<std::string>* newLog)
        : label(newLabel), log(newLog)
    {
    }
    bool acceptsExtension(const String&) override { return false; }
    Resource* createProgramFromFile(const String&, const String&) override { return nullptr; }
    String getShaderType() override { return "glsl"; }
    Shader* createShader(TiXmlNode*) override { return nullptr; }
    bool applyShaderMaterial(Renderer*, Material*, ShaderBinding*, unsigned int) override
    {
        return false;
    }
    void clearShader() override {}
    // Appends "<label> programs", so the shared log shows the order in which the manager called
    // each module.
    void reloadPrograms() override { log->push_back(label + " programs"); }

private:
    std::string label;
    std::vector<std::string>* log;
};

// Services with a recording renderer; the material manager under test is
// one of its own, as scripts may make.
class MaterialManagerTest : public ::testing::Test {
protected:
    // The manager goes before the services, as in the program.
    void TearDown() override { manager.reset(); }

    // Writes a 2x1 PNG of one colour into the scratch folder and creates any missing parent
    // folders. ASSERT_TRUE only returns from this helper, so the calling test carries on after a
    // failed save.
    void writePng(const std::string& relative, const Color& color)
    {
        Image image(2, 1, PIXEL_RGBA);
        image.fill(color.r, color.g, color.b, color.a);
        std::filesystem::create_directories(scratch.path(relative).parent_path());
        ASSERT_TRUE(image.savePNG(scratch.path(relative).string()));
    }
    // Textures the test made, freed at the end of the test.
    Texture* keep(Texture* texture)
    {
        // The fixture owns each texture passed here. Members are destroyed in reverse order of
        // declaration, so these textures go first, after TearDown has already reset the manager.
        made.emplace_back(texture);
        return texture;
    }

    FileFixtures::ScratchFolder scratch;
    // Declared before services, because services keeps a pointer to it and must be destroyed
    // first.
    FakeRenderer renderer;
    ScopedCoreServices services{&renderer};
    // A fresh manager for each test, created after the services it relies on.
    std::unique_ptr<MaterialManager> manager = std::make_unique<MaterialManager>();
    std::vector<std::unique_ptr<Texture>> made;
};

TEST_F(MaterialManagerTest, NewTexturesAreOpaqueWhiteInEitherPixelType)
{
    struct Case {
        const char* name;
        int type;
        int pixelSize;
    };
    for (const Case& c : {Case{"rgba", PIXEL_RGBA, 4}, Case{"rgb", PIXEL_RGB, 3}}) {
        SCOPED_TRACE(c.name);
        // Bytes expected: 3 × 2 × 4 = 24 for RGBA and 3 × 2 × 3 = 18 for RGB, all 0xff (opaque
        // white).
        Texture* texture = keep(manager->createNewTexture(3, 2, true, false, c.type));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelSize(), c.pixelSize);
        const std::string bytes(texture->getTextureData(), 3 * 2 * c.pixelSize);
        EXPECT_EQ(bytes, std::string(bytes.size(), '\xff'));
        const std::string call = renderer.calls.back();
        // The renderer's last recorded call must end with the clamp flag, the mipmap flag and the
        // pixel type, in that order.
        EXPECT_TRUE(endsWith(call, ", true, false, " + std::to_string(c.type) + ")")) << call;
        EXPECT_EQ(manager->getTextures().back(), texture);
    }
    EXPECT_EQ(manager->getTextures().size(), 2u);
}

TEST_F(MaterialManagerTest, TextureFromAnImageCopiesItsPixelsAndType)
{
    Image image(2, 2, PIXEL_RGB);
    image.setPixel(1, 0, Color(1.0, 0.0, 0.0, 1.0));
    // A 2x2 RGB image holds 2 × 2 × 3 = 12 bytes. The texture must copy all of them, including the
    // red pixel set at (1, 0).
    Texture* texture = keep(manager->createTextureFromImage(&image, false, true));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelSize(), 3);
    EXPECT_EQ(std::string(texture->getTextureData(), 12), std::string(image.getPixels(), 12));
    // A null image gives null and adds nothing to the list.
    EXPECT_EQ(manager->createTextureFromImage(nullptr, false, true), nullptr);
    EXPECT_EQ(manager->getTextures(), (std::vector<Texture*>{texture}));
}

// Each row asks for media/stone.png after a first caller asked for it
// unclamped with mipmaps.
TEST_F(MaterialManagerTest, AFilesTextureIsMadeOnceForEveryCallerAskingForItTheSameWay)
{
    writePng("media/stone.png", Color(1.0, 0.0, 0.0, 1.0));
    writePng("other/stone.png", Color(0.0, 0.0, 1.0, 1.0));
    Texture* first = keep(manager->createTextureFromFile("media/stone.png", false, true));
    ASSERT_NE(first, nullptr);
    // The texture keeps only the file name as its resource path, not the folder it came from.
    EXPECT_EQ(first->getResourcePath().getSTLString(), "stone.png");
    // The first byte is the red channel of the red PNG.
    EXPECT_EQ(static_cast<unsigned char>(first->getTextureData()[0]), 255) << "red";

    struct Case {
        const char* name;
        const char* path;
        bool clamp;
        bool createMipmaps;
        bool shared;
    };
    const Case cases[] = {
        {"the same path the same way", "media/stone.png", false, true, true},
        {"the bare file name, which finds the first of that name", "stone.png", true, false, true},
        {"clamped", "media/stone.png", true, true, false},
        {"without mipmaps", "media/stone.png", false, false, false},
        {"another file of the same name", "other/stone.png", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the log so that countOf sees only this lookup.
        renderer.clearCalls();
        Texture* texture = manager->createTextureFromFile(c.path, c.clamp, c.createMipmaps);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture == first, c.shared);
        EXPECT_EQ(renderer.countOf("createTexture"), c.shared ? 0u : 1u) << "read only when new";
        if (!c.shared) {
            keep(texture);
            // A new texture made with other flags is itself reused when the same flags come again.
            EXPECT_EQ(manager->createTextureFromFile(c.path, c.clamp, c.createMipmaps), texture)
                << "made once that way too";
        }
    }
    EXPECT_EQ(manager->getTextures().size(), 4u);
}

// Every caller may delete what it asked for: a file's texture goes with the
// last claim on it, and a caller after that gets the file read anew.
TEST_F(MaterialManagerTest, AFilesTextureGoesWhenEveryCallerThatGotItDeletedIt)
{
    writePng("media/stone.png", Color(1.0, 0.0, 0.0, 1.0));
    // The full path, the same path again and the bare name together make three claims on one
    // texture.
    Texture* texture = manager->createTextureFromFile("media/stone.png", false, true);
    ASSERT_EQ(manager->createTextureFromFile("media/stone.png", false, true), texture);
    ASSERT_EQ(manager->createTextureFromFile("stone.png", false, true), texture);
    // Builds the exact call text FakeRenderer records when it destroys this texture.
    const std::string destroyed = "destroyTexture(" + FakeRenderer::text(texture) + ")";
    renderer.clearCalls();

    manager->deleteTexture(texture);
    // Two deletions against three claims leave one, so the texture stays listed and nothing is
    // destroyed.
    manager->deleteTexture(texture);
    EXPECT_TRUE(renderer.calls.empty()) << "one caller still has it";
    EXPECT_EQ(manager->getTextures(), (std::vector<Texture*>{texture}));

    // The third deletion releases the last claim. Only then does the renderer destroy the texture
    // and the list empty.
    manager->deleteTexture(texture);
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{destroyed}));
    EXPECT_TRUE(manager->getTextures().empty());

    renderer.clearCalls();
    keep(manager->createTextureFromFile("media/stone.png", false, true));
    // The file was dropped from the list, so asking again reads it and creates a new texture.
    EXPECT_EQ(renderer.countOf("createTexture"), 1u) << "read anew";
}

// Deleted while an entity still draws with it, a file's texture lives on for
// that entity alone: a new caller gets a texture of its own.
TEST_F(MaterialManagerTest, AFilesTextureAwaitingDeletionIsNotHandedOutAgain)
{
    writePng("media/stone.png", Color(1.0, 0.0, 0.0, 1.0));
    Texture* doomed = manager->createTextureFromFile("media/stone.png", false, true);
    const std::string destroyed = "destroyTexture(" + FakeRenderer::text(doomed) + ")";
    // The TextureUse keeps the texture alive after deleteTexture, but the manager must not hand it
    // out again.
    TextureUse drawing(doomed);
    manager->deleteTexture(doomed);
    renderer.clearCalls();

    Texture* fresh = keep(manager->createTextureFromFile("media/stone.png", false, true));
    EXPECT_NE(fresh, doomed);
    EXPECT_EQ(renderer.countOf("createTexture"), 1u);

    // Ending the use lets the deferred destruction happen. Afterwards only the fresh texture is
    // listed, and it answers the next request.
    drawing = nullptr;
    EXPECT_EQ(renderer.callsNamed("destroyTexture"), (std::vector<std::string>{destroyed}));
    EXPECT_EQ(manager->getTextures(), (std::vector<Texture*>{fresh}));
    EXPECT_EQ(manager->createTextureFromFile("media/stone.png", false, true), fresh);
}

// A script's Renderer_destroyTexture goes past the manager: the file's next
// caller gets it read anew, and a holder that drew with it holds nothing.
TEST_F(MaterialManagerTest, AFilesTextureTheRendererDestroyedIsReadAnew)
{
    writePng("media/stone.png", Color(1.0, 0.0, 0.0, 1.0));
    Texture* destroyed = manager->createTextureFromFile("media/stone.png", false, true);
    TextureUse drawing(destroyed);
    // Goes straight to the renderer and skips the manager; the TextureUse then reads as null.
    renderer.destroyTexture(destroyed);
    EXPECT_EQ(drawing.get(), nullptr);
    renderer.clearCalls();

    Texture* again = keep(manager->createTextureFromFile("media/stone.png", false, true));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(renderer.countOf("createTexture"), 1u);
    // The destroyed texture left the list without the manager calling destroyTexture, and the new
    // one replaces it.
    EXPECT_EQ(manager->getTextures(), (std::vector<Texture*>{again}));
}

TEST_F(MaterialManagerTest, AFileThatDoesNotLoadGivesTheDefaultTextureOrNull)
{
    scratch.write("broken.png", "not a png");
    CaptureStderr();
    // With no default texture loaded, an unreadable file gives null and logs two lines to stderr.
    EXPECT_EQ(manager->createTextureFromFile("broken.png", false, true), nullptr);
    const std::string log = GetCapturedStderr();
    EXPECT_TRUE(contains(log,
                         "Error loading broken.png\nError loading image, using default "
                         "texture.\n"))
        << log;

    writePng("art/default.png", Color(1.0, 1.0, 1.0, 1.0));
    // Once a texture from a file named default.png is listed, a file that fails to load gets that
    // texture.
    Texture* fallback = keep(manager->createTextureFromFile("art/default.png", false, true));
    CaptureStderr();
    EXPECT_EQ(manager->createTextureFromFile("missing/rock.png", false, true), fallback);
    GetCapturedStderr();
    // The failed load adds nothing, so the fallback is still the only entry.
    EXPECT_EQ(manager->getTextures(), (std::vector<Texture*>{fallback}));
}

TEST_F(MaterialManagerTest, OnlyListedTexturesScrollAndReupload)
{
    Texture* listed = keep(manager->createTexture(2, 2, nullptr, false, false, PIXEL_RGBA));
    Texture* framebuffer = keep(manager->createFramebufferTexture(4, 4, 1));
    ASSERT_NE(framebuffer, nullptr);
    EXPECT_EQ(renderer.calls.back(), "createFramebufferTexture(4, 4)");
    for (Texture* texture : {listed, framebuffer})
        texture->scrollSpeedX = 0.2;

    // With speed 0.2, plain 500 × 0.2 would give 100; the expected offset of 0.1 means the elapsed
    // value is scaled by a thousandth. Only listed textures move.
    manager->Update(500);
    // Reloading uploads each listed texture once and skips the framebuffer texture.
    manager->reloadTextures();

    EXPECT_NEAR(listed->getScrollOffsetX(), 0.1, 1e-12);
    EXPECT_EQ(framebuffer->getScrollOffsetX(), 0.0);
    EXPECT_EQ(static_cast<FakeTexture*>(listed)->uploadCount, 1);
    EXPECT_EQ(static_cast<FakeTexture*>(framebuffer)->uploadCount, 0);
    EXPECT_EQ(manager->getTextures(), (std::vector<Texture*>{listed}));
}

TEST_F(MaterialManagerTest, DeleteTextureDestroysOnlyListedTexturesItsCallersOwn)
{
    Texture* listed = manager->createTexture(1, 1, nullptr, false, false, PIXEL_RGBA);
    Texture* unlisted = keep(newTexture());
    Texture* registered = manager->createTexture(1, 1, nullptr, false, false, PIXEL_RGBA);
    registered->setResourceName("grass.png");
    // The resource registry now holds this texture as well as the manager's list.
    services->getResourceManager()->addResource(registered);
    renderer.clearCalls();

    // A texture the manager never listed, and null, are both ignored, with no destroy call.
    manager->deleteTexture(unlisted);
    manager->deleteTexture(nullptr);
    EXPECT_EQ(renderer.countOf("destroyTexture"), 0u) << "not listed: left alone";

    CaptureStderr();
    // The manager refuses to destroy a texture the registry holds and names it in its stderr log.
    manager->deleteTexture(registered);
    const std::string log = GetCapturedStderr();
    EXPECT_EQ(renderer.countOf("destroyTexture"), 0u) << "the registry still owns it";
    EXPECT_TRUE(contains(log, "grass.png")) << log;

    // A listed texture that nothing else holds is destroyed and removed. The renderer frees it, so
    // the test does not keep it.
    manager->deleteTexture(listed);
    EXPECT_EQ(renderer.calls,
              (std::vector<std::string>{"destroyTexture(" + FakeRenderer::text(listed) + ")"}));
    EXPECT_EQ(manager->getTextures(), (std::vector<Texture*>{registered}));
    // Update walks the remaining list; a freed texture left in it would be touched here.
    manager->Update(16);  // the registry texture still scrolls; the freed one is gone
}

// The renderer deletes what it destroys, and the resource registry its own:
// either way the texture's death takes it off the list that has it.
TEST_F(MaterialManagerTest, ATextureThatDiesLeavesTheListThatHasIt)
{
    MaterialManager scripts;  // a second manager, as a script may make
    Texture* doomed = manager->createTexture(1, 1, nullptr, false, false, PIXEL_RGBA);
    Texture* kept = manager->createTexture(1, 1, nullptr, false, false, PIXEL_RGBA);
    Texture* scriptsOwn = scripts.createTexture(1, 1, nullptr, false, false, PIXEL_RGBA);

    // A texture deleted directly must take itself off its manager's list, or Update would reach a
    // freed object.
    delete doomed;
    manager->Update(16);
    EXPECT_EQ(manager->getTextures().size(), 1u);
    EXPECT_EQ(manager->getTextures().back(), kept);
    // The second manager's list is not disturbed by another manager's texture dying.
    EXPECT_EQ(scripts.getTextures(), (std::vector<Texture*>{scriptsOwn}));

    delete scriptsOwn;
    EXPECT_TRUE(scripts.getTextures().empty());
    EXPECT_EQ(manager->getTextures().back(), kept);
    // kept was never passed to keep(), so the test frees it through the manager.
    manager->deleteTexture(kept);
}

// A holder still drawing with a texture that its owner destroyed lets go of
// nothing: the use of a later texture, perhaps at the same address, still
// holds that one back.
TEST_F(MaterialManagerTest, AUseThatOutlivesItsTextureLeavesLaterTexturesAlone)
{
    Texture* destroyed = manager->createTexture(1, 1, nullptr, false, false, PIXEL_RGBA);
    auto stale = std::make_unique<TextureUse>(destroyed);
    // The stale use now refers to a texture that is gone, whose address the next texture may
    // reuse.
    renderer.destroyTexture(destroyed);
    Texture* later = manager->createTexture(1, 1, nullptr, false, false, PIXEL_RGBA);
    TextureUse drawing(later);
    // later is held by drawing, so deleteTexture defers its destruction.
    manager->deleteTexture(later);
    renderer.clearCalls();

    // Dropping the stale use must not release the hold on later, even if the two share an address.
    stale.reset();
    EXPECT_EQ(renderer.countOf("destroyTexture"), 0u) << "the later texture is drawn with";
    // The last real use ends, so the deferred destruction happens and the list is left empty.
    drawing = nullptr;
    EXPECT_EQ(renderer.countOf("destroyTexture"), 1u);
    EXPECT_TRUE(manager->getTextures().empty());
}

TEST_F(MaterialManagerTest, ProgramsReloadPerModuleInOrderAfterTheTextures)
{
    std::vector<std::string> log;
    ReloadingModule first("first", &log), second("second", &log);
    manager->addShaderModule(&first);
    // A null module is skipped when the manager reloads, so the log shows only the two real
    // modules.
    manager->addShaderModule(nullptr);
    manager->addShaderModule(&second);
    Texture* texture = keep(manager->createTexture(1, 1, nullptr, false, false, PIXEL_RGBA));

    // Modules reload in the order they were added.
    manager->reloadPrograms();
    EXPECT_EQ(log, (std::vector<std::string>{"first programs", "second programs"}));
    log.clear();
    // Reloads the programs in the same order and also uploads the listed texture exactly once.
    manager->reloadProgramsAndTextures();
    EXPECT_EQ(log, (std::vector<std::string>{"first programs", "second programs"}));
    EXPECT_EQ(static_cast<FakeTexture*>(texture)->uploadCount, 1);
}

}  // namespace
