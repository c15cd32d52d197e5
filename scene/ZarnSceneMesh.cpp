/*
 * Draws a Mesh either from its vertex buffer or by pushing its arrays every frame, skinning the
 * vertices on the CPU first when a skeleton is attached. Each bone assignment in the mesh holds a
 * bone pointer that bindBones resolves from its boneID, and it is rebound whenever the mesh or
 * skeleton changes. Before an owned skeleton is deleted, every assignment pointing into it is
 * cleared. Setting a material rebuilds the shader binding and hands it the mesh's texture as
 * diffuse.
 */
#include "ZarnSceneMesh.h"

#include <unordered_set>

#include "ZarnBone.h"
#include "ZarnCoreServices.h"
#include "ZarnMaterial.h"
#include "ZarnMaterialManager.h"
#include "ZarnMesh.h"
#include "ZarnRenderer.h"
#include "ZarnResource.h"
#include "ZarnResourceManager.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"
#include "ZarnSkeleton.h"

namespace Zarnock {

namespace {

Renderer* servicesRenderer()
{
    return CoreServices::getInstance()->getRenderer();
}

// Goes through every vertex of every polygon in order. The visitor gets each vertex by reference
// and may change it, as bindBones and skinVertex do, even though the mesh is passed const.
template <typename Visit>
void forEachVertex(const Mesh& mesh, Visit visit)
{
    for (unsigned int p = 0; p < mesh.getPolygonCount(); ++p) {
        const Polygon* polygon = mesh.getPolygon(p);
        for (unsigned int v = 0; v < polygon->getVertexCount(); ++v)
            visit(*polygon->getVertex(v));
    }
}

template <typename Visit>
void forEachAssignment(const Mesh& mesh, Visit visit)
{
    forEachVertex(mesh, [&](Vertex& vertex) {
        for (int i = 0; i < vertex.getNumBoneAssignments(); ++i)
            visit(*vertex.getBoneAssignment(i));
    });
}

// boneID is unsigned and may name no bone: compared before any lookup.
Bone* boneWithId(const Skeleton& skeleton, unsigned int boneID)
{
    // With 3 bones, IDs 0 to 2 resolve. ID 3, or a wrapped value such as -1 seen as unsigned,
    // returns null and leaves the assignment unbound.
    if (boneID >= static_cast<unsigned int>(skeleton.getNumBones()))
        return nullptr;
    return skeleton.getBone(static_cast<int>(boneID));
}

// Rest first, then final; a direction through the 3 x 3 parts only.
void skinVertex(Vertex& vertex)
{
    // Both sums start at the zero vector, and an unbound assignment adds nothing. A vertex with no
    // bound bone therefore collapses to the origin.
    Vector3 position;
    Vector3 normal;
    for (int i = 0; i < vertex.getNumBoneAssignments(); ++i) {
        const BoneAssignment& assignment = *vertex.getBoneAssignment(i);
        if (!assignment.bone)
            continue;
        const Matrix4 restMatrix = assignment.bone->getRestMatrix();
        const Matrix4 finalMatrix = assignment.bone->getFinalMatrix();
        const Number weight = assignment.weight;
        // Weights are used as given, without normalising. Two bones at 0.5 each blend evenly, but
        // weights summing to 0.8 pull the vertex 20% of the way toward the origin.
        position = position + finalMatrix * (restMatrix * vertex.restPosition) * weight;
        normal =
            normal + finalMatrix.rotateVector(restMatrix.rotateVector(vertex.restNormal)) * weight;
    }
    vertex.set(position.x, position.y, position.z);
    // The weighted sum of unit normals is usually shorter than 1, so it is normalised again.
    normal.Normalize();
    vertex.normal = normal;
}

}  // namespace

// Bounds are taken at once, so a mesh that already has geometry gives the entity a matching radius
// and box from the start.
SceneMesh::SceneMesh(Mesh* newMesh) : mesh(newMesh ? newMesh : new Mesh(MESH_TRIANGLES))
{
    takeBoundsFromMesh();
}

SceneMesh::SceneMesh(int meshType) : SceneMesh(new Mesh(meshType)) {}

SceneMesh::SceneMesh(const String& fileName) : SceneMesh(new Mesh(fileName)) {}

SceneMesh::~SceneMesh()
{
    // Before the mesh: a shared mesh lives on and must not keep its bones.
    deleteOwnedSkeleton();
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
    if (skeleton)
        bindBones();
}

void SceneMesh::loadTexture(const String& fileName, bool clamp)
{
    if (MaterialManager* manager = CoreServices::getInstance()->getMaterialManager())
        texture = manager->createTextureFromFile(fileName, clamp, true);
}

void SceneMesh::setMaterial(Material* newMaterial)
{
    material = newMaterial;
    // The old binding is deleted first, so a material with no shader leaves no binding at all
    // rather than a stale one.
    delete localShaderOptions;
    localShaderOptions = nullptr;
    Shader* shader = material ? material->getShader(0) : nullptr;
    if (!shader)
        return;
    localShaderOptions = shader->createBinding();
    // createBinding may return null, and then no texture is attached.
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
    // The buffer is built only when the mesh has none. Turning the flag off keeps the buffer, so
    // turning it on again reuses it.
    if (on && !mesh->hasVertexBuffer())
        servicesRenderer()->createVertexBufferForMesh(mesh);
    useVertexBuffer = on;
}

void SceneMesh::setSkeleton(Skeleton* newSkeleton)
{
    // Passing the held skeleton again skips deletion and keeps ownsSkeleton as it was, so an owned
    // skeleton is not freed while still in use.
    if (newSkeleton != skeleton) {
        deleteOwnedSkeleton();
        skeleton = newSkeleton;
        ownsSkeleton = false;
    }
    bindBones();
}

void SceneMesh::loadSkeleton(const String& fileName)
{
    auto* loaded = new Skeleton(fileName);
    // The skeleton becomes a child before setSkeleton, which may delete a previously owned one.
    // Ownership is set last because setSkeleton clears it.
    addEntity(loaded);
    setSkeleton(loaded);
    ownsSkeleton = true;
}

void SceneMesh::bindBones()
{
    forEachAssignment(*mesh, [this](BoneAssignment& assignment) {
        // With no skeleton, every assignment is cleared, so skinning adds nothing for any of them.
        assignment.bone = skeleton ? boneWithId(*skeleton, assignment.boneID) : nullptr;
    });
}

void SceneMesh::deleteOwnedSkeleton()
{
    // A script may mark a mesh that has no skeleton as owning one.
    if (!ownsSkeleton || !skeleton) {
        ownsSkeleton = false;
        return;
    }
    // Collects the dying skeleton's bone addresses, so that only assignments into this skeleton
    // are nulled before its bones are freed. Assignments to other bones stay as they are.
    std::unordered_set<const Bone*> dying;
    for (int i = 0; i < skeleton->getNumBones(); ++i)
        dying.insert(skeleton->getBone(i));
    forEachAssignment(*mesh, [&dying](BoneAssignment& assignment) {
        if (dying.count(assignment.bone))
            assignment.bone = nullptr;
    });
    // Deleting the skeleton also takes it out of this entity's children.
    delete skeleton;
    skeleton = nullptr;
    ownsSkeleton = false;
}

void SceneMesh::skinMesh()
{
    // Every vertex is rebuilt from its rest position and normal, so skinning every frame does not
    // accumulate.
    forEachVertex(*mesh, skinVertex);
    for (int arrayType : {POSITION_ARRAY, NORMAL_ARRAY, TANGENT_ARRAY})
        mesh->arrayDirty[arrayType] = true;
}

void SceneMesh::Render()
{
    Renderer* activeRenderer = servicesRenderer();
    // With a material, the shader binding supplies the textures. Otherwise the plain texture is
    // set, and it may be null.
    if (material)
        activeRenderer->applyMaterial(material, localShaderOptions, 0);
    else
        activeRenderer->setTexture(texture);
    // A mesh cleared since its buffer was built has none: draw its arrays.
    if (useVertexBuffer && mesh->getVertexBuffer())
        activeRenderer->drawVertexBuffer(mesh->getVertexBuffer(), mesh->useVertexColors);
    else
        renderMeshLocally();
    if (material)
        activeRenderer->clearShader();
    if (showVertexNormals)
        activeRenderer->setTexture(nullptr);
}

void SceneMesh::renderMeshLocally()
{
    Renderer* activeRenderer = servicesRenderer();
    if (skeleton)
        skinMesh();
    // The colour array is pushed only when the mesh uses vertex colours.
    if (mesh->useVertexColors)
        activeRenderer->pushDataArrayForMesh(mesh, COLOR_ARRAY);
    for (int arrayType : {POSITION_ARRAY, NORMAL_ARRAY, TANGENT_ARRAY, TEXCOORD_ARRAY})
        activeRenderer->pushDataArrayForMesh(mesh, arrayType);
    activeRenderer->drawArrays(mesh->getMeshType());
}

}  // namespace Zarnock
