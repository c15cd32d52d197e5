// Scene labels over the recording renderer with a DejaVu font: the plane
// sized to the rendered text (a UTF-8 character one glyph), the text upright
// after every setText, text textures handed back, and textures the label did
// not make left alone. No GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "SceneTestRig.h"
#include "ScopedCoreServices.h"
#include "TestFonts.h"
#include "ZarnFontManager.h"
#include "ZarnImage.h"
#include "ZarnLabel.h"
#include "ZarnMaterial.h"
#include "ZarnMaterialManager.h"
#include "ZarnMesh.h"
#include "ZarnSceneLabel.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"

using namespace Zarnock;

namespace {

using TestFonts::kMono;
using TestFonts::kSans;

// The vertex of the label plane at its -x, +z corner, which shows the top-left
// texel of the text: v 1 once flipped.
const Vertex* topLeftCorner(const SceneLabel& label)
{
    return label.getMesh()->getPolygon(0)->getVertex(0);
}

}  // namespace

class SceneLabelTest : public SceneTestRig {
protected:
    void SetUp() override
    {
        if (const std::string missing = TestFonts::missingFont({kSans}); !missing.empty())
            GTEST_SKIP() << missing;
        services->getFontManager()->registerFont("sans", kSans);
    }

    MaterialManager* materials() const { return services->getMaterialManager(); }

    bool isListed(const Texture* texture) const
    {
        const std::vector<Texture*>& listed = materials()->getTextures();
        return std::find(listed.begin(), listed.end(), texture) != listed.end();
    }
};

TEST_F(SceneLabelTest, PlaneIsTheTextImageTimesTheScale)
{
    SceneLabel label("sans", "Harrowmede", 32, 0.01, 0);
    const Label* text = label.getLabel();
    ASSERT_GT(text->getWidth(), 5u);
    ASSERT_GT(text->getHeight(), 0u);
    const Number width = text->getWidth() * 0.01;
    const Number depth = text->getHeight() * 0.01;

    const Vector3 size = label.getMesh()->calculateBBox();
    EXPECT_NEAR(size.x, width, 1e-9);
    EXPECT_EQ(size.y, 0);
    EXPECT_NEAR(size.z, depth, 1e-9);
    EXPECT_EQ(label.getMesh()->getMeshType(), MESH_QUADS);
    EXPECT_NEAR(label.getBBoxRadius(), width, 1e-12) << "the width, not half of it";
    EXPECT_EQ(label.bBox.x, 1);
    EXPECT_EQ(label.bBox.y, 0);
    EXPECT_EQ(label.bBox.z, 1) << "the box of the first 1 x 1 plane stays";

    ASSERT_NE(label.getTexture(), nullptr);
    EXPECT_EQ(label.getTexture()->getWidth(), text->getWidth());
    EXPECT_FALSE(label.getTexture()->clamp);
}

// The text is UTF-8: in "mono" an accented letter, a dash or a quote makes
// a plane one letter wide.
TEST_F(SceneLabelTest, AUTF8CharacterMakesAPlaneOneLetterWide)
{
    if (const std::string missing = TestFonts::missingFont({kMono}); !missing.empty())
        GTEST_SKIP() << missing;
    services->getFontManager()->registerFont("mono", kMono);
    const Number letterWidth = SceneLabel("mono", "e", 24, 1, 0).getMesh()->calculateBBox().x;
    for (const char* text : {"é", "—", "«"}) {
        SceneLabel label("mono", text, 24, 1, 0);
        EXPECT_EQ(label.getMesh()->calculateBBox().x, letterWidth) << text;
    }
}

TEST_F(SceneLabelTest, TextStaysUprightAfterEverySetText)
{
    SceneLabel label("sans", "one", 16, 1, 0);
    EXPECT_EQ(topLeftCorner(label)->texCoord.y, 1);
    label.setText("two");
    EXPECT_EQ(topLeftCorner(label)->texCoord.y, 1) << "flipped once on a fresh plane";
    label.setText("three");
    EXPECT_EQ(topLeftCorner(label)->texCoord.y, 1);
    EXPECT_EQ(label.getLabel()->getText(), String("three"));
}

