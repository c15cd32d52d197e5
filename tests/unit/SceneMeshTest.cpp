// Scene meshes over a recording renderer: texture or material, the immediate
// path and the vertex-buffer path, bounds from the mesh, and who deletes the
// mesh and the binding. No GL context.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SceneTestRig.h"
#include "ZarnImage.h"
#include "ZarnMaterial.h"
#include "ZarnMesh.h"
#include "ZarnResourceManager.h"
#include "ZarnSceneMesh.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"

using namespace Zarnock;

namespace {

// Returns a heap mesh with six quad faces and a height of 4 on y. No test deletes it itself: it is
// left to the SceneMesh it is handed to, unless that SceneMesh's ownsMesh is cleared.
Mesh* boxMesh()
{
    auto* mesh = new Mesh(MESH_QUADS);
    mesh->createBox(2, 4, 6);
    return mesh;
}

// Builds a material with one pass, a FixedShader and a binding made from that shader. Both are
// handed to the material as raw pointers, while the material itself stays with the caller.
std::unique_ptr<Material> fixedMaterial(const char* name)
{
    auto material = std::make_unique<Material>(name);
    auto* shader = new FixedShader();
    material->addShader(shader, shader->createBinding(), true);
    return material;
}

}  // namespace

class SceneMeshTest : public SceneTestRig {
protected:
    // A 2 by 2 RGBA fake texture with no pixel data, used only as a pointer to compare against.
    FakeTexture texture{2, 2, nullptr, false, false, PIXEL_RGBA};
};

TEST_F(SceneMeshTest, BoundsComeFromTheMesh)
{
    Mesh* mesh = boxMesh();
    SceneMesh sceneMesh(mesh);
    EXPECT_EQ(sceneMesh.getMesh(), mesh);
    // The scene mesh takes its culling radius from the mesh, and bBox.y matches the box height of
    // 4 given to createBox.
    EXPECT_EQ(sceneMesh.getBBoxRadius(), mesh->getRadius());
    EXPECT_GT(sceneMesh.getBBoxRadius(), 0);
    EXPECT_EQ(sceneMesh.bBox.y, 4);

    // Built from a mesh type alone, the scene mesh makes its own empty mesh of that type, so its
    // radius is 0.
    SceneMesh empty(MESH_TRIANGLES);
    EXPECT_EQ(empty.getBBoxRadius(), 0);
    EXPECT_EQ(empty.getMesh()->getMeshType(), MESH_TRIANGLES);
}

TEST_F(SceneMeshTest, MissingMeshFileOrNullMeshLeavesAnEmptyMesh)
{
    // Loading a missing file writes to stderr; the output is captured only to keep the run quiet,
    // and then discarded.
    testing::internal::CaptureStderr();
    SceneMesh fromFile(String("no/such/file.mesh"));
    testing::internal::GetCapturedStderr();
    // The cast picks the Mesh* constructor for the null pointer.
    SceneMesh fromNull(static_cast<Mesh*>(nullptr));
    for (SceneMesh* sceneMesh : {&fromFile, &fromNull}) {
        // Either way the scene mesh must hold a real mesh with no polygons, and rendering that
        // empty mesh must not fail.
        ASSERT_NE(sceneMesh->getMesh(), nullptr);
        EXPECT_EQ(sceneMesh->getMesh()->getPolygonCount(), 0u);
        EXPECT_EQ(sceneMesh->getBBoxRadius(), 0);
        sceneMesh->Render();
    }
}

TEST_F(SceneMeshTest, WithoutTextureOrMaterialItDrawsUntexturedArrays)
{
    SceneMesh sceneMesh(boxMesh());
    renderer.clearCalls();
    sceneMesh.Render();
    // With neither texture nor material, the first thing a render does is clear the texture.
    EXPECT_EQ(renderer.calls.front(), "setTexture(null)");
    EXPECT_EQ(renderer.callsNamed("drawArrays"),
              std::vector<std::string>{"drawArrays(" + std::to_string(MESH_QUADS) + ")"});
    // Six quad faces at four vertices each give the 24 vertices drawn.
    EXPECT_EQ(renderer.drawnVertexCounts, std::vector<int>{24});
    EXPECT_EQ(renderer.countOf("applyMaterial"), 0u);
}

