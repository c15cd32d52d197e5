// Screen shapes, a textured screen mesh and text labels (a UTF-8 character
// one glyph) drawn through the OpenGL renderer on a 64 x 64 offscreen context
// in the 2D projection, and screens in pixels and in normalised units drawn
// in one frame, checked by reading pixels back, labels' textures that a
// script shares with other entities, and images of one file sharing its
// texture (and its emitters another). One picture of all of them is saved as
// "screen_draw.png" in the tests' working folder for a person to look at.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GLScreenServicesContext.h"
#include "GLTestContext.h"
#include "LuaTestState.h"
#include "TestFonts.h"
#include "ZarnCoreServices.h"
#include "ZarnFontManager.h"
#include "ZarnGLTexture.h"
#include "ZarnImage.h"
#include "ZarnMaterialManager.h"
#include "ZarnParticle.h"
#include "ZarnParticleEmitter.h"
#include "ZarnSceneLabel.h"
#include "ZarnScreen.h"
#include "ZarnScreenImage.h"
#include "ZarnScreenLabel.h"
#include "ZarnScreenManager.h"
#include "ZarnScreenShape.h"
#include "ZarnScreenSprite.h"
#include "ZarnTexture.h"

using namespace Zarnock;
using namespace Zarnock::PlainColors;

namespace {

using TestFonts::kMono;
using TestFonts::kSans;

// Edges of filled shapes are exact; interpolated gradients and blended
// label pixels round on the way.
constexpr int EXACT = 0;
constexpr int ROUNDING = 3;

// The first fully covered pixel on a row of a label's text image (rows from
// the top), or -1.
int solidColumn(const Label& text, unsigned int row)
{
    for (unsigned int x = 0; x < text.getWidth(); x++) {
        const char alpha = text.getPixels()[(row * text.getWidth() + x) * 4 + 3];
        if (static_cast<unsigned char>(alpha) == 255)
            return static_cast<int>(x);
    }
    return -1;
}

}  // namespace

class ScreenDrawTest : public GLScreenServicesContext {
protected:
    ScreenDrawTest() : GLScreenServicesContext(64, 64) {}

    void draw(ScreenEntity& entity)
    {
        entity.setRenderer(&renderer);
        entity.updateEntityMatrix();
        entity.transformAndRender();
    }

    // Labels need the services' textures and a font.
    bool canDrawLabels()
    {
        if (!services->getMaterialManager() || !std::filesystem::exists(kSans))
            return false;
        services->getFontManager()->registerFont("sans", kSans);
        return true;
    }

    // The screen, bottom row first, with only a white "mono" label of the
    // text, size 24, at (8, 8).
    std::vector<uint8_t> drawnAtCorner(const String& text)
    {
        clearTo(0, 0, 0);
        ScreenLabel label(text, 24, "mono");
        label.setPosition(8, 8);
        draw(label);
        return readPixels();
    }

    // The largest x of a pixel that is not black, or -1.
    int rightmostLitColumn(const std::vector<uint8_t>& pixels) const
    {
        int rightmost = -1;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            if (pixels[i] || pixels[i + 1] || pixels[i + 2])
                rightmost = std::max(rightmost, static_cast<int>(i / 4 % width));
        }
        return rightmost;
    }

    void savePicture(const std::string& name)
    {
        std::unique_ptr<Image> picture(renderer.renderScreenToImage());
        savePictureForReview(*picture, name);
    }

    size_t listedTextures() const { return services->getMaterialManager()->getTextures().size(); }

    // The most opaque texel of the texture's level 0; 0 for a texture
    // without an image. Mipmapped textures are scaled to powers of two, so
    // their texels are not those of the image.
    static int highestAlpha(unsigned int textureID)
    {
        int highest = 0;
        for (int y = 0; texelOf(textureID, 0, y).a >= 0; ++y) {
            for (int x = 0; texelOf(textureID, x, y).a >= 0; ++x)
                highest = std::max(highest, texelOf(textureID, x, y).a);
        }
        return highest;
    }
};

