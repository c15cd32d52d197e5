// Screen labels: the box sized to the rendered text, text textures replaced
// on every setText and deleted with the label (or, while another entity
// draws with them, once it lets go), fonts by name, and the blurred drop
// shadow, over the recording renderer with a DejaVu font. No GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "ScreenDrawRig.h"
#include "TestFonts.h"
#include "ZarnFontManager.h"
#include "ZarnGLSLShaderBinding.h"
#include "ZarnSceneLabel.h"
#include "ZarnSceneMesh.h"
#include "ZarnScreenImage.h"
#include "ZarnScreenLabel.h"
#include "ZarnShaderBinding.h"

using namespace Zarnock;

namespace {

using TestFonts::kSans;
using TestFonts::kSerif;

class ScreenLabelTest : public ScreenTextureRig {
protected:
    void SetUp() override
    {
        ScreenTextureRig::SetUp();
        if (IsSkipped())
            return;
        if (const std::string missing = TestFonts::missingFont({kSans, kSerif}); !missing.empty())
            GTEST_SKIP() << missing;
    }

    // Fonts are registered per test rather than in SetUp, so tests that skip this call can check a
    // label made with no fonts. Serif goes in first, and that makes it the font an unknown name
    // falls back to in FontManagerTest's sibling case below.
    void registerFonts()
    {
        services()->getFontManager()->registerFont("serif", kSerif);
        services()->getFontManager()->registerFont("sans", kSans);
    }

    // Looks the texture up by pointer in the material manager's list. The tests use this to tell
    // whether a texture is still registered.
    bool isListed(Texture* texture) const
    {
        const std::vector<Texture*>& listed = materials()->getTextures();
        return std::find(listed.begin(), listed.end(), texture) != listed.end();
    }
};

// Texture coordinate of one vertex of the mesh's first polygon. The tests compare vertex 0 and
// vertex 2 as opposite corners of the quad.
Vector2 uvOf(ScreenMesh& mesh, unsigned int index)
{
    return mesh.getMesh()->getPolygon(0)->getVertex(index)->texCoord;
}

// The log line a destroyTexture call leaves for this texture. Callers build it before any reset,
// while the texture pointer still names a live texture.
std::string destroyCall(const Texture* texture)
{
    return "destroyTexture(" + FakeRenderer::text(texture) + ")";
}

// An entity that made a texture of its own, and that texture.
struct MadeTexture {
    // Owns the entity, so a test can destroy it and watch whether its texture outlives it.
    std::unique_ptr<Entity> maker;
    // Not owned. It keeps the pointer value after the maker is reset, so the later destroy call
    // can be matched.
    Texture* texture = nullptr;
};

// The texture is read into a local while maker still holds the object, before it is moved into the
// result.
template <class Maker>
MadeTexture madeBy(std::unique_ptr<Maker> maker)
{
    Texture* texture = maker->getTexture();
    return {std::move(maker), texture};
}

// One row of the maker table: a name for the trace and a factory that builds a fresh maker on each
// call.
struct MakerRow {
    const char* name;
    std::function<MadeTexture()> make;
};

// Something that draws with a texture it does not own, until it is let go.
struct HolderRow {
    const char* name;
    // Returns the holder as shared_ptr<void>, so holders of unrelated types fit one table.
    // Resetting that pointer destroys the holder, and with it the holder's hold on the texture.
    std::function<std::shared_ptr<void>(Texture*)> hold;
};

// For entities that take a texture through setTexture.
template <class Holder>
std::shared_ptr<void> drawingWith(std::shared_ptr<Holder> holder, Texture* texture)
{
    holder->setTexture(texture);
    return holder;
}

// For shader bindings, which take a texture under a named slot.
template <class Binding>
std::shared_ptr<void> boundTo(std::shared_ptr<Binding> binding, Texture* texture)
{
    binding->addTexture("diffuse", texture);
    return binding;
}

}  // namespace

