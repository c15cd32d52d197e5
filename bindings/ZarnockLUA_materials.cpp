// Rows of the drawing resources: textures, cube maps, images, materials, the
// material manager, shaders and shader bindings. Every String result crosses
// as a new String object.
#include "ZarnCubemap.h"
#include "ZarnImage.h"
#include "ZarnLuaBinding.h"
#include "ZarnMaterial.h"
#include "ZarnMaterialManager.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"
#include "ZarnTexture.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

using namespace bind;

namespace {

// Texture rows read the handle as a texture, the resource part included.
void textureSetResourcePath(Texture* texture, const String& path)
{
    // Binding this free function instead of &Texture::setResourcePath makes the binding read the
    // handle as a Texture. The step from Texture to the part that declares setResourcePath is then
    // done here by C++, not by the binding.
    texture->setResourcePath(path);
}
// Returns the path by value. The Texture_getResourcePath row adds Returns<NewString>, so the
// script receives it as a new String object, like every String result in this table.
String textureGetResourcePath(Texture* texture)
{
    return texture->getResourcePath();
}

// One pass made of a shader and its binding; the shader stays its owner's.
void materialAddShader(Material* material, Shader* shader, ShaderBinding* binding)
{
    // The script passes the material, shader and binding as three handles in that order, and they
    // reach addShader unchanged, so the script pairs each shader with its binding itself.
    // Shader_createBinding and the ShaderBinding(Shader*) constructor row are the two sources of a
    // binding in this table.
    material->addShader(shader, binding);
}

// The binding keeps the address it is given; the row hands nothing back.
void shaderBindingAddLocalParam(ShaderBinding* binding, const String& name, void* data)
{
    // Because the address is kept, the memory behind data must stay valid for as long as the
    // binding may read it. The name is passed through as given, and nothing here checks the type
    // or size of what data points at.
    binding->addLocalParam(name, data);
}

}  // namespace