TEST_F(ScreenDrawTest, BoxFillsItsSizeAroundItsCentre)
{
    ScreenShape box(SHAPE_BOX, 20, 10, 0, 0);
    box.setPosition(20, 16);
    box.setColor(1, 0, 0, 1);
    draw(box);

    EXPECT_TRUE(pixelNear(pixelFromTop(20, 16), RED, EXACT));
    EXPECT_TRUE(pixelNear(pixelFromTop(10, 11), RED, EXACT)) << "top-left pixel of the box";
    EXPECT_TRUE(pixelNear(pixelFromTop(29, 20), RED, EXACT)) << "bottom-right pixel";
    EXPECT_TRUE(pixelNear(pixelFromTop(9, 16), BLACK, EXACT));
    EXPECT_TRUE(pixelNear(pixelFromTop(30, 16), BLACK, EXACT));
    EXPECT_TRUE(pixelNear(pixelFromTop(20, 10), BLACK, EXACT));
    EXPECT_TRUE(pixelNear(pixelFromTop(20, 21), BLACK, EXACT));
}

TEST_F(ScreenDrawTest, BoxGradientRunsFromTheTopColourToTheBottomColour)
{
    ScreenShape box(SHAPE_BOX, 32, 32, 0, 0);
    box.setPosition(32, 32);
    box.setGradient(1, 0, 0, 1, 0, 0, 1, 1);
    draw(box);

    const Rgba top = pixelFromTop(32, 16);
    const Rgba bottom = pixelFromTop(32, 47);
    EXPECT_GT(top.r, 240);
    EXPECT_LT(top.b, 15);
    EXPECT_LT(bottom.r, 15);
    EXPECT_GT(bottom.b, 240);
    const Rgba middle = pixelFromTop(32, 32);
    EXPECT_NEAR(middle.r, 128, 8);
    EXPECT_NEAR(middle.b, 128, 8);
}

TEST_F(ScreenDrawTest, EllipseFillsItsRimButNotTheCornersOfItsBox)
{
    ScreenShape ellipse(SHAPE_ELLIPSE, 40, 20, 0, 0);
    ellipse.setPosition(32, 32);
    ellipse.setColor(1, 1, 1, 1);
    draw(ellipse);

    EXPECT_TRUE(pixelNear(pixelFromTop(32, 32), WHITE, EXACT)) << "centre";
    EXPECT_TRUE(pixelNear(pixelFromTop(50, 32), WHITE, EXACT)) << "inside the right end";
    EXPECT_TRUE(pixelNear(pixelFromTop(32, 24), WHITE, EXACT)) << "inside the top";
    EXPECT_TRUE(pixelNear(pixelFromTop(49, 40), BLACK, EXACT)) << "corner of the box";
    EXPECT_TRUE(pixelNear(pixelFromTop(14, 23), BLACK, EXACT)) << "corner of the box";
    EXPECT_TRUE(pixelNear(pixelFromTop(53, 32), BLACK, EXACT)) << "beyond the rim";
}

TEST_F(ScreenDrawTest, OutlineDrawsTheBoxEdgesInTheStrokeColour)
{
    ScreenShape box(SHAPE_BOX, 20, 20, 0, 0);
    box.setPosition(32, 32);
    box.setColor(0, 0, 1, 1);
    box.strokeEnabled = true;
    box.setStrokeColor(0, 1, 0, 1);
    box.setStrokeWidth(3);
    draw(box);

    EXPECT_TRUE(pixelNear(pixelFromTop(32, 22), GREEN, EXACT)) << "top edge";
    EXPECT_TRUE(pixelNear(pixelFromTop(22, 32), GREEN, EXACT)) << "left edge";
    EXPECT_TRUE(pixelNear(pixelFromTop(32, 32), BLUE, EXACT)) << "the fill inside";
}