// The label, its Label image and its texture all share one width and height. Requiring "Harrow" to
// be wider than 5 pixels keeps a degenerate size from passing the equality checks.
TEST_F(ScreenLabelTest, BoxTakesTheSizeOfTheRenderedText)
{
    registerFonts();
    ScreenLabel label("Harrow", 16, "sans");
    Label* text = label.getLabel();
    ASSERT_GT(text->getWidth(), 5u);
    ASSERT_GT(text->getHeight(), 0u);
    EXPECT_EQ(label.getWidth(), text->getWidth());
    EXPECT_EQ(label.getHeight(), text->getHeight());
    ASSERT_NE(label.getTexture(), nullptr);
    EXPECT_EQ(label.getTexture()->getWidth(), text->getWidth());
    EXPECT_EQ(label.getTexture()->getHeight(), text->getHeight());
    EXPECT_TRUE(label.getTexture()->clamp);
    EXPECT_EQ(label.getText(), String("Harrow"));
    EXPECT_EQ(label.getPositionMode(), ScreenEntity::POSITION_CORNER);
    EXPECT_FALSE(label.colorAffectsChildren);
}

// Vertex 0 maps (0, 0) and vertex 2 maps (1, 1). Against the plain box mapping, where vertex 0 has
// v = 1, this is flipped, so image row 0 lands on the top edge.
TEST_F(ScreenLabelTest, FirstPixelRowShowsAtTheTopEdge)
{
    registerFonts();
    ScreenLabel label("Harrow", 16, "sans");
    EXPECT_EQ(uvOf(label, 0).x, 0);
    EXPECT_EQ(uvOf(label, 0).y, 0) << "top-left corner shows row 0";
    EXPECT_EQ(uvOf(label, 2).x, 1);
    EXPECT_EQ(uvOf(label, 2).y, 1);
}

// An unknown name gets serif, the first font registered, while leaving the name out gives sans. So
// the default name and the fallback are different things.
TEST_F(ScreenLabelTest, FontIsFoundByNameWithTheFirstFontForAnUnknownName)
{
    registerFonts();
    FontManager* fonts = services()->getFontManager();
    ScreenLabel sans("x", 12, "sans");
    ScreenLabel unknown("x", 12, "no such font");
    ScreenLabel byDefault("x", 12);
    EXPECT_EQ(sans.getLabel()->getFont(), fonts->getFontByName("sans"));
    EXPECT_EQ(unknown.getLabel()->getFont(), fonts->getFontByName("serif"));
    EXPECT_EQ(byDefault.getLabel()->getFont(), fonts->getFontByName("sans"));
}

// With no texture the label shows no text, and draws no box in its colour
// either.
TEST_F(ScreenLabelTest, WithoutFontsTheLabelIsAUnitBoxThatDrawsNothing)
{
    // No fonts are registered here, so the label has nothing to render its text with.
    ScreenLabel label("nothing to draw with", 16, "sans");
    EXPECT_EQ(label.getTexture(), nullptr);
    EXPECT_EQ(label.getWidth(), 1);
    EXPECT_EQ(label.getHeight(), 1);
    EXPECT_EQ(label.getText(), String("nothing to draw with"));
    // setText keeps the text but still makes no texture and leaves the size at 1 by 1.
    label.setText("still nothing");
    EXPECT_EQ(label.getTexture(), nullptr);
    EXPECT_EQ(label.getWidth(), 1);
    EXPECT_TRUE(materials()->getTextures().empty());
    // Even with a renderer attached, a label without a texture issues no draw.
    label.setRenderer(&renderer());
    label.transformAndRender();
    EXPECT_TRUE(renderer().drawnVertexCounts.empty());
}

// Unchanged text still rebuilds. The log shows one createTexture and one destroyTexture of the
// previous texture, and only the new texture stays listed.
TEST_F(ScreenLabelTest, SettingTheSameTextMakesANewTextureAndDeletesTheOld)
{
    registerFonts();
    ScreenLabel label("same", 16, "sans");
    Texture* first = label.getTexture();
    // Clearing the log here leaves only the calls made by setText.
    renderer().clearCalls();

    label.setText("same");

    Texture* second = label.getTexture();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(renderer().callsNamed("destroyTexture"),
              std::vector<std::string>{"destroyTexture(" + FakeRenderer::text(first) + ")"});
    EXPECT_EQ(renderer().countOf("createTexture"), 1u);
    EXPECT_EQ(materials()->getTextures(), std::vector<Texture*>{second});
}