TEST_F(SceneMeshTest, ArraysArePushedInOrderWithColoursFirstWhenUsed)
{
    Mesh* mesh = boxMesh();
    mesh->useVertexColors = true;
    SceneMesh sceneMesh(mesh);
    // Only the array-pushing part is called, so pushedArrays holds just this mesh's arrays in the
    // order they were pushed.
    sceneMesh.renderMeshLocally();
    std::vector<int> types;
    for (RenderDataArray* array : renderer.pushedArrays)
        types.push_back(array->arrayType);
    // The colour array goes first, and only because useVertexColors is set. Without it the list
    // would start at the positions.
    EXPECT_EQ(types, (std::vector<int>{COLOR_ARRAY, POSITION_ARRAY, NORMAL_ARRAY, TANGENT_ARRAY,
                                       TEXCOORD_ARRAY}));
}

TEST_F(SceneMeshTest, MaterialDrawsWithTheMeshTextureAsDiffuse)
{
    auto material = fixedMaterial("Stone");
    SceneMesh sceneMesh(boxMesh());
    sceneMesh.setTexture(&texture);
    // The texture is set before the material because the binding copies the texture only when
    // setMaterial runs, as the next test shows.
    sceneMesh.setMaterial(material.get());
    // The binding is made for this scene mesh and is not the material's pass-0 binding, so the
    // mesh's texture does not leak into other users of the material.
    auto* binding = static_cast<FixedShaderBinding*>(sceneMesh.getLocalShaderOptions());
    ASSERT_NE(binding, nullptr);
    EXPECT_NE(binding, material->getShaderBinding(0)) << "a binding of its own";
    EXPECT_EQ(binding->getDiffuseTexture(), &texture);

    renderer.clearCalls();
    sceneMesh.Render();
    // applyMaterial must be the very first recorded call, with the mesh's own binding and pass
    // index 0.
    const int applied =
        indexOfCall(renderer, "applyMaterial(" + FakeRenderer::text(material.get()) + ", " +
                                  FakeRenderer::text(binding) + ", 0)");
    EXPECT_EQ(applied, 0);
    // With a material, the texture reaches the draw only through the binding's diffuse slot, so
    // setTexture is never called directly.
    EXPECT_EQ(renderer.countOf("setTexture"), 0u);
    EXPECT_EQ(renderer.calls.back(), "clearShader()");
}

TEST_F(SceneMeshTest, TextureSetAfterTheMaterialDoesNotReachTheBinding)
{
    auto material = fixedMaterial("Stone");
    SceneMesh sceneMesh(boxMesh());
    sceneMesh.setMaterial(material.get());
    sceneMesh.setTexture(&texture);
    auto* binding = static_cast<FixedShaderBinding*>(sceneMesh.getLocalShaderOptions());
    // Setting the texture after the material leaves the binding's diffuse texture null.
    EXPECT_EQ(binding->getDiffuseTexture(), nullptr);
    // Calling setMaterial again makes a binding that picks up the texture set since.
    sceneMesh.setMaterial(material.get());
    binding = static_cast<FixedShaderBinding*>(sceneMesh.getLocalShaderOptions());
    EXPECT_EQ(binding->getDiffuseTexture(), &texture);
}

TEST_F(SceneMeshTest, MaterialWithoutPassesGetsNoBindingAndNullClearsIt)
{
    Material empty("Empty");
    SceneMesh sceneMesh(boxMesh());
    // A material with no passes is kept, but no binding is made for it, and rendering with it must
    // still work.
    sceneMesh.setMaterial(&empty);
    EXPECT_EQ(sceneMesh.getMaterial(), &empty);
    EXPECT_EQ(sceneMesh.getLocalShaderOptions(), nullptr);
    sceneMesh.Render();

    // Clearing the material brings back the plain texture path, so the render starts with
    // setTexture on the mesh's texture.
    sceneMesh.setMaterial(nullptr);
    sceneMesh.setTexture(&texture);
    renderer.clearCalls();
    sceneMesh.Render();
    EXPECT_EQ(renderer.calls.front(), callWith("setTexture", &texture));
}

TEST_F(SceneMeshTest, MaterialByNameFindsRegisteredOnesOnly)
{
    // Released from the unique_ptr because the material is handed over to the resource manager.
    Material* material = fixedMaterial("Brick").release();
    material->setResourceName("Brick");
    services->getResourceManager()->addResource(material);
    SceneMesh sceneMesh(boxMesh());
    sceneMesh.setMaterialByName("Brick");
    EXPECT_EQ(sceneMesh.getMaterial(), material);
    // An unknown name leaves the material found before in place rather than clearing it.
    sceneMesh.setMaterialByName("Marble");
    EXPECT_EQ(sceneMesh.getMaterial(), material);
}

