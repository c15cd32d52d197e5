// Rows of the renderer. Scripts get the engine's one renderer from the core
// services; there is no constructor row. Colours, vectors and matrices given
// as handles are copied unless a row says otherwise; matrices and vectors
// come back as new copies, except the three colour and position fields.
#include "ZarnCubemap.h"
#include "ZarnImage.h"
#include "ZarnLuaBinding.h"
#include "ZarnRenderer.h"
#include "ZarnTexture.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

using namespace bind;

const Row rendererRows[] = {
    {"Renderer_get_ambientColor", getter<&Renderer::ambientColor>},
    {"Renderer_get_clearColor", getter<&Renderer::clearColor>},
    {"Renderer_get_exposureLevel", getter<&Renderer::exposureLevel>},
    {"Renderer_get_cameraPosition", getter<&Renderer::cameraPosition>},
    {"Renderer_set_exposureLevel", setter<&Renderer::exposureLevel>},
    {"Renderer_Resize", method<&Renderer::Resize>},
    {"Renderer_BeginRender", method<&Renderer::BeginRender>},
    {"Renderer_EndRender", method<&Renderer::EndRender>},
    {"Renderer_createCubemap", method<&Renderer::createCubemap>},
    // The image type defaults to RGBA.
    {"Renderer_createTexture", method<&Renderer::createTexture, Defaults<1>>},
    {"Renderer_destroyTexture", method<&Renderer::destroyTexture>},
    // Both cells are required; every cell the library makes holds a pointer.
    {"Renderer_createRenderTextures", method<&Renderer::createRenderTextures>},
    {"Renderer_createFramebufferTexture", method<&Renderer::createFramebufferTexture>},
    {"Renderer_bindFrameBufferTexture", method<&Renderer::bindFrameBufferTexture>},
    {"Renderer_unbindFramebuffers", method<&Renderer::unbindFramebuffers>},
    {"Renderer_renderScreenToImage", method<&Renderer::renderScreenToImage>},
    {"Renderer_setFOV", method<&Renderer::setFOV>},
    {"Renderer_setViewportSize", method<&Renderer::setViewportSize>},
    {"Renderer_setViewportSizeAndFOV", method<&Renderer::setViewportSizeAndFOV>},
    {"Renderer_resetViewport", method<&Renderer::resetViewport>},
    {"Renderer_loadIdentity", method<&Renderer::loadIdentity>},
    {"Renderer_setOrthoMode", method<&Renderer::setOrthoMode, Defaults<Real(0), Real(0)>>},
    {"Renderer__setOrthoMode", method<&Renderer::_setOrthoMode>},
    {"Renderer_setPerspectiveMode", method<&Renderer::setPerspectiveMode>},
    {"Renderer_setTexture", method<&Renderer::setTexture>},
    {"Renderer_enableBackfaceCulling", method<&Renderer::enableBackfaceCulling>},
    {"Renderer_setClearColor",
     method<pick<void(Number, Number, Number)>(&Renderer::setClearColor)>},
    {"Renderer_setAmbientColor", method<&Renderer::setAmbientColor>},
    {"Renderer_clearScreen", method<&Renderer::clearScreen>},
    {"Renderer_translate2D", method<&Renderer::translate2D>},
    {"Renderer_rotate2D", method<&Renderer::rotate2D>},
    {"Renderer_scale2D", method<&Renderer::scale2D>},
    {"Renderer_setVertexColor", method<&Renderer::setVertexColor>},
    {"Renderer_pushDataArrayForMesh", method<&Renderer::pushDataArrayForMesh>},
    {"Renderer_pushRenderDataArray", method<&Renderer::pushRenderDataArray>},
    {"Renderer_createRenderDataArrayForMesh", method<&Renderer::createRenderDataArrayForMesh>},
    {"Renderer_createRenderDataArray", method<&Renderer::createRenderDataArray>},
    // The data handle is the address of the Numbers.
    {"Renderer_setRenderArrayData", method<&Renderer::setRenderArrayData>},
    {"Renderer_drawArrays", method<&Renderer::drawArrays>},
    {"Renderer_translate3D", method<pick<void(const Vector3&)>(&Renderer::translate3D)>},
    {"Renderer_scale3D", method<&Renderer::scale3D>},
    {"Renderer_pushMatrix", method<&Renderer::pushMatrix>},
    {"Renderer_popMatrix", method<&Renderer::popMatrix>},
    {"Renderer_setLineSmooth", method<&Renderer::setLineSmooth>},
    {"Renderer_setLineSize", method<&Renderer::setLineSize>},
    {"Renderer_enableLighting", method<&Renderer::enableLighting>},
    {"Renderer_enableFog", method<&Renderer::enableFog>},
    {"Renderer_setFogProperties", method<&Renderer::setFogProperties>},
    {"Renderer_multModelviewMatrix", method<&Renderer::multModelviewMatrix>},
    {"Renderer_setModelviewMatrix", method<&Renderer::setModelviewMatrix>},
    {"Renderer_setCurrentModelMatrix", method<&Renderer::setCurrentModelMatrix>},
    {"Renderer_getCurrentModelMatrix", method<&Renderer::getCurrentModelMatrix>},
    {"Renderer_setBlendingMode", method<&Renderer::setBlendingMode>},
    {"Renderer_applyMaterial", method<&Renderer::applyMaterial>},
    {"Renderer_clearShader", method<&Renderer::clearShader>},
    {"Renderer_setDepthFunction", method<&Renderer::setDepthFunction>},
    // The new buffer goes to the mesh; Mesh_getVertexBuffer gives it.
    {"Renderer_createVertexBufferForMesh", method<&Renderer::createVertexBufferForMesh>},
    {"Renderer_drawVertexBuffer", method<&Renderer::drawVertexBuffer>},
    {"Renderer_setRenderMode", method<&Renderer::setRenderMode>},
    {"Renderer_getRenderMode", method<&Renderer::getRenderMode>},
    {"Renderer_enableDepthTest", method<&Renderer::enableDepthTest>},
    {"Renderer_enableDepthWrite", method<&Renderer::enableDepthWrite>},
    {"Renderer_billboardMatrix", method<&Renderer::billboardMatrix>},
    {"Renderer_billboardMatrixWithScale", method<&Renderer::billboardMatrixWithScale>},
    {"Renderer_setTextureFilteringMode", method<&Renderer::setTextureFilteringMode>},
    {"Renderer_setClippingPlanes", method<&Renderer::setClippingPlanes>},
    {"Renderer_enableAlphaTest", method<&Renderer::enableAlphaTest>},
    {"Renderer_clearBuffer", method<&Renderer::clearBuffer>},
    {"Renderer_drawToColorBuffer", method<&Renderer::drawToColorBuffer>},
    {"Renderer_getCameraMatrix", method<&Renderer::getCameraMatrix>},
    {"Renderer_setCameraMatrix", method<&Renderer::setCameraMatrix>},
    {"Renderer_setCameraPosition", method<&Renderer::setCameraPosition>},
    {"Renderer_drawScreenQuad", method<&Renderer::drawScreenQuad>},
    {"Renderer_getXRes", method<&Renderer::getXRes>},
    {"Renderer_getYRes", method<&Renderer::getYRes>},
    {"Renderer_setAnisotropyAmount", method<&Renderer::setAnisotropyAmount>},
    {"Renderer_getAnisotropyAmount", method<&Renderer::getAnisotropyAmount>},
    {"Renderer_cullFrontFaces", method<&Renderer::cullFrontFaces>},
    {"Renderer_clearLights", method<&Renderer::clearLights>},
    // The shadow map texture is kept for the frame, not copied.
    {"Renderer_addLight", method<&Renderer::addLight>},
    {"Renderer_setExposureLevel", method<&Renderer::setExposureLevel>},
    // The last handle receives the hit point.
    {"Renderer_rayTriangleIntersect", method<&Renderer::rayTriangleIntersect>},
    {"Renderer_projectRayFrom2DCoordinate", method<&Renderer::projectRayFrom2DCoordinate>},
    {"Renderer_enableShaders", method<&Renderer::enableShaders>},
    {"Renderer_getViewportWidth", method<&Renderer::getViewportWidth>},
    {"Renderer_getViewportHeight", method<&Renderer::getViewportHeight>},
    {"Renderer_initOSSpecific", method<&Renderer::initOSSpecific>},
    {"Renderer_addShaderModule", method<&Renderer::addShaderModule>},
    {"Renderer_test2DCoordinate", method<&Renderer::test2DCoordinate>},
    {"Renderer_getProjectionMatrix", method<&Renderer::getProjectionMatrix>},
    {"Renderer_getModelviewMatrix", method<&Renderer::getModelviewMatrix>},
    {"Renderer_Unproject", method<&Renderer::Unproject>},
    {"Renderer_sortLights", method<&Renderer::sortLights>},
    {"Renderer_getNumAreaLights", method<&Renderer::getNumAreaLights>},
    {"Renderer_getNumSpotLights", method<&Renderer::getNumSpotLights>},
    {"Renderer_getNumLights", method<&Renderer::getNumLights>},
    // Tears down the engine's renderer.
    {"delete_Renderer", destructor<Renderer>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