// A screen in pixels and one in normalised units, as a room's screen and a
// script's overlay, drawn in one frame in either order.
TEST_F(ScreenDrawTest, EachScreenOfAFrameIsDrawnInItsOwnProjection)
{
    for (const bool normalisedFirst : {false, true}) {
        const char* order = normalisedFirst ? "normalised first" : "pixels first";
        clearTo(0, 0, 0);
        Screen first, second;
        Screen& pixels = normalisedFirst ? second : first;
        Screen& normalised = normalisedFirst ? first : second;
        normalised.setNormalizedCoordinates(true, 1);
        ScreenShape corner(SHAPE_BOX, 8, 8, 0, 0);
        corner.setPosition(4, 4);
        corner.setColor(0, 1, 0, 1);
        pixels.addChild(&corner);
        // A quarter of the height, around the middle of the window.
        ScreenShape middle(SHAPE_BOX, 0.25, 0.25, 0, 0);
        middle.setPosition(0.5, 0.5);
        middle.setColor(1, 0, 0, 1);
        normalised.addChild(&middle);

        renderer.setPerspectiveMode();
        services->getScreenManager()->Update();

        EXPECT_TRUE(pixelNear(pixelFromTop(32, 32), RED, EXACT)) << order;
        EXPECT_TRUE(pixelNear(pixelFromTop(25, 25), RED, EXACT)) << order << ", box corner";
        EXPECT_TRUE(pixelNear(pixelFromTop(3, 3), GREEN, EXACT)) << order;
        EXPECT_TRUE(pixelNear(pixelFromTop(12, 3), BLACK, EXACT)) << order << ", beside the corner";
        EXPECT_TRUE(pixelNear(pixelFromTop(20, 20), BLACK, EXACT)) << order << ", between them";
        pixels.removeChild(&corner);
        normalised.removeChild(&middle);
    }
}

TEST_F(ScreenDrawTest, TexturedMeshShowsTheTopTexelRowAtTheTop)
{
    // Bottom row first: red, green; top row: blue, white.
    const unsigned char texels[] = {255, 0, 0,   255, 0,   255, 0,   255,
                                    0,   0, 255, 255, 255, 255, 255, 255};
    renderer.setTextureFilteringMode(FILTERING_NEAREST);
    std::unique_ptr<Texture> texture(renderer.createTexture(
        2, 2, reinterpret_cast<const char*>(texels), true, false, PIXEL_RGBA));
    ScreenMesh mesh(MESH_QUADS);
    auto* quad = new Polygon();
    quad->addVertex(0, 0, 0, 0, 1);
    quad->addVertex(32, 0, 0, 1, 1);
    quad->addVertex(32, 32, 0, 1, 0);
    quad->addVertex(0, 32, 0, 0, 0);
    mesh.getMesh()->addPolygon(quad);
    mesh.setTexture(texture.get());
    mesh.setPositionMode(ScreenEntity::POSITION_MIDDLE);
    mesh.setPosition(16, 16);
    draw(mesh);

    EXPECT_TRUE(pixelNear(pixelFromTop(20, 20), BLUE, EXACT)) << "top-left";
    EXPECT_TRUE(pixelNear(pixelFromTop(44, 20), WHITE, EXACT)) << "top-right";
    EXPECT_TRUE(pixelNear(pixelFromTop(20, 44), RED, EXACT)) << "bottom-left";
    EXPECT_TRUE(pixelNear(pixelFromTop(44, 44), GREEN, EXACT)) << "bottom-right";
    EXPECT_TRUE(pixelNear(pixelFromTop(50, 50), BLACK, EXACT));
    renderer.setTexture(nullptr);
    texture.reset();
}

TEST_F(ScreenDrawTest, LabelShowsItsTextAtItsCornerWithTheLabelsAlpha)
{
    if (!canDrawLabels())
        GTEST_SKIP() << "needs the services' material manager and fonts-dejavu-core";
    ScreenLabel label("Il", 24, "sans");
    label.setPosition(8, 8);
    label.setColor(1, 1, 1, 0.5);
    draw(label);

    // Image rows run from the top, as the screen's do.
    const Label& text = *label.getLabel();
    const int coveredY = static_cast<int>(text.getHeight() / 2);
    const int coveredX = solidColumn(text, coveredY);
    ASSERT_GE(coveredX, 0) << "the stem of I is solid";
    // Half the white text over black; the alpha channel blends as well.
    const Rgba half{128, 128, 128, 191};
    EXPECT_TRUE(pixelNear(pixelFromTop(8 + coveredX, 8 + coveredY), half, ROUNDING));
    ASSERT_EQ(text.getPixels()[3], 0) << "the top-left pixel is empty";
    EXPECT_TRUE(pixelNear(pixelFromTop(8, 8), BLACK, EXACT)) << "uncovered corner";
    EXPECT_TRUE(pixelNear(pixelFromTop(8 + static_cast<int>(text.getWidth()) + 2, 8 + coveredY),
                          BLACK, EXACT))
        << "right of the box";
}