TEST_F(SceneLabelTest, SetTextHandsTheOldTextTextureBack)
{
    const size_t before = materials()->getTextures().size();
    {
        SceneLabel label("sans", "first", 16, 1, 0);
        // The old texture's address may come back for the new one, so the
        // renderer's record of what it destroyed tells which went back.
        const std::string destroyedFirst = callWith("destroyTexture", label.getTexture());
        renderer.clearCalls();
        label.setText("second");
        EXPECT_EQ(renderer.callsNamed("destroyTexture"), std::vector<std::string>{destroyedFirst});
        EXPECT_TRUE(isListed(label.getTexture()));
        EXPECT_EQ(materials()->getTextures().size(), before + 1);
    }
    EXPECT_EQ(materials()->getTextures().size(), before) << "the label's own texture went back";
}

// The services delete their material manager before their scene manager,
// which deletes the scenes still listed: a label such a scene owns hands its
// text texture back then and must not reach the freed manager. The texture
// stays, as it would with no manager at all.
TEST_F(SceneLabelTest, ALabelDeletedWithTheServicesFindsNoManagerToHandItsTextureTo)
{
    FakeRenderer ownRenderer;
    Texture* text = nullptr;
    {
        ScopedCoreServices ending(&ownRenderer);
        ending->getFontManager()->registerFont("sans", kSans);
        auto* scene = new Scene();
        scene->ownsChildren = true;
        auto* label = new SceneLabel("sans", "last", 16, 1, 0);
        scene->addEntity(label);
        text = label->getTexture();
        ASSERT_NE(text, nullptr);
        ownRenderer.clearCalls();
    }
    CoreServices::setInstance(services.get());
    EXPECT_EQ(indexOfCall(ownRenderer, callWith("destroyTexture", text)), -1);
    delete text;
}

TEST_F(SceneLabelTest, TextureTheLabelDidNotMakeIsNeverDeleted)
{
    Texture* shared = materials()->createNewTexture(4, 4, false, false, PIXEL_RGBA);
    SceneLabel label("sans", "first", 16, 1, 0);
    label.setTexture(shared);
    label.setText("second");
    EXPECT_TRUE(isListed(shared)) << "someone else's texture survives setText";
    EXPECT_NE(label.getTexture(), shared);
    materials()->deleteTexture(shared);
}

TEST_F(SceneLabelTest, MaterialBindingShowsTheNewText)
{
    Material material("labelMaterial");
    auto* shader = new FixedShader();
    material.addShader(shader, shader->createBinding(), true);
    SceneLabel label("sans", "first", 16, 1, 0);
    label.setMaterial(&material);
    label.setText("second");
    auto* binding = dynamic_cast<FixedShaderBinding*>(label.getLocalShaderOptions());
    ASSERT_NE(binding, nullptr);
    ASSERT_FALSE(binding->getTextures().empty());
    EXPECT_EQ(binding->getTextures().back(), label.getTexture());
}

TEST_F(SceneLabelTest, ReplacedPlaneKeepsAVertexBufferWhenOneWasInUse)
{
    SceneLabel label("sans", "first", 16, 1, 0);
    label.cacheToVertexBuffer(true);
    label.setText("second, longer");
    EXPECT_TRUE(label.useVertexBuffer);
    EXPECT_TRUE(label.getMesh()->hasVertexBuffer());
}

TEST(SceneLabelWithoutFonts, LabelHasNoTextureAndNoSize)
{
    FakeRenderer bare;
    ScopedCoreServices noFonts(&bare);
    SceneLabel label("missing", "text", 16, 1, 0);
    EXPECT_EQ(label.getTexture(), nullptr);
    EXPECT_EQ(label.getBBoxRadius(), 0);
    EXPECT_TRUE(noFonts->getMaterialManager()->getTextures().empty());
    label.setText("again");
    EXPECT_EQ(label.getTexture(), nullptr);
    label.Render();
    EXPECT_TRUE(bare.drawnVertexCounts.empty()) << "no plane in the label's colour";
}

TEST_F(SceneLabelTest, UnknownFontNameFallsBackToTheRegisteredFont)
{
    SceneLabel label("no such font", "text", 16, 1, 0);
    EXPECT_NE(label.getLabel()->getFont(), nullptr);
    EXPECT_NE(label.getTexture(), nullptr);
}

TEST(SceneLabelSize, ScriptNumbersBecomeDrawableOrUndrawableSizes)
{
    struct Case {
        const char* name;
        Number size;
        int expected;
    } cases[] = {
        {"fraction", 12.9, 12},
        {"negative", -4, 0},
        {"NaN", std::numeric_limits<Number>::quiet_NaN(), 0},
        {"huge", 1e40, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SceneLabel::sizeFromNumber(c.size), c.expected);
    }
}
