// The same frames drawn by the OpenGL renderer with batching on and off on a
// real 64 x 64 context, compared pixel by pixel: a screen of shapes (filled,
// gradient, outlined, rotated, blended), an image, a label and lines, and a
// scene of textured meshes, lit by a GLSL light, textured through a fixed
// material and bare; and a texture changed or deleted within a frame. Each
// batched picture is saved for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SceneLightingRig.h"
#include "TestFonts.h"
#include "ZarnFontManager.h"
#include "ZarnGLTexture.h"
#include "ZarnImage.h"
#include "ZarnMaterial.h"
#include "ZarnMaterialManager.h"
#include "ZarnMesh.h"
#include "ZarnPolygon.h"
#include "ZarnResourceManager.h"
#include "ZarnScene.h"
#include "ZarnSceneLight.h"
#include "ZarnSceneMesh.h"
#include "ZarnScreen.h"
#include "ZarnScreenImage.h"
#include "ZarnScreenLabel.h"
#include "ZarnScreenLine.h"
#include "ZarnScreenMesh.h"
#include "ZarnScreenShape.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"
#include "ZarnTexture.h"

using namespace Zarnock;

namespace {

constexpr int SIDE = 64;

// Textured diffuse light from gl_LightSource[0], in eye space.
const char* const TEXTURED_LIT_VERTEX =
    "varying vec3 n; varying vec3 eye;\n"
    "void main() {\n"
    "    n = gl_NormalMatrix * gl_Normal; eye = vec3(gl_ModelViewMatrix * gl_Vertex);\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0; gl_FrontColor = gl_Color;\n"
    "    gl_Position = ftransform();\n"
    "}\n";
const char* const TEXTURED_LIT_FRAGMENT =
    "uniform sampler2D diffuse;\n"
    "varying vec3 n; varying vec3 eye;\n"
    "void main() {\n"
    "    float lambert = max(dot(normalize(n), normalize(gl_LightSource[0].position.xyz - eye)), "
    "0.0);\n"
    "    vec3 light = gl_LightSource[0].ambient.rgb + gl_LightSource[0].diffuse.rgb * lambert;\n"
    "    vec3 texel = texture2D(diffuse, gl_TexCoord[0].st).rgb;\n"
    "    gl_FragColor = vec4(texel * gl_Color.rgb * light, 1.0);\n"
    "}\n";
const char* const TEXTURED_LIT_MATERIALS = R"(<?xml version="1.0" ?>
<materials_file>
    <shaders>
        <shader type="glsl" name="TexturedLitShader" numAreaLights="1" numSpotLights="0">
            <vp source="texlit.vert"/>
            <fp source="texlit.frag"/>
        </shader>
    </shaders>
    <materials>
        <material name="TexturedLit"><shader name="TexturedLitShader"/></material>
    </materials>
</materials_file>
)";

struct Difference {
    int channels = 0;  // channels that differ at all
    int largest = 0;
};

Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    Difference difference;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const int step = std::abs(int(a[i]) - int(b[i]));
        difference.channels += step > 0;
        difference.largest = std::max(difference.largest, step);
    }
    return difference;
}

// Pixels that are not the clear colour: the frame drew something.
int drawnPixels(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& clear)
{
    int drawn = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        drawn += !std::equal(&pixels[i], &pixels[i + 3], clear.begin());
    return drawn;
}

}  // namespace

class BatchedDrawingTest : public SceneLightingRig {
protected:
    BatchedDrawingTest() : SceneLightingRig(SIDE) {}

    // The textures images and labels made go while the context is current.
    void TearDown() override
    {
        if (MaterialManager* materials = services ? services->getMaterialManager() : nullptr) {
            const std::vector<Texture*> listed = materials->getTextures();
            for (Texture* texture : listed)
                materials->deleteTexture(texture);
        }
        SceneLightingRig::TearDown();
    }

    struct Frame {
        std::vector<uint8_t> pixels;
        OpenGLRenderer::BatchCounts counts;
    };