// A text wider than the largest texture the driver takes has no texture:
// the label draws nothing rather than its box in its colour.
TEST_F(ScreenDrawTest, ALabelTooWideForATextureDrawsNothing)
{
    if (!canDrawLabels())
        GTEST_SKIP() << "needs the services' material manager and fonts-dejavu-core";
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ScreenLabel label("W", 24, "sans");
    const unsigned int letter = label.getLabel()->getWidth();
    ASSERT_GT(letter, 0u);
    testing::internal::CaptureStderr();
    label.setText(String(std::string(2 * (static_cast<size_t>(largest) / letter + 1), 'W')));
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_GT(label.getLabel()->getWidth(), static_cast<unsigned int>(largest));
    EXPECT_NE(logged.find("refused"), std::string::npos) << logged;
    EXPECT_EQ(label.getTexture(), nullptr);
    label.setPosition(-8, 8);
    label.setColor(1, 0, 0, 1);
    draw(label);
    EXPECT_TRUE(pixelNear(pixelFromTop(32, 32), BLACK, EXACT)) << "inside the label's box";
}

TEST_F(ScreenDrawTest, DropShadowShowsBesideTheLabelUntinted)
{
    if (!canDrawLabels())
        GTEST_SKIP() << "needs the services' material manager and fonts-dejavu-core";
    ScreenLabel label("I", 24, "sans");
    label.setPosition(8, 8);
    label.setColor(1, 0, 0, 1);
    label.addDropShadow(Color(0.0, 0.0, 1.0, 1.0), 0, 20, 0);
    draw(label);

    const Label& text = *label.getLabel();
    const unsigned int row = text.getHeight() / 2;
    const int stemX = solidColumn(text, row);
    ASSERT_GE(stemX, 0);
    const int y = 8 + static_cast<int>(row);
    EXPECT_TRUE(pixelNear(pixelFromTop(8 + stemX, y), RED, EXACT)) << "the label";
    EXPECT_TRUE(pixelNear(pixelFromTop(28 + stemX, y), BLUE, EXACT)) << "its shadow, 20 right";
}

// A UTF-8 character is one glyph on the screen: "é" and "«" show just as
// their Latin-1 bytes, drawn by their own codes, show them, and no character
// inks past the box of one letter.
TEST_F(ScreenDrawTest, AUTF8CharacterDrawsAsOneGlyph)
{
    if (!canDrawLabels() || !std::filesystem::exists(kMono))
        GTEST_SKIP() << "needs the services' material manager and fonts-dejavu-core";
    services->getFontManager()->registerFont("mono", kMono);
    struct Case {
        const char* text;
        const char* latin1;  // the same character as one byte, when it has one
    };
    const Case cases[] = {{"é", "\xE9"}, {"«", "\xAB"}, {"—", nullptr}};
    const int letterWidth = static_cast<int>(ScreenLabel("e", 24, "mono").getWidth());
    for (const Case& c : cases) {
        const std::vector<uint8_t> drawn = drawnAtCorner(c.text);
        EXPECT_GE(rightmostLitColumn(drawn), 8) << c.text << " draws";
        EXPECT_LT(rightmostLitColumn(drawn), 8 + letterWidth) << c.text;
        if (c.latin1) {
            EXPECT_TRUE(drawn == drawnAtCorner(c.latin1)) << c.text;
        }
    }
}

// A script gives a label's texture to another entity and deletes the label:
// the next frame draws that entity with the text, and the texture goes with
// the last entity that draws with it.
class SharedLabelTextureTest : public ScreenDrawTest {
protected:
    void SetUp() override
    {
        ScreenDrawTest::SetUp();
        if (IsSkipped())
            return;
        if (!canDrawLabels())
            GTEST_SKIP() << "needs the services' material manager and fonts-dejavu-core";
        lua.openZarncore();
    }

    LuaTestState lua;
};