const Row materialRows[] = {
    {"Texture_get_scrollSpeedX", getter<&Texture::scrollSpeedX>},
    {"Texture_get_scrollSpeedY", getter<&Texture::scrollSpeedY>},
    {"Texture_get_clamp", getter<&Texture::clamp>},
    {"Texture_set_scrollSpeedX", setter<&Texture::scrollSpeedX>},
    {"Texture_set_scrollSpeedY", setter<&Texture::scrollSpeedY>},
    {"Texture_set_clamp", setter<&Texture::clamp>},
    {"Texture_setTextureData", method<&Texture::setTextureData>},
    {"Texture_recreateFromImageData", method<&Texture::recreateFromImageData>},
    {"Texture_getScrollOffsetX", method<&Texture::getScrollOffsetX>},
    {"Texture_getScrollOffsetY", method<&Texture::getScrollOffsetY>},
    {"Texture_setImageData", method<&Texture::setImageData>},
    {"Texture_updateScroll", method<&Texture::updateScroll>},
    {"Texture_setResourcePath", method<&textureSetResourcePath>},
    {"Texture_getResourcePath", method<&textureGetResourcePath, Returns<NewString>>},
    {"Texture_getTextureData", method<pick<char*()>(&Texture::getTextureData)>},
    {"Texture_getWidth", method<&Texture::getWidth>},
    {"Texture_getHeight", method<&Texture::getHeight>},
    {"delete_Texture", destructor<Texture>},

    {"Cubemap", constructor<Cubemap(Texture*, Texture*, Texture*, Texture*, Texture*, Texture*)>},
    {"delete_Cubemap", destructor<Cubemap>},

    {"Image", constructor<Image(String)>},
    {"Image_loadImage", method<&Image::loadImage>},
    {"Image_loadPNG", method<&Image::loadPNG>},
    {"Image_saveImage", method<&Image::saveImage>},
    {"Image_savePNG", method<&Image::savePNG>},
    {"Image_createEmpty", method<&Image::createEmpty>},
    {"Image_fill", method<&Image::fill>},
    {"Image_setPixel",
     method<pick<void(int, int, Number, Number, Number, Number)>(&Image::setPixel)>},
    {"Image_getPixel", method<&Image::getPixel>},
    {"Image_swap", method<&Image::swap>},
    {"Image_line", method<&Image::line>},
    {"Image_moveTo", method<&Image::moveTo>},
    {"Image_move", method<&Image::move>},
    {"Image_lineTo", method<&Image::lineTo>},
    {"Image_drawRect", method<&Image::drawRect>},
    {"Image_perlinNoise", method<&Image::perlinNoise>},
    {"Image_fastBlur", method<&Image::fastBlur>},
    {"Image_fastBlurVert", method<&Image::fastBlurVert>},
    {"Image_fastBlurHor", method<&Image::fastBlurHor>},
    {"Image_darken", method<&Image::darken>},
    {"Image_lighten", method<&Image::lighten>},
    {"Image_multiply", method<&Image::multiply>},
    {"Image_getBrushX", method<&Image::getBrushX>},
    {"Image_getBrushY", method<&Image::getBrushY>},
    {"Image_isLoaded", method<&Image::isLoaded>},
    {"Image_getType", method<&Image::getType>},
    {"Image_writeBMP", method<&Image::writeBMP>},
    {"Image_getWidth", method<&Image::getWidth>},
    {"Image_getHeight", method<&Image::getHeight>},
    {"Image_getPixels", method<pick<char*()>(&Image::getPixels)>},
    {"delete_Image", destructor<Image>},

    {"Material_get_specularValue", getter<&Material::specularValue>},
    {"Material_get_specularStrength", getter<&Material::specularStrength>},
    {"Material_get_specularColor", getter<&Material::specularColor>},
    {"Material_get_diffuseColor", getter<&Material::diffuseColor>},
    {"Material_get_fp16RenderTargets", getter<&Material::fp16RenderTargets>},
    {"Material_set_specularValue", setter<&Material::specularValue>},
    {"Material_set_specularStrength", setter<&Material::specularStrength>},
    {"Material_set_fp16RenderTargets", setter<&Material::fp16RenderTargets>},
    {"Material", constructor<Material(String)>},
    {"Material_addShader", method<&materialAddShader>},
    {"Material_getNumShaders", method<&Material::getNumShaders>},
    {"Material_addShaderRenderTarget", method<&Material::addShaderRenderTarget>},
    {"Material_getNumShaderRenderTargets", method<&Material::getNumShaderRenderTargets>},
    {"Material_getShaderRenderTarget", method<&Material::getShaderRenderTarget>},
    {"Material_getName", method<&Material::getName, Returns<NewString>>},
    {"Material_getShader", method<&Material::getShader>},
    {"Material_getShaderBinding", method<&Material::getShaderBinding>},
    {"Material_loadMaterial", method<&Material::loadMaterial>},
    {"delete_Material", destructor<Material>},

    {"MaterialManager", constructor<MaterialManager()>},
    {"MaterialManager_Update", method<&MaterialManager::Update>},
    {"MaterialManager_createFramebufferTexture",
     method<&MaterialManager::createFramebufferTexture>},
    {"MaterialManager_createTexture",
     method<&MaterialManager::createTexture, Defaults<false, true, 1>>},
    {"MaterialManager_createNewTexture",
     method<&MaterialManager::createNewTexture, Defaults<false, true, 1>>},
    {"MaterialManager_createTextureFromImage",
     method<&MaterialManager::createTextureFromImage, Defaults<false, true>>},
    {"MaterialManager_createTextureFromFile",
     method<&MaterialManager::createTextureFromFile, Defaults<false, true>>},
    {"MaterialManager_deleteTexture", method<&MaterialManager::deleteTexture>},
    {"MaterialManager_reloadTextures", method<&MaterialManager::reloadTextures>},
    {"MaterialManager_reloadProgramsAndTextures",
     method<&MaterialManager::reloadProgramsAndTextures>},
    {"MaterialManager_reloadPrograms", method<&MaterialManager::reloadPrograms>},
    {"MaterialManager_addShaderModule", method<&MaterialManager::addShaderModule>},
    {"MaterialManager_getTextureByResourcePath",
     method<&MaterialManager::getTextureByResourcePath>},
    {"MaterialManager_cubemapFromXMLNode", method<&MaterialManager::cubemapFromXMLNode>},
    {"MaterialManager_loadMaterialsFromFile", method<&MaterialManager::loadMaterialsFromFile>},
    {"MaterialManager_materialFromXMLNode", method<&MaterialManager::materialFromXMLNode>},
    {"MaterialManager_setShaderFromXMLNode", method<&MaterialManager::setShaderFromXMLNode>},
    {"MaterialManager_createShaderFromXMLNode", method<&MaterialManager::createShaderFromXMLNode>},
    {"delete_MaterialManager", destructor<MaterialManager>},

    {"Shader_get_numSpotLights", getter<&Shader::numSpotLights>},
    {"Shader_get_numAreaLights", getter<&Shader::numAreaLights>},
    {"Shader_set_numSpotLights", setter<&Shader::numSpotLights>},
    {"Shader_set_numAreaLights", setter<&Shader::numAreaLights>},
    {"Shader_getType", method<&Shader::getType>},
    {"Shader_setName", method<&Shader::setName>},
    {"Shader_getName", method<&Shader::getName, Returns<NewString>>},
    {"Shader_createBinding", method<&Shader::createBinding>},
    {"delete_Shader", destructor<Shader>},

    {"ShaderBinding", constructor<ShaderBinding(Shader*)>},
    {"ShaderBinding_clearTexture", method<&ShaderBinding::clearTexture>},
    {"ShaderBinding_addTexture", method<&ShaderBinding::addTexture>},
    {"ShaderBinding_addParam", method<&ShaderBinding::addParam>},
    {"ShaderBinding_addCubemap", method<&ShaderBinding::addCubemap>},
    {"ShaderBinding_getNumLocalParams", method<&ShaderBinding::getNumLocalParams>},
    {"ShaderBinding_getLocalParam", method<&ShaderBinding::getLocalParam>},
    {"ShaderBinding_getLocalParamByName", method<&ShaderBinding::getLocalParamByName>},
    {"ShaderBinding_addRenderTargetBinding", method<&ShaderBinding::addRenderTargetBinding>},
    {"ShaderBinding_getNumRenderTargetBindings",
     method<&ShaderBinding::getNumRenderTargetBindings>},
    {"ShaderBinding_getRenderTargetBinding", method<&ShaderBinding::getRenderTargetBinding>},
    {"ShaderBinding_getNumInTargetBindings", method<&ShaderBinding::getNumInTargetBindings>},
    {"ShaderBinding_getInTargetBinding", method<&ShaderBinding::getInTargetBinding>},
    {"ShaderBinding_getNumOutTargetBindings", method<&ShaderBinding::getNumOutTargetBindings>},
    {"ShaderBinding_getOutTargetBinding", method<&ShaderBinding::getOutTargetBinding>},
    {"ShaderBinding_addLocalParam", method<&shaderBindingAddLocalParam>},
    {"delete_ShaderBinding", destructor<ShaderBinding>},

    {"FixedShader", constructor<FixedShader()>},
    {"FixedShader_createBinding", method<&FixedShader::createBinding>},
    {"delete_FixedShader", destructor<FixedShader>},

    {"FixedShaderBinding", constructor<FixedShaderBinding(FixedShader*)>},
    {"FixedShaderBinding_addTexture", method<&FixedShaderBinding::addTexture>},
    {"FixedShaderBinding_addCubemap", method<&FixedShaderBinding::addCubemap>},
    {"FixedShaderBinding_addParam", method<&FixedShaderBinding::addParam>},
    {"FixedShaderBinding_getDiffuseTexture", method<&FixedShaderBinding::getDiffuseTexture>},
    {"delete_FixedShaderBinding", destructor<FixedShaderBinding>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