    // One engine-shaped frame: begin, the drawing, end; then the read-back.
    template <typename Draw>
    Frame drawFrame(bool batching, Draw draw)
    {
        renderer.setBatching(batching);
        renderer.BeginRender();
        draw();
        renderer.EndRender();
        renderer.setBatching(true);
        return Frame{readPixels(), renderer.getBatchCounts()};
    }

    Frame drawScreen(Screen& screen, bool batching)
    {
        return drawFrame(batching, [&] {
            clearTo(0.2, 0.2, 0.2);
            renderer.setOrthoMode(0, 0);
            screen.Render();
            renderer.setPerspectiveMode();
        });
    }

    Frame drawScene(bool batching)
    {
        return drawFrame(batching, [&] { SceneLightingRig::drawFrame(0.2, 0.2, 0.2); });
    }

    // A 4 x 4 checker of two colours, kept by the resource manager.
    Texture* checkerTexture(uint8_t light, uint8_t dark)
    {
        std::vector<char> pixels(4 * 4 * 4);
        for (int i = 0; i < 16; ++i) {
            const uint8_t value = (i % 4 + i / 4) % 2 ? dark : light;
            for (int c = 0; c < 4; ++c)
                pixels[4 * i + c] = static_cast<char>(c == 3 ? 255 : (c == 1 ? value / 2 : value));
        }
        Texture* texture = renderer.createTexture(4, 4, pixels.data(), false, false, PIXEL_RGBA);
        resources()->addResource(texture);
        return texture;
    }

    // One fixed-function pass with the texture, as a material file makes it.
    Material* fixedMaterial(const char* name, Texture* texture)
    {
        auto* material = new Material(name);
        auto* shader = new FixedShader();
        ShaderBinding* binding = shader->createBinding();
        binding->addTexture("diffuse", texture);
        material->addShader(shader, binding, true);
        material->setResourceName(name);
        resources()->addResource(material);
        return material;
    }

    void saveBatched(const Frame& frame, const std::string& name)
    {
        Image picture(reinterpret_cast<const char*>(frame.pixels.data()), SIDE, SIDE, PIXEL_RGBA);
        savePictureForReview(picture, name);
    }

    void expectSamePictures(const Frame& batched, const Frame& unbatched, int tolerance)
    {
        const Difference difference = compare(batched.pixels, unbatched.pixels);
        EXPECT_LE(difference.largest, tolerance) << difference.channels << " channels differ";
        EXPECT_EQ(unbatched.counts.gatheredDraws, 0) << "batching was off";
    }
};

