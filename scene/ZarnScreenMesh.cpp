#include "ZarnScreenMesh.h"

#include "ZarnCoreServices.h"
#include "ZarnMaterialManager.h"
#include "ZarnRenderer.h"

namespace Zarnock {

// The mesh is made here and never replaced, so it can stand as the draw data
// the screen loads ahead.
ScreenMesh::ScreenMesh(int meshType) : mesh(std::make_unique<Mesh>(meshType))
{
    drawData = {mesh.get(), sizeof(Mesh)};
}

ScreenMesh::ScreenMesh(const String& fileName) : mesh(std::make_unique<Mesh>(fileName))
{
    drawData = {mesh.get(), sizeof(Mesh)};
}

ScreenMesh::~ScreenMesh() = default;

Texture* ScreenMesh::loadTexture(const String& fileName)
{
    MaterialManager* materials = CoreServices::getInstance()->getMaterialManager();
    texture = materials ? materials->createTextureFromFile(fileName, true, false) : nullptr;
    return texture;
}

Texture* ScreenMesh::loadTexture(Image* image)
{
    MaterialManager* materials = CoreServices::getInstance()->getMaterialManager();
    texture = materials ? materials->createTextureFromImage(image, true, false) : nullptr;
    return texture;
}

// No normals: lighting is off in the 2D projection.
void ScreenMesh::Render()
{
    if (!renderer)
        return;
    renderer->setTexture(texture);
    if (mesh->useVertexColors)
        renderer->pushDataArrayForMesh(mesh.get(), COLOR_ARRAY);
    renderer->pushDataArrayForMesh(mesh.get(), POSITION_ARRAY);
    renderer->pushDataArrayForMesh(mesh.get(), TEXCOORD_ARRAY);
    renderer->drawArrays(mesh->getMeshType());
}

}  // namespace Zarnock
