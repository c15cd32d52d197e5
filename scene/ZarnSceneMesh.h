// The 3D entity that draws a Mesh with a texture or a material. It owns its
// mesh unless marked shared (ownsMesh off, as when many bodies share one), its
// shader binding, and its skeleton when ownsSkeleton; never the texture (of
// which it holds a use) or the material, which belong to the material and
// resource managers. Draws through the services' renderer, from the mesh's
// arrays (skinned on the CPU when a skeleton is set) or its vertex buffer,
// which is never skinned.
#pragma once

#include "ZarnSceneEntity.h"
#include "ZarnString.h"
#include "ZarnTextureUse.h"

namespace Zarnock {

class Material;
class Mesh;
class ShaderBinding;
class Skeleton;
class Texture;

class SceneMesh : public SceneEntity {
public:
    // Owns the given mesh; a null one is replaced by an empty mesh.
    explicit SceneMesh(Mesh* mesh);
    explicit SceneMesh(int meshType);
    // The mesh file; one that does not read leaves an empty mesh.
    explicit SceneMesh(const String& fileName);
    ~SceneMesh() override;

    void Render() override;
    // The immediate path: the mesh's current arrays, pushed every frame.
    void renderMeshLocally();

    Mesh* getMesh() const { return mesh; }
    Texture* getTexture() const { return texture; }
    Material* getMaterial() const { return material; }
    Skeleton* getSkeleton() const { return skeleton; }
    ShaderBinding* getLocalShaderOptions() const { return localShaderOptions; }

    // The previous mesh is neither deleted nor returned; the new one is owned
    // as ownsMesh says. Back to the immediate path. Null is ignored. A
    // skeleton set stays, still owned when it was, and is bound to the new
    // mesh, which would otherwise collapse to the origin.
    void setMesh(Mesh* newMesh);
    void setTexture(Texture* newTexture) { texture = newTexture; }
    // Through the material manager, which keeps the texture and hands it to
    // every mesh that loads the file with the same clamp.
    void loadTexture(const String& fileName, bool clamp);
    // A binding of the material's first shader replaces the previous one;
    // the mesh's texture, when set, becomes its "diffuse" texture. A material
    // without passes gets no binding; null clears the material.
    void setMaterial(Material* newMaterial);
    // A name no material has changes nothing.
    void setMaterialByName(const String& name);
    // Builds the mesh's vertex buffer once; off returns to the immediate path.
    void cacheToVertexBuffer(bool on);
    // Binds every bone assignment of the mesh to the skeleton's bone of its
    // boneID; an ID the skeleton lacks stays unbound. A different skeleton
    // (null included) replaces the held one, deleting it when owned, and is
    // not owned; the skeleton already held is only bound again.
    void setSkeleton(Skeleton* newSkeleton);
    // Reads the file into a new skeleton, a child entity the scene mesh owns.
    void loadSkeleton(const String& fileName);

    int lightmapIndex = 0;
    bool showVertexNormals = false;
    bool ownsSkeleton = false;
    bool useVertexBuffer = false;
    bool ownsMesh = true;

protected:
    void takeBoundsFromMesh();
    void bindBones();
    // Positions and normals from the rest pose through the bound bones.
    void skinMesh();
    void deleteOwnedSkeleton();

    Mesh* mesh = nullptr;
    TextureUse texture;
    Material* material = nullptr;
    Skeleton* skeleton = nullptr;
    ShaderBinding* localShaderOptions = nullptr;
};

}  // namespace Zarnock
