#include "ZarnSceneMesh.h"

#include "ZarnCoreServices.h"
#include "ZarnMaterial.h"
#include "ZarnMaterialManager.h"
#include "ZarnMesh.h"
#include "ZarnRenderer.h"
#include "ZarnResource.h"
#include "ZarnResourceManager.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"

namespace Zarnock {

namespace {

Renderer* servicesRenderer() { return CoreServices::getInstance()->getRenderer(); }

}  // namespace

SceneMesh::SceneMesh(Mesh* mesh) : mesh(mesh ? mesh : new Mesh(MESH_TRIANGLES))
{
    takeBoundsFromMesh();
}

SceneMesh::SceneMesh(int meshType) : SceneMesh(new Mesh(meshType)) {}

SceneMesh::SceneMesh(const String& fileName) : SceneMesh(new Mesh(fileName)) {}

SceneMesh::~SceneMesh()
{
    if (ownsMesh)
        delete mesh;
    delete localShaderOptions;
}

void SceneMesh::takeBoundsFromMesh()
{
    setBBoxRadius(mesh->getRadius());
    bBox = mesh->calculateBBox();
}

void SceneMesh::setMesh(Mesh* newMesh)
{
    if (!newMesh)
        return;
    mesh = newMesh;
    takeBoundsFromMesh();
    showVertexNormals = false;
    useVertexBuffer = false;
    ownsSkeleton = false;
}

void SceneMesh::loadTexture(const String& fileName, bool clamp)
{
    if (MaterialManager* manager = CoreServices::getInstance()->getMaterialManager())
        texture = manager->createTextureFromFile(fileName, clamp, true);
}

void SceneMesh::setMaterial(Material* newMaterial)
{
    material = newMaterial;
    delete localShaderOptions;
    localShaderOptions = nullptr;
    Shader* shader = material ? material->getShader(0) : nullptr;
    if (!shader)
        return;
    localShaderOptions = shader->createBinding();
    if (texture && localShaderOptions) {
        localShaderOptions->clearTexture("diffuse");
        localShaderOptions->addTexture("diffuse", texture);
    }
}

void SceneMesh::setMaterialByName(const String& name)
{
    Resource* resource =
        CoreServices::getInstance()->getResourceManager()->getResource(RES_MATERIAL, name);
    if (resource)
        setMaterial(static_cast<Material*>(resource));
}

void SceneMesh::cacheToVertexBuffer(bool on)
{
    if (on && !mesh->hasVertexBuffer())
        servicesRenderer()->createVertexBufferForMesh(mesh);
    useVertexBuffer = on;
}

void SceneMesh::Render()
{
    Renderer* renderer = servicesRenderer();
    if (material)
        renderer->applyMaterial(material, localShaderOptions, 0);
    else
        renderer->setTexture(texture);
    // A mesh cleared since its buffer was built has none: draw its arrays.
    if (useVertexBuffer && mesh->getVertexBuffer())
        renderer->drawVertexBuffer(mesh->getVertexBuffer(), mesh->useVertexColors);
    else
        renderMeshLocally();
    if (material)
        renderer->clearShader();
    if (showVertexNormals)
        renderer->setTexture(nullptr);
}

void SceneMesh::renderMeshLocally()
{
    Renderer* renderer = servicesRenderer();
    if (mesh->useVertexColors)
        renderer->pushDataArrayForMesh(mesh, COLOR_ARRAY);
    for (int arrayType : {POSITION_ARRAY, NORMAL_ARRAY, TANGENT_ARRAY, TEXCOORD_ARRAY})
        renderer->pushDataArrayForMesh(mesh, arrayType);
    renderer->drawArrays(mesh->getMeshType());
}

}  // namespace Zarnock