// Two labels die in turn. The first shows its own text. The second is switched to the image's
// texture, yet on destruction it frees the text texture it made, not the one it was showing.
TEST_F(ScreenLabelTest, ALabelThatDiesDeletesItsTextTextureAndNoOther)
{
    registerFonts();
    // The image loaded from a file owns the texture the second label is given. It must survive
    // both labels.
    const String sheet(writePng("shared.png", 4, 4));
    ScreenImage user(sheet);
    Texture* text = nullptr;
    {
        ScreenLabel plain("gone", 16, "sans");
        text = plain.getTexture();
        ASSERT_NE(text, nullptr);
        // Cleared inside the scope, so the log holds only what the destructor does.
        renderer().clearCalls();
    }
    EXPECT_EQ(renderer().callsNamed("destroyTexture"),
              std::vector<std::string>{"destroyTexture(" + FakeRenderer::text(text) + ")"});
    {
        ScreenLabel shown("shows another", 16, "sans");
        text = shown.getTexture();
        shown.setTexture(user.getTexture());
        renderer().clearCalls();
    }
    EXPECT_EQ(renderer().callsNamed("destroyTexture"),
              std::vector<std::string>{"destroyTexture(" + FakeRenderer::text(text) + ")"})
        << "its own text's texture, not the one it showed";
    // Only the image's texture is left listed, so both text textures have been released.
    EXPECT_EQ(materials()->getTextures(), std::vector<Texture*>{user.getTexture()});
}

// The box follows the texture's width, so more characters give a wider label.
TEST_F(ScreenLabelTest, LongerTextWidensTheBox)
{
    registerFonts();
    ScreenLabel label("ab", 16, "sans");
    const Number narrow = label.getWidth();
    label.setText("abababab");
    EXPECT_GT(label.getWidth(), narrow);
    EXPECT_EQ(label.getWidth(), label.getTexture()->getWidth());
}

// setText replaces only what the label made itself. The caller's texture stays listed, the label
// shows a fresh text texture, and two textures are listed in all.
TEST_F(ScreenLabelTest, NewTextLeavesATextureGivenByTheCallerAlone)
{
    registerFonts();
    const String sheet(writePng("shared.png", 4, 4));
    ScreenImage user(sheet);
    ScreenLabel label("shared", 16, "sans");
    label.setTexture(user.getTexture());

    label.setText("other");

    EXPECT_TRUE(isListed(user.getTexture())) << "the image still draws with it";
    EXPECT_NE(label.getTexture(), user.getTexture());
    EXPECT_EQ(materials()->getTextures().size(), 2u) << "the shared one and the new text";
}

// A script hands a label's texture to a shape and deletes the label: the
// shape goes on drawing with it, so it is deleted only when the shape lets go.
TEST_F(ScreenLabelTest, ATextureAnEntityMadeLivesWhileAnotherDrawsWithIt)
{
    // Every maker is paired with every holder, which gives twelve cases. In each case the texture
    // must survive the maker's reset and then be destroyed exactly once when the holder is reset.
    registerFonts();
    // Pixel source for the image row. It is captured by reference, so it must outlive the table.
    Image pixels(4, 4, PIXEL_RGBA);
    const std::vector<MakerRow> makers = {
        {"screen label", [] { return madeBy(std::make_unique<ScreenLabel>("shared", 16)); }},
        {"scene label",
         [] { return madeBy(std::make_unique<SceneLabel>("sans", "shared", 16, 1, 0)); }},
        {"image from pixels", [&pixels] { return madeBy(std::make_unique<ScreenImage>(&pixels)); }},
    };
    const std::vector<HolderRow> holders = {
        {"screen shape",
         [](Texture* texture) {
             return drawingWith(std::make_shared<ScreenShape>(SHAPE_BOX, 4, 4), texture);
         }},
        {"scene mesh",
         [](Texture* texture) {
             return drawingWith(std::make_shared<SceneMesh>(MESH_QUADS), texture);
         }},
        {"GLSL binding",
         [](Texture* texture) {
             return boundTo(std::make_shared<GLSLShaderBinding>(nullptr), texture);
         }},
        {"fixed binding",
         [](Texture* texture) {
             return boundTo(std::make_shared<FixedShaderBinding>(nullptr), texture);
         }},
    };
    for (const MakerRow& maker : makers) {
        for (const HolderRow& holder : holders) {
            SCOPED_TRACE(std::string(maker.name) + " shared with a " + holder.name);
            // Each case counts textures relative to its own start, so leftovers from earlier cases
            // do not affect its checks.
            const size_t listedBefore = materials()->getTextures().size();
            MadeTexture made = maker.make();
            ASSERT_NE(made.texture, nullptr);
            const std::string destroyed = destroyCall(made.texture);
            std::shared_ptr<void> user = holder.hold(made.texture);
            // After this clear, the log holds only the calls made by the two resets below.
            renderer().clearCalls();

            // While the holder still draws with the texture, the maker's death destroys nothing
            // and leaves exactly one extra texture listed.
            made.maker.reset();
            EXPECT_TRUE(renderer().callsNamed("destroyTexture").empty()) << "still drawn with";
            EXPECT_EQ(materials()->getTextures().size(), listedBefore + 1);

            // Dropping the last user destroys the texture once and brings the count back to where
            // it started.
            user.reset();
            EXPECT_EQ(renderer().callsNamed("destroyTexture"), std::vector<std::string>{destroyed});
            EXPECT_EQ(materials()->getTextures().size(), listedBefore);
        }
    }
}