// Shapes on whole pixels, an image, a label and lines: the batch carries the
// same float positions through the same matrices, so every pixel is equal.
TEST_F(BatchedDrawingTest, AScreenLooksTheSameBatchedAndUnbatched)
{
    Screen screen;
    std::vector<std::unique_ptr<ScreenEntity>> entities;
    const auto add = [&](ScreenEntity* entity) {
        entities.emplace_back(entity);
        screen.addChild(entity);
        return entity;
    };
    // Every fourth an ellipse: quads and fans alternate within one batch.
    for (int i = 0; i < 12; ++i) {
        ScreenEntity* box = add(new ScreenShape(i % 4 == 3 ? SHAPE_ELLIPSE : SHAPE_BOX, 10, 6, 12));
        box->setPosition(6 + (i % 4) * 14, 5 + (i / 4) * 8);
        box->setColor(0.1 * i, 1 - 0.07 * i, 0.5, i % 3 ? 1.0 : 0.6);
    }
    auto* gradient = static_cast<ScreenShape*>(add(new ScreenShape(SHAPE_BOX, 20, 12)));
    gradient->setPosition(14, 34);
    gradient->setGradient(1, 0, 0, 1, 0, 0, 1, 1);
    gradient->strokeEnabled = true;
    auto* ellipse = static_cast<ScreenShape*>(add(new ScreenShape(SHAPE_ELLIPSE, 18, 12, 16)));
    ellipse->setPosition(40, 34);
    ellipse->setColor(1, 0.8, 0, 1);
    ellipse->setRoll(30);
    ScreenEntity* glow = add(new ScreenShape(SHAPE_BOX, 16, 16));
    glow->setPosition(48, 40);
    glow->setColor(0.3, 0.3, 1, 1);
    glow->setBlendingMode(BLENDING_ADDITIVE);
    // A kite of four corner colours: its colours show which diagonal cuts it.
    auto* kite = static_cast<ScreenMesh*>(add(new ScreenMesh(MESH_QUADS)));
    auto* corners = new Polygon();
    const Number kiteCorners[4][5] = {
        {0, 0, 1, 0, 0}, {14, 2, 0, 1, 0}, {16, 16, 0, 0, 1}, {1, 12, 1, 1, 1}};
    for (const auto& corner : kiteCorners) {
        Vertex* vertex = corners->addVertex(corner[0], corner[1], 0);
        vertex->vertexColor = Color(corner[2], corner[3], corner[4], 1.0);
    }
    kite->getMesh()->addPolygon(corners);
    kite->getMesh()->useVertexColors = true;
    kite->setPosition(24, 44);
    Image checker(8, 8, PIXEL_RGBA);
    checker.fill(0, 1, 0.5, 1);
    ScreenEntity* image = add(new ScreenImage(&checker));
    image->setPosition(4, 44);
    Vector2 from(2, 62);
    Vector2 to(60, 50);
    auto* line = static_cast<ScreenLine*>(add(new ScreenLine(&from, &to)));
    line->setLineWidth(2);
    line->setColor(1, 1, 1, 1);
    bool labelled = false;
    if (std::filesystem::exists(TestFonts::kSans)) {
        services->getFontManager()->registerFont("sans", TestFonts::kSans);
        ScreenEntity* label = add(new ScreenLabel("Zq", 12, "sans"));
        label->setPosition(30, 46);
        labelled = true;
    }

    const Frame batched = drawScreen(screen, true);
    const Frame unbatched = drawScreen(screen, false);
    expectSamePictures(batched, unbatched, 0);
    EXPECT_GE(batched.counts.gatheredDraws, 16)
        << "boxes, image, line and label fills join batches";
    EXPECT_LT(batched.counts.batchesDrawn, batched.counts.gatheredDraws / 2);
    const std::vector<uint8_t> grey{51, 51, 51};
    EXPECT_GT(drawnPixels(batched.pixels, grey), SIDE * SIDE / 3);
    saveBatched(batched, labelled ? "batched_screen.png" : "batched_screen_unlabelled.png");
}

// The lit boxes draw outside the batch with the modelview the CPU carried,
// loaded in double precision where the context composed it in single: one
// step per channel is allowed there. The textured and plain meshes batch.
TEST_F(BatchedDrawingTest, ASceneOfTexturedMeshesLooksTheSameBatchedAndUnbatched)
{
    loadContent({{"texlit.vert", TEXTURED_LIT_VERTEX},
                 {"texlit.frag", TEXTURED_LIT_FRAGMENT},
                 {"texlit.mat", TEXTURED_LIT_MATERIALS}});
    auto* scene = new Scene();
    scene->ownsChildren = true;
    scene->ambientColor = Color(0.2, 0.2, 0.2, 1.0);
    Texture* warm = checkerTexture(255, 120);
    Texture* cool = checkerTexture(90, 200);
    Material* fixed = fixedMaterial("CheckerFixed", cool);
    const auto addBox = [&](Number x, Number y, Number z, Number side) {
        auto* mesh = new Mesh(MESH_QUADS);
        mesh->createBox(side, side, side);
        auto* box = new SceneMesh(mesh);
        box->setPosition(x, y, z);
        scene->addEntity(box);
        return box;
    };
    for (int i = 0; i < 2; ++i) {
        SceneMesh* lit = addBox(i ? 1.6 : -1.6, 1.2, -7, 1.4);
        lit->setYaw(35 + 20 * i);
        lit->setTexture(warm);
        lit->setMaterialByName("TexturedLit");
        ASSERT_NE(lit->getMaterial(), nullptr) << "the content folder gave no material";
    }
    for (int i = 0; i < 6; ++i) {
        SceneMesh* box = addBox(-2.5 + i, -1.4, -8 - (i % 2), 0.8);
        box->setPitch(15 * i);
        box->setColor(1, 0.6 + 0.05 * i, 0.9, 1);
        if (i % 3 == 0)
            box->setMaterial(fixed);
        else if (i % 3 == 1)
            box->setTexture(warm);
    }
    auto* light = new SceneLight(AREA_LIGHT, scene, 1, 1, 0, 0);
    light->setPosition(4, 3, -3);
    scene->addLight(light);

    const Frame batched = drawScene(true);
    const Frame unbatched = drawScene(false);
    expectSamePictures(batched, unbatched, 1);
    EXPECT_GE(batched.counts.gatheredDraws, 6) << "the unlit boxes join batches";
    const std::vector<uint8_t> grey{51, 51, 51};
    EXPECT_GT(drawnPixels(batched.pixels, grey), SIDE * SIDE / 8);
    saveBatched(batched, "batched_scene.png");
}

