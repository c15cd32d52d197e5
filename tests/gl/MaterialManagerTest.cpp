// The material manager with the OpenGL renderer: textures destroyed by the
// renderer leave the manager's list, and a material's render target is drawn
// into and sampled by a fixed-function pass, and still works after the
// material that made it is gone; a registered texture drawn by a fixed pass.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>

#include "CapturedOutput.h"
#include "GLTestContext.h"
#include "ZarnCoreServices.h"
#include "ZarnGLTexture.h"
#include "ZarnImage.h"
#include "ZarnMaterial.h"
#include "ZarnMaterialManager.h"
#include "ZarnResourceManager.h"
#include "ZarnShaderBinding.h"

using namespace Zarnock;
using namespace Zarnock::PlainColors;

namespace {

class MaterialManagerGLTest : public GLRendererContext {
protected:
    void SetUp() override
    {
        GLRendererContext::SetUp();
        if (!IsSkipped())
            services = startEngine({});
    }
    void TearDown() override
    {
        manager.reset();
        GLRendererContext::TearDown();
    }

    Material* materialFrom(const char* xml)
    {
        TiXmlDocument document;
        document.Parse(xml);
        CaptureStdout();
        CaptureStderr();
        Material* material = manager->materialFromXMLNode(document.RootElement());
        GetCapturedStderr();
        GetCapturedStdout();
        return material;
    }

    // Fills the render target with an opaque colour through its framebuffer.
    void fillTarget(Texture* target, Number r, Number g, Number b)
    {
        renderer.setClearColor(r, g, b);
        renderer.enableFog(false);
        renderer.bindFrameBufferTexture(target);
        renderer.unbindFramebuffers();
    }

    // A window-sized quad drawn with pass 0 of the material.
    void drawWith(Material* material)
    {
        clearTo(0, 0, 0);
        renderer.setOrthoMode(0, 0);
        renderer.setVertexColor(1, 1, 1, 1);
        renderer.applyMaterial(material, nullptr, 0);
        std::unique_ptr<Mesh> quad = meshOf(
            MESH_QUADS, {{0, 32, 0, 0, 0}, {32, 32, 0, 1, 0}, {32, 0, 0, 1, 1}, {0, 0, 0, 0, 1}});
        renderer.pushDataArrayForMesh(quad.get(), TEXCOORD_ARRAY);
        renderer.pushDataArrayForMesh(quad.get(), POSITION_ARRAY);
        renderer.drawArrays(MESH_QUADS);
        renderer.setTexture(nullptr);
        renderer.setPerspectiveMode();
    }

    CoreServices* services = nullptr;
    std::unique_ptr<MaterialManager> manager = std::make_unique<MaterialManager>();
};

TEST_F(MaterialManagerGLTest, ATextureTheRendererDestroysLeavesTheList)
{
    Texture* scrolling = manager->createNewTexture(4, 4, false, false, PIXEL_RGBA);
    Texture* kept = manager->createNewTexture(4, 4, false, false, PIXEL_RGBA);
    ASSERT_NE(scrolling, nullptr);
    scrolling->scrollSpeedX = 1;

    // A script's Renderer_destroyTexture goes past the manager.
    renderer.destroyTexture(scrolling);
    manager->Update(16);  // must not touch the freed texture

    EXPECT_EQ(manager->getTextures(), (std::vector<Texture*>{kept}));
    manager->deleteTexture(kept);
    EXPECT_TRUE(manager->getTextures().empty());
}

TEST_F(MaterialManagerGLTest, ARenderTargetIsDrawnIntoThenSampled)
{
    Material* material = materialFrom(
        "<m name=\"Screen\">"
        "<shader type=\"fixed\"><targettextures>"
        "<targettexture id=\"view\" name=\"screen\" mode=\"in\"/>"
        "</targettextures></shader>"
        "<rendertargets><rendertarget id=\"view\" width=\"16\" height=\"16\"/></rendertargets>"
        "</m>");
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->getNumShaderRenderTargets(), 1);
    Texture* target = material->getShaderRenderTarget(0)->texture;
    ASSERT_NE(target, nullptr);
    ASSERT_NE(static_cast<OpenGLTexture*>(target)->getFrameBufferID(),
              OpenGLTexture::NO_FRAMEBUFFER);
    auto* binding = dynamic_cast<FixedShaderBinding*>(material->getShaderBinding(0));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->getDiffuseTexture(), target);

    fillTarget(target, 0, 1, 0);
    drawWith(material);
    EXPECT_TRUE(pixelNear(pixelAt(8, 8), GREEN, 1));
    EXPECT_TRUE(pixelNear(pixelAt(24, 24), GREEN, 1));

    // The colour texture outlives the material with a working framebuffer,
    // although the depth texture made with it went with the material.
    CaptureStderr();
    delete material;
    GetCapturedStderr();
    fillTarget(target, 0, 0, 1);
    EXPECT_TRUE(
        pixelNear(texelOf(static_cast<OpenGLTexture*>(target)->getTextureID(), 3, 3), BLUE, 1));
    renderer.destroyTexture(target);
}

TEST_F(MaterialManagerGLTest, AFixedPassDrawsARegisteredTexture)
{
    Image image(2, 2, PIXEL_RGBA);
    image.fill(0, 0, 1, 1);
    Texture* blue = manager->createTextureFromImage(&image, true, false);
    ASSERT_NE(blue, nullptr);
    blue->setResourceName("blue.png");
    services->getResourceManager()->addResource(blue);

    std::unique_ptr<Material> material(
        materialFrom("<m name=\"Blue\"><shader type=\"fixed\"><textures><texture>blue.png</texture>"
                     "</textures></shader></m>"));
    drawWith(material.get());

    EXPECT_TRUE(pixelNear(pixelAt(16, 16), BLUE, 1));
}

}  // namespace