// After setText, the old text texture lives on through the shape. Giving the shape the new text
// texture is what finally releases the old one.
TEST_F(ScreenLabelTest, ReplacedTextTextureGoesWhenTheShapeSharingItTakesAnother)
{
    registerFonts();
    ScreenLabel label("old", 16, "sans");
    ScreenShape shape(SHAPE_BOX, 4, 4);
    Texture* old = label.getTexture();
    const std::string destroyedOld = destroyCall(old);
    shape.setTexture(old);
    renderer().clearCalls();

    label.setText("new");
    // Setting the texture the shape already holds keeps it alive rather than letting it go.
    shape.setTexture(old);
    EXPECT_TRUE(renderer().callsNamed("destroyTexture").empty())
        << "the shape draws with it, and setting it again keeps it";
    EXPECT_EQ(materials()->getTextures().size(), 2u);

    shape.setTexture(label.getTexture());
    EXPECT_EQ(renderer().callsNamed("destroyTexture"), std::vector<std::string>{destroyedOld});
    EXPECT_EQ(materials()->getTextures(), std::vector<Texture*>{label.getTexture()});
}

// The shadow is the label's only child. It sits at the given offset in corner mode, takes the
// colour's alpha, and its pixels equal the label image blurred by a radius of 2.
TEST_F(ScreenLabelTest, DropShadowIsABlurredCopyOfTheTextBehindTheLabelsCorner)
{
    registerFonts();
    ScreenLabel label("Shadow", 20, "sans");
    // The label's red must not carry over to the shadow.
    label.setColor(1, 0, 0, 1);
    label.addDropShadow(Color(0.0, 0.0, 0.0, 0.5), 2.9, 3, 4);

    ScreenImage* shadow = label.getDropShadow();
    ASSERT_NE(shadow, nullptr);
    ASSERT_EQ(label.getNumChildren(), 1u);
    EXPECT_EQ(label.getChildAtIndex(0), shadow);
    EXPECT_EQ(shadow->getParentEntity(), &label);
    EXPECT_EQ(shadow->getPositionMode(), ScreenEntity::POSITION_CORNER);
    EXPECT_EQ(shadow->getPosition().x, 3);
    EXPECT_EQ(shadow->getPosition().y, 4);
    EXPECT_EQ(shadow->color.a, 0.5);
    EXPECT_EQ(shadow->getWidth(), label.getWidth());
    EXPECT_EQ(uvOf(*shadow, 0).y, 0) << "flipped like the label";

    // The expected pixels come from a copy of the label's image passed through fastBlur(2). They
    // are compared over width times height times four bytes, four bytes to a pixel.
    Image expected(*label.getLabel());
    expected.fastBlur(2);
    const size_t bytes = expected.getWidth() * expected.getHeight() * 4;
    // Widths are checked first, so memcmp cannot read past a smaller texture.
    ASSERT_EQ(shadow->getTexture()->getWidth(), expected.getWidth());
    EXPECT_EQ(std::memcmp(shadow->getTexture()->getTextureData(), expected.getPixels(), bytes), 0)
        << "blurred by the whole part of 2.9";
}

// The label draws first in its own colour, then the shadow draws in the shadow colour. There is
// exactly one setVertexColor and one setTexture for each, in that order.
TEST_F(ScreenLabelTest, ShadowIsDrawnAfterTheLabelInItsOwnColour)
{
    registerFonts();
    ScreenLabel label("Shadow", 20, "sans");
    label.setRenderer(&renderer());
    label.setColor(1, 0, 0, 1);
    label.addDropShadow(Color(0.0, 0.0, 1.0, 0.5), 1, 3, 4);
    // Cleared after setup, so only the calls made by transformAndRender are checked.
    renderer().clearCalls();

    label.transformAndRender();

    const std::vector<std::string> colors = renderer().callsNamed("setVertexColor");
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[0], "setVertexColor(1, 0, 0, 1)");
    EXPECT_EQ(colors[1], "setVertexColor(0, 0, 1, 0.5)") << "not tinted by the label";
    const std::vector<std::string> textures = renderer().callsNamed("setTexture");
    EXPECT_EQ(textures,
              (std::vector<std::string>{
                  "setTexture(" + FakeRenderer::text(label.getTexture()) + ")",
                  "setTexture(" + FakeRenderer::text(label.getDropShadow()->getTexture()) + ")"}));
}