// Draws gathered with a texture reach the context before its image changes
// or it is deleted, so each keeps the picture it was drawn with.
TEST_F(BatchedDrawingTest, ATextureChangedOrDeletedMidFrameKeepsEarlierDrawsAsTheyWere)
{
    const auto imageOf = [](Number r, Number g, Number b) {
        auto image = std::make_unique<Image>(2, 2, PIXEL_RGBA);
        image->fill(r, g, b, 1);
        return image;
    };
    const auto textureOf = [&](const Image& image) {
        return static_cast<OpenGLTexture*>(
            renderer.createTexture(2, 2, image.getPixels(), true, false, PIXEL_RGBA));
    };
    const auto drawStripe = [&](int stripe) {
        const Number left = stripe * SIDE / 3.0;
        const Number right = left + SIDE / 3.0;
        auto quad = meshOf(MESH_QUADS, {{left, SIDE, 0, 0, 0},
                                        {right, SIDE, 0, 1, 0},
                                        {right, 0, 0, 1, 1},
                                        {left, 0, 0, 0, 1}});
        renderer.pushDataArrayForMesh(quad.get(), TEXCOORD_ARRAY);
        renderer.pushDataArrayForMesh(quad.get(), POSITION_ARRAY);
        renderer.drawArrays(MESH_QUADS);
    };
    const std::unique_ptr<Image> red = imageOf(1, 0, 0);
    const std::unique_ptr<Image> blue = imageOf(0, 0, 1);
    const std::unique_ptr<Image> green = imageOf(0, 1, 0);
    OpenGLTexture* reused = textureOf(*red);
    OpenGLTexture* doomed = textureOf(*green);

    renderer.BeginRender();
    clearTo(0, 0, 0);
    renderer.setOrthoMode(0, 0);
    renderer.enableDepthTest(false);
    renderer.setVertexColor(1, 1, 1, 1);
    renderer.setTexture(reused);
    drawStripe(0);
    reused->setImageData(blue.get());
    drawStripe(1);
    renderer.setTexture(doomed);
    drawStripe(2);
    delete doomed;
    renderer.setTexture(nullptr);
    renderer.setPerspectiveMode();
    renderer.EndRender();

    EXPECT_GE(renderer.getBatchCounts().gatheredDraws, 3);
    EXPECT_TRUE(pixelNear(pixelAt(SIDE / 6, SIDE / 2), Rgba{255, 0, 0, 255}, 0))
        << "before the re-upload";
    EXPECT_TRUE(pixelNear(pixelAt(SIDE / 2, SIDE / 2), Rgba{0, 0, 255, 255}, 0)) << "after it";
    EXPECT_TRUE(pixelNear(pixelAt(SIDE * 5 / 6, SIDE / 2), Rgba{0, 255, 0, 255}, 0))
        << "before the deletion";
    renderer.destroyTexture(reused);
}