TEST_F(SharedLabelTextureTest, AScreenLabelsTextureOutlivesTheLabel)
{
    // The shape gets the label's box: the same size, corner and texture rows.
    ASSERT_EQ(lua.run(R"(
        label = Z.ScreenLabel("I", 24, "sans")
        w, h = Z.ScreenEntity_getWidth(label), Z.ScreenEntity_getHeight(label)
        shape = Z.ScreenShape(1, w, h)
        Z.ScreenShape_setShapeSize(shape, w, h)
        Z.ScreenEntity_setPositionMode(shape, 0)
        Z.Entity_setPosition(shape, 8, 8, 0)
        Z.Polygon_flipUVY(Z.Mesh_getPolygon(Z.ScreenMesh_getMesh(shape), 0))
        Z.ScreenMesh_setTexture(shape, Z.ScreenMesh_getTexture(label))
    )"),
              "");
    const Label& text = *static_cast<ScreenLabel*>(lua.handle("label"))->getLabel();
    const int stemY = static_cast<int>(text.getHeight() / 2);
    const int stemX = solidColumn(text, stemY);
    ASSERT_GE(stemX, 0) << "the stem of I is solid";
    ASSERT_EQ(text.getPixels()[3], 0) << "the top-left pixel is empty";

    ASSERT_EQ(lua.run(R"(
        Z.delete_ScreenLabel(label)
        Z.Entity_setRenderer(shape, Z.CoreServices_getRenderer(Z.CoreServices_getInstance(nil)))
        Z.Entity_updateEntityMatrix(shape)
        Z.Entity_transformAndRender(shape)
    )"),
              "");

    EXPECT_TRUE(pixelNear(pixelFromTop(8 + stemX, 8 + stemY), WHITE, EXACT)) << "the text";
    EXPECT_TRUE(pixelNear(pixelFromTop(8, 8), BLACK, EXACT)) << "its empty corner";
    EXPECT_EQ(listedTextures(), 1u) << "the shape still draws with the text texture";
    ASSERT_EQ(lua.run("Z.delete_ScreenShape(shape)"), "");
    EXPECT_EQ(listedTextures(), 0u) << "the last entity to draw with it let go";
}

TEST_F(SharedLabelTextureTest, ASceneLabelsTextureOutlivesTheLabel)
{
    ASSERT_EQ(lua.run(R"(
        label = Z.SceneLabel("sans", "I", 24, 1, 0)
        plane = Z.ScenePrimitive(1, 1, 1)
        Z.SceneMesh_setTexture(plane, Z.SceneMesh_getTexture(label))
    )"),
              "");
    auto* label = static_cast<SceneLabel*>(lua.handle("label"));
    const unsigned int textureID = static_cast<OpenGLTexture*>(label->getTexture())->getTextureID();
    ASSERT_EQ(highestAlpha(textureID), 255) << "the stem of I is solid";

    ASSERT_EQ(lua.run("Z.delete_SceneLabel(label); Z.SceneMesh_Render(plane)"), "");

    EXPECT_EQ(highestAlpha(textureID), 255) << "the plane's texture still holds the text";
    EXPECT_EQ(listedTextures(), 1u);
    ASSERT_EQ(lua.run("Z.delete_ScenePrimitive(plane)"), "");
    EXPECT_EQ(listedTextures(), 0u);
}

// Images of one file show the one texture made of it: either may be deleted
// while the other goes on drawing the file, and a new one shows it again.
TEST_F(ScreenDrawTest, ImagesOfOneFileDrawItWhileAnotherIsDeleted)
{
    if (!services->getMaterialManager())
        GTEST_SKIP() << "needs the services' material manager";
    Image halves(8, 4, PIXEL_RGBA);
    halves.fill(1, 0, 0, 1);
    for (int y = 0; y < 4; ++y) {
        for (int x = 4; x < 8; ++x)
            halves.setPixel(x, y, 0, 0, 1, 1);
    }
    std::filesystem::create_directories("pictures");
    ASSERT_TRUE(halves.savePNG("pictures/halves.png"));
    const String file("pictures/halves.png");
    // Red on the left, blue on the right of an image placed by its corner.
    auto showsHalvesAt = [this](int x, int y) {
        return pixelNear(pixelFromTop(x + 1, y + 1), RED, EXACT) &&
               pixelNear(pixelFromTop(x + 6, y + 2), BLUE, EXACT);
    };
    renderer.setTextureFilteringMode(FILTERING_NEAREST);

    auto first = std::make_unique<ScreenImage>(file);
    ScreenImage second(file);
    first->setPosition(4, 4);
    second.setPosition(4, 20);
    draw(*first);
    draw(second);
    EXPECT_TRUE(showsHalvesAt(4, 4));
    EXPECT_TRUE(showsHalvesAt(4, 20));
    EXPECT_EQ(listedTextures(), 1u);

    first.reset();
    clearTo(0, 0, 0);
    draw(second);
    EXPECT_TRUE(showsHalvesAt(4, 20)) << "the image left draws the file";
    EXPECT_TRUE(pixelNear(pixelFromTop(5, 5), BLACK, EXACT)) << "the deleted one is gone";

    ScreenImage third(file);
    third.setPosition(4, 36);
    draw(third);
    EXPECT_TRUE(showsHalvesAt(4, 36));
    EXPECT_EQ(listedTextures(), 1u);
}