// A second addDropShadow replaces the first. There is still one child, and it carries the second
// offset, x = 5.
TEST_F(ScreenLabelTest, SecondShadowReplacesTheFirst)
{
    registerFonts();
    ScreenLabel label("Twice", 16, "sans");
    label.addDropShadow(Color(0.0, 0.0, 0.0, 1.0), 1, 1, 1);
    label.addDropShadow(Color(0.0, 0.0, 0.0, 1.0), 2, 5, 6);
    ASSERT_EQ(label.getNumChildren(), 1u);
    EXPECT_EQ(label.getChildAtIndex(0), label.getDropShadow());
    EXPECT_EQ(label.getDropShadow()->getPosition().x, 5);
}

// A room's labels die with the room: what they made must not stay listed.
TEST_F(ScreenLabelTest, DestroyingALabelHandsBackItsTextAndShadowTextures)
{
    // Two shadows are added, yet only the text texture and one shadow texture are listed, so the
    // replaced shadow already gave its texture back. Destruction then destroys exactly those two.
    registerFonts();
    const String sheet(writePng("kept.png", 4, 4));
    ScreenImage fromFile(sheet);
    // This count includes the file texture, which must still be listed afterwards.
    const size_t before = materials()->getTextures().size();
    {
        ScreenLabel label("Gone", 16, "sans");
        label.addDropShadow(Color(0.0, 0.0, 0.0, 1.0), 1, 1, 1);
        label.addDropShadow(Color(0.0, 0.0, 0.0, 1.0), 2, 2, 2);
        EXPECT_EQ(materials()->getTextures().size(), before + 2) << "the text and one shadow";
        renderer().clearCalls();
    }
    EXPECT_EQ(renderer().countOf("destroyTexture"), 2u);
    EXPECT_EQ(materials()->getTextures().size(), before);
    EXPECT_TRUE(isListed(fromFile.getTexture())) << "a file's texture is not the image's";
}

struct BlurCase {
    const char* name;
    Number blur;
};

// The label fixture, parameterised by blur, so each blur value gets the same font setup and
// skipping.
class ShadowBlur : public ScreenLabelTest, public ::testing::WithParamInterface<BlurCase> {};

// Blur values that are zero, negative, NaN, infinite or beyond the int range must still produce a
// shadow as wide as the label image.
TEST_P(ShadowBlur, BlurThatIsNoRadiusStillMakesAShadowOfTheTextsSize)
{
    registerFonts();
    ScreenLabel label("Blur", 16, "sans");
    label.addDropShadow(Color(0.0, 0.0, 0.0, 1.0), GetParam().blur, 0, 0);
    ASSERT_NE(label.getDropShadow(), nullptr);
    EXPECT_EQ(label.getDropShadow()->getImageWidth(), label.getLabel()->getWidth());
}

// Each case name becomes the test's name suffix, so the names are written as plain identifiers
// such as beyond_int.
INSTANTIATE_TEST_SUITE_P(
    Table, ShadowBlur,
    ::testing::Values(BlurCase{"zero", 0}, BlurCase{"negative", -4},
                      BlurCase{"nan", std::numeric_limits<Number>::quiet_NaN()},
                      BlurCase{"infinite", std::numeric_limits<Number>::infinity()},
                      BlurCase{"beyond_int", 1e12}),
    [](const ::testing::TestParamInfo<BlurCase>& test) { return std::string(test.param.name); });

// With no fonts registered the label has no rendered text, yet a shadow is still made, and it
// matches the label image's width.
TEST_F(ScreenLabelTest, LabelWithoutFontStillTakesAShadowOfNothing)
{
    ScreenLabel label("no font", 16, "sans");
    label.addDropShadow(Color(0.0, 0.0, 0.0, 1.0), 3, 1, 1);
    ASSERT_NE(label.getDropShadow(), nullptr);
    EXPECT_EQ(label.getDropShadow()->getImageWidth(), label.getLabel()->getWidth());
}