TEST_F(SceneMeshTest, VertexBufferIsBuiltOnceAndKeptWhenTurnedOff)
{
    SceneMesh sceneMesh(boxMesh());
    sceneMesh.cacheToVertexBuffer(true);
    // A second request while caching is already on must not build another buffer.
    sceneMesh.cacheToVertexBuffer(true);
    EXPECT_EQ(renderer.countOf("createVertexBufferForMesh"), 1u);
    renderer.clearCalls();
    sceneMesh.Render();
    EXPECT_EQ(renderer.countOf("drawVertexBuffer"), 1u);
    EXPECT_EQ(renderer.countOf("drawArrays"), 0u);

    // Turning caching off keeps the built buffer on the mesh, but later renders go back to drawing
    // arrays.
    sceneMesh.cacheToVertexBuffer(false);
    EXPECT_NE(sceneMesh.getMesh()->getVertexBuffer(), nullptr);
    renderer.clearCalls();
    sceneMesh.Render();
    EXPECT_EQ(renderer.countOf("drawVertexBuffer"), 0u);
    EXPECT_EQ(renderer.countOf("drawArrays"), 1u);
}

TEST_F(SceneMeshTest, ClearedMeshInVertexBufferModeDrawsItsArrays)
{
    SceneMesh sceneMesh(boxMesh());
    sceneMesh.cacheToVertexBuffer(true);
    // After the mesh is cleared, rendering in vertex-buffer mode falls back to drawing arrays.
    sceneMesh.getMesh()->clearMesh();
    renderer.clearCalls();
    sceneMesh.Render();
    EXPECT_EQ(renderer.countOf("drawVertexBuffer"), 0u);
    EXPECT_EQ(renderer.countOf("drawArrays"), 1u);
    // The count is 1 because clearCalls reset the record, so this counts only a fresh buffer built
    // for the cleared mesh.
    sceneMesh.cacheToVertexBuffer(true);
    EXPECT_EQ(renderer.countOf("createVertexBufferForMesh"), 1u)
        << "a new buffer for the cleared mesh";
}

TEST_F(SceneMeshTest, SetMeshReturnsToTheImmediatePath)
{
    SceneMesh sceneMesh(boxMesh());
    sceneMesh.cacheToVertexBuffer(true);
    sceneMesh.showVertexNormals = true;
    Mesh* previous = sceneMesh.getMesh();
    auto* next = new Mesh(MESH_TRIANGLES);
    next->createSphere(3, 6, 6);
    // setMesh turns off both vertex-buffer mode and the vertex-normal display, and takes the
    // culling radius from the new mesh.
    sceneMesh.setMesh(next);
    EXPECT_FALSE(sceneMesh.useVertexBuffer);
    EXPECT_FALSE(sceneMesh.showVertexNormals);
    EXPECT_EQ(sceneMesh.getBBoxRadius(), next->getRadius());
    // A null mesh is ignored, and the current mesh stays.
    sceneMesh.setMesh(nullptr);
    EXPECT_EQ(sceneMesh.getMesh(), next);
    delete previous;  // neither deleted nor returned by setMesh
}

TEST_F(SceneMeshTest, SharedMeshOutlivesItsSceneMeshes)
{
    // The unique_ptr owns the mesh here. Each SceneMesh clears ownsMesh, so none of the three
    // destructors deletes it, and it keeps its six box faces.
    std::unique_ptr<Mesh> shared(boxMesh());
    for (int i = 0; i < 3; ++i) {
        SceneMesh body(shared.get());
        body.ownsMesh = false;
        body.Render();
    }
    EXPECT_EQ(shared->getPolygonCount(), 6u);
}

TEST_F(SceneMeshTest, ShowVertexNormalsClearsTheTextureAfterDrawing)
{
    SceneMesh sceneMesh(boxMesh());
    sceneMesh.setTexture(&texture);
    sceneMesh.showVertexNormals = true;
    renderer.clearCalls();
    sceneMesh.Render();
    // With showVertexNormals on, the render ends by clearing the texture, so the normals and later
    // draws are left untextured.
    EXPECT_EQ(renderer.calls.back(), "setTexture(null)");
}