// The material manager keys a file's texture by its path, clamp and
// mipmaps. Images and sprites ask for it clamped without mipmaps, screen
// particle emitters repeating with mipmaps, as a script's
// MaterialManager_createTextureFromFile does with its defaults: one file
// gives two textures, each made as its callers asked.
TEST_F(ScreenDrawTest, ImagesAndSpritesShareAFilesTextureAndEmittersShareAnother)
{
    if (!services->getMaterialManager())
        GTEST_SKIP() << "needs the services' material manager";
    std::filesystem::create_directories("pictures");
    Image spark(4, 4, PIXEL_RGBA);
    spark.fill(1, 1, 0, 1);
    ASSERT_TRUE(spark.savePNG("pictures/spark.png"));
    const String file("pictures/spark.png");

    ScreenImage image(file);
    ScreenSprite sprite(file, 2, 2);
    Screen screen;
    ScreenParticleEmitter emitter(file, &screen, PARTICLE_BILLBOARD, EMITTER_CONTINUOUS, 1, 1,
                                  Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0),
                                  Vector3(0, 0, 0));
    ASSERT_EQ(emitter.getParticles().size(), 1u);
    auto* particle = dynamic_cast<ScreenMesh*>(emitter.getParticles()[0]->liveBody());
    ASSERT_NE(particle, nullptr);
    LuaTestState lua;
    lua.openZarncore();
    lua.setHandle("materials", services->getMaterialManager());
    ASSERT_EQ(lua.run("asked = Z.MaterialManager_createTextureFromFile(materials, "
                      "'pictures/spark.png')"),
              "");

    ASSERT_NE(image.getTexture(), nullptr);
    EXPECT_EQ(sprite.getTexture(), image.getTexture());
    ASSERT_NE(particle->getTexture(), nullptr);
    EXPECT_NE(particle->getTexture(), image.getTexture());
    EXPECT_EQ(lua.handle("asked"), particle->getTexture());
    EXPECT_EQ(listedTextures(), 2u);

    struct Case {
        const char* name;
        const Texture* texture;
        GLint wrap;
        GLint minFilter;
    };
    const Case cases[] = {
        {"images and sprites", image.getTexture(), GL_CLAMP_TO_EDGE, GL_LINEAR},
        {"emitters and the script's call", particle->getTexture(), GL_REPEAT,
         GL_LINEAR_MIPMAP_LINEAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glBindTexture(GL_TEXTURE_2D, static_cast<const OpenGLTexture*>(c.texture)->getTextureID());
        GLint wrap = 0;
        GLint minFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(wrap, c.wrap);
        EXPECT_EQ(minFilter, c.minFilter);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(ScreenDrawTest, AllDrawablesTogetherMakeAPictureToLookAt)
{
    // A grey ground, so that the black drop shadow shows.
    clearTo(0.4, 0.4, 0.4);
    ScreenShape box(SHAPE_BOX, 24, 12, 0, 0);
    box.setPosition(14, 8);
    box.setGradient(1, 0, 0, 1, 1, 1, 0, 1);
    box.strokeEnabled = true;
    ScreenShape ellipse(SHAPE_ELLIPSE, 24, 16, 24, 0);
    ellipse.setPosition(46, 10);
    ellipse.setColor(0, 0.6, 1, 1);
    draw(box);
    draw(ellipse);
    if (canDrawLabels()) {
        ScreenLabel label("Zarn", 14, "sans");
        label.setPosition(4, 40);
        label.addDropShadow(Color(0.0, 0.0, 0.0, 0.8), 2, 2, 2);
        draw(label);
    }
    EXPECT_TRUE(pixelNear(pixelFromTop(46, 10), Rgba{0, 153, 255, 255}, 1));
    EXPECT_TRUE(pixelNear(pixelFromTop(60, 60), Rgba{102, 102, 102, 255}, 1));
    savePicture("screen_draw.png");
}
