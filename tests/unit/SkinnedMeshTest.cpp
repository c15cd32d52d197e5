// Skinned scene meshes over a recording renderer: vertices placed from their
// rest pose by the bones they are weighted to, through each bone's rest and
// final matrices along its parent chain; ids naming no bone; who deletes a
// loaded skeleton. Skeleton files are written by the tests. No GL.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LittleEndianBytes.h"
#include "SceneTestRig.h"
#include "ZarnBone.h"
#include "ZarnMesh.h"
#include "ZarnSceneMesh.h"
#include "ZarnSkeleton.h"

using namespace Zarnock;

namespace {

// Every bone at rest with identity matrices; returns the file's path.
std::string restingSkeletonFile(const std::string& fileName, const std::vector<int32_t>& parents)
{
    // Each entry of parents is one bone's parent index, with -1 for a root, so the skeleton has
    // parents.size() bones and bone i hangs under bone parents[i].
    return SkeletonBytes().restingBones(parents).save(fileName);
}

// Translation by (x, y, z) set on a default Matrix4, which is the identity; the identity-bone skin
// case shows this, where an empty {} pose leaves the point unmoved.
Matrix4 moved(Number x, Number y, Number z)
{
    Matrix4 m;
    m.setPosition(x, y, z);
    return m;
}

// Exact, unlike one made from an angle: takes (1, 0, 0) to (0, 1, 0).
const Number quarterTurnElements[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const Matrix4 quarterTurnAboutZ(quarterTurnElements);

// A bone id and its share of the vertex; the id need not name a bone, and such ids add nothing to
// the blend.
struct Weight {
    unsigned int boneID;
    Number weight;
};

// One vertex, drawn as a point, with its rest normal and bone weights.
Mesh* pointMesh(Vector3 rest, Vector3 restNormal, const std::vector<Weight>& weights)
{
    auto* polygon = new Polygon();
    Vertex* vertex = polygon->addVertex(rest.x, rest.y, rest.z);
    // Skinning reads restNormal as its source, while the test reads back normal.
    vertex->restNormal = restNormal;
    // Starting normal equal to the rest normal gives a vertex that is never skinned the expected
    // normal of up.
    vertex->normal = restNormal;
    for (const Weight& w : weights)
        vertex->addBoneAssignment(w.boneID, w.weight);
    // MESH_POINTS draws the one vertex as a point, so the recording renderer counts a single drawn
    // vertex.
    auto* mesh = new Mesh(MESH_POINTS);
    // The mesh keeps the polygon; a SceneMesh given the mesh deletes it unless its ownsMesh is
    // cleared.
    mesh->addPolygon(polygon);
    return mesh;
}

Vertex& onlyVertex(const SceneMesh& sceneMesh)
{
    // Every mesh built by pointMesh has one polygon with one vertex, so index 0 twice reaches it.
    return *sceneMesh.getMesh()->getPolygon(0)->getVertex(0);
}

// Normalising divides by a length narrowed to single precision.
void expectNear(const Vector3& actual, const Vector3& expected, const char* what)
{
    // A tolerance of 1e-7 absorbs that rounding, as in the blended-normal case that expects about
    // 0.7071067811865476.
    EXPECT_NEAR(actual.x, expected.x, 1e-7) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-7) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-7) << what;
}

// The position the last drawn position array holds for the first vertex.
Vector3 drawnPosition(const Mesh& mesh)
{
    // The arrays are rebuilt by rendering, so this reads what was last drawn rather than the
    // Vertex object; the first three floats are vertex 0's x, y and z.
    const float* floats = mesh.renderArrays[POSITION_ARRAY]->arrayPtr;
    return Vector3(floats[0], floats[1], floats[2]);
}

// bone is written to boneMatrix and rest to restMatrix of the bone at the same index; an empty {}
// is the identity.
struct BonePose {
    Matrix4 bone;
    Matrix4 rest;
};

// position and normal are expected after skinning, and rest must come back unchanged as
// restPosition.
struct SkinCase {
    const char* name;
    std::vector<int32_t> parents;
    std::vector<BonePose> poses;
    std::vector<Weight> weights;
    Vector3 rest;
    Vector3 restNormal;
    Vector3 position;
    Vector3 normal;
};

const Vector3 up(0, 0, 1);
const Vector3 east(1, 0, 0);

// Each expected point is the weighted sum of the rest point taken through each bound bone. In the
// two-bone case, (0, 1, 0) goes to (2, 1, 0) and to (-2, 1, 0), and 0.25 and 0.75 of these sum to
// (-1, 1, 0). In the normal case, half of east plus half of (0, 1, 0) gives (0.5, 0.5, 0), which
// is then scaled to unit length. Unbound ids add nothing, so a vertex whose only id is unbound
// sums to the origin.
const SkinCase skinCases[] = {
    {"identity bone keeps the rest pose", {-1}, {{}}, {{0, 1}}, {1, 2, 3}, up, {1, 2, 3}, up},
    {"moved bone carries the point, not the normal",
     {-1},
     {{moved(0, 5, 0), {}}},
     {{0, 1}},
     {1, 2, 3},
     up,
     {1, 7, 3},
     up},
    // The other order would give (1, 1, 0).
    {"rest matrix before the final one",
     {-1},
     {{quarterTurnAboutZ, moved(1, 0, 0)}},
     {{0, 1}},
     east,
     east,
     {0, 2, 0},
     {0, 1, 0}},
    {"child turns first, then follows its parent",
     {-1, 0},
     {{moved(1, 0, 0), {}}, {quarterTurnAboutZ, {}}},
     {{1, 1}},
     east,
     east,
     {1, 1, 0},
     {0, 1, 0}},
    {"weighted between two bones lands between",
     {-1, -1},
     {{moved(2, 0, 0), {}}, {moved(-2, 0, 0), {}}},
     {{0, 0.25}, {1, 0.75}},
     {0, 1, 0},
     up,
     {-1, 1, 0},
     up},
    {"blended normal is made unit length",
     {-1, -1},
     {{}, {quarterTurnAboutZ, {}}},
     {{0, 0.5}, {1, 0.5}},
     {2, 0, 0},
     east,
     {1, 1, 0},
     {0.7071067811865476, 0.7071067811865476, 0}},
    {"ids past the bones are ignored",
     {-1, -1},
     {{moved(0, 0, 4), {}}, {}},
     {{0, 1}, {2, 1}, {0xFFFFFFFFu, 1}},
     east,
     up,
     {1, 0, 4},
     up},
    {"no bound assignment goes to the origin", {-1}, {{}}, {{5, 1}}, {1, 2, 3}, up, {}, {}},
};

}  // namespace

// SceneTestRig supplies the recording renderer that these tests clear and read.
class SkinnedMeshTest : public SceneTestRig {
protected:
    // A scene mesh over one weighted vertex, owning the skeleton it loaded.
    std::unique_ptr<SceneMesh> skinnedPoint(const SkinCase& skin)
    {
        auto sceneMesh =
            std::make_unique<SceneMesh>(pointMesh(skin.rest, skin.restNormal, skin.weights));
        // Each case writes a file named after itself, so no case loads another case's skeleton.
        sceneMesh->loadSkeleton(
            restingSkeletonFile(std::string(skin.name) + ".skeleton", skin.parents));
        return sceneMesh;
    }
};

TEST_F(SkinnedMeshTest, VerticesFollowTheirWeightedBones)
{
    for (const SkinCase& skin : skinCases) {
        SCOPED_TRACE(skin.name);
        auto sceneMesh = skinnedPoint(skin);
        Skeleton* skeleton = sceneMesh->getSkeleton();
        // Stops the case before getBone(i) could index past a skeleton that loaded fewer bones
        // than expected.
        ASSERT_EQ(skeleton->getNumBones(), static_cast<int>(skin.parents.size()));
        for (size_t i = 0; i < skin.poses.size(); ++i) {
            // Poses are set after loading, because the file gives every bone identity matrices.
            skeleton->getBone(static_cast<int>(i))->boneMatrix = skin.poses[i].bone;
            skeleton->getBone(static_cast<int>(i))->restMatrix = skin.poses[i].rest;
        }
        // Twice: every frame starts again from the rest pose.
        sceneMesh->renderMeshLocally();
        sceneMesh->renderMeshLocally();
        const Vertex& vertex = onlyVertex(*sceneMesh);
        // The Vertex is compared as a Vector3, so its own coordinates are the skinned position.
        expectNear(vertex, skin.position, "position");
        expectNear(vertex.normal, skin.normal, "normal");
        // The rest position must be left untouched, since each frame skins from it again.
        expectNear(vertex.restPosition, skin.rest, "rest position");
    }
}

TEST_F(SkinnedMeshTest, MovingABoneBetweenFramesRedrawsThePoint)
{
    // Case 0 is one identity bone over the rest point (1, 2, 3).
    auto sceneMesh = skinnedPoint(skinCases[0]);
    sceneMesh->renderMeshLocally();
    // A move of 10 along z after the first frame takes the skinned z to 3 + 10 = 13.
    sceneMesh->getSkeleton()->getBone(0)->boneMatrix = moved(0, 0, 10);
    sceneMesh->renderMeshLocally();
    const Vector3 drawn = drawnPosition(*sceneMesh->getMesh());
    EXPECT_EQ(drawn.z, 13) << "the position array is rebuilt after skinning";
}

TEST_F(SkinnedMeshTest, WithoutASkeletonVerticesStayAsTheyAre)
{
    SceneMesh sceneMesh(pointMesh({1, 2, 3}, up, {{0, 1}}));
    // Moves the vertex off its rest point (1, 2, 3); with no skeleton, Render must draw (4, 5, 6)
    // and not the rest pose.
    onlyVertex(sceneMesh).set(4, 5, 6);
    // Clearing first leaves drawnVertexCounts holding only this Render's single point.
    renderer.clearCalls();
    sceneMesh.Render();
    expectNear(onlyVertex(sceneMesh), {4, 5, 6}, "position");
    expectNear(onlyVertex(sceneMesh).normal, up, "normal");
    EXPECT_EQ(drawnPosition(*sceneMesh.getMesh()).x, 4);
    EXPECT_EQ(renderer.drawnVertexCounts, std::vector<int>{1});
}

TEST_F(SkinnedMeshTest, LoadedSkeletonIsAnOwnedChildReplacedByTheNextLoad)
{
    const std::string path = restingSkeletonFile("two.skeleton", {-1, 0});
    SceneMesh sceneMesh(pointMesh(east, up, {{1, 1}}));
    sceneMesh.loadSkeleton(path);
    Skeleton* first = sceneMesh.getSkeleton();
    EXPECT_TRUE(sceneMesh.ownsSkeleton);
    ASSERT_EQ(sceneMesh.getNumChildren(), 1u);
    EXPECT_EQ(sceneMesh.getChildAtIndex(0), first);
    // Bone id 1 binds to the second bone, the child of root 0 in the file.
    EXPECT_EQ(onlyVertex(sceneMesh).getBoneAssignment(0)->bone, first->getBone(1));

    // Setting the held skeleton again only binds again; it stays owned.
    sceneMesh.setSkeleton(first);
    EXPECT_TRUE(sceneMesh.ownsSkeleton);

    // Loading again deletes the first skeleton, so first must not be used after this line.
    sceneMesh.loadSkeleton(path);
    EXPECT_TRUE(sceneMesh.ownsSkeleton);
    ASSERT_EQ(sceneMesh.getNumChildren(), 1u) << "the first skeleton was deleted";
    EXPECT_EQ(sceneMesh.getChildAtIndex(0), sceneMesh.getSkeleton());
    EXPECT_EQ(onlyVertex(sceneMesh).getBoneAssignment(0)->bone,
              sceneMesh.getSkeleton()->getBone(1));
}

// A script may mark a mesh that holds no skeleton as owning one: nothing is
// there to delete, then or when a skeleton comes.
TEST_F(SkinnedMeshTest, OwningNoSkeletonDeletesNothing)
{
    const std::string path = restingSkeletonFile("one.skeleton", {-1});
    // Lives on the stack, so no mesh may delete it.
    Skeleton outside(path);
    {
        SceneMesh sceneMesh(pointMesh({1, 2, 3}, up, {{0, 1}}));
        // Destroying this mesh at the brace must delete nothing, even though ownsSkeleton is set.
        sceneMesh.ownsSkeleton = true;
    }
    SceneMesh sceneMesh(pointMesh({1, 2, 3}, up, {{0, 1}}));
    sceneMesh.ownsSkeleton = true;
    // setSkeleton clears ownsSkeleton, so the stack skeleton is not deleted when sceneMesh is
    // destroyed.
    sceneMesh.setSkeleton(&outside);
    EXPECT_FALSE(sceneMesh.ownsSkeleton) << "a skeleton set from outside is not the mesh's";
    EXPECT_EQ(onlyVertex(sceneMesh).getBoneAssignment(0)->bone, outside.getBone(0));
}

TEST_F(SkinnedMeshTest, MissingSkeletonFileLeavesEveryAssignmentUnbound)
{
    SceneMesh sceneMesh(pointMesh({1, 2, 3}, up, {{0, 1}}));
    // A missing file still yields a skeleton, with no bones, so every id stays unbound.
    sceneMesh.loadSkeleton("no/such/file.skeleton");
    ASSERT_NE(sceneMesh.getSkeleton(), nullptr);
    EXPECT_EQ(sceneMesh.getSkeleton()->getNumBones(), 0);
    EXPECT_EQ(onlyVertex(sceneMesh).getBoneAssignment(0)->bone, nullptr);
    sceneMesh.Render();
    // With no bound bone the blend sums to nothing, which puts the vertex at the origin, as in the
    // last skin case.
    expectNear(onlyVertex(sceneMesh), {}, "position");
}

TEST_F(SkinnedMeshTest, AnotherSkeletonOrNullReleasesTheOwnedOne)
{
    const std::string path = restingSkeletonFile("one.skeleton", {-1});
    Skeleton outside(path);
    SceneMesh sceneMesh(pointMesh({1, 2, 3}, up, {{0, 1}}));
    sceneMesh.loadSkeleton(path);
    // Switching to outside deletes the loaded skeleton, which leaves the mesh with no children.
    sceneMesh.setSkeleton(&outside);
    EXPECT_FALSE(sceneMesh.ownsSkeleton);
    EXPECT_EQ(sceneMesh.getNumChildren(), 0u) << "the loaded skeleton was deleted";
    EXPECT_EQ(onlyVertex(sceneMesh).getBoneAssignment(0)->bone, outside.getBone(0));

    // Null unbinds every assignment and stops skinning, so Render then keeps whatever position the
    // vertex holds.
    sceneMesh.setSkeleton(nullptr);
    EXPECT_EQ(sceneMesh.getSkeleton(), nullptr);
    EXPECT_EQ(onlyVertex(sceneMesh).getBoneAssignment(0)->bone, nullptr);
    onlyVertex(sceneMesh).set(7, 8, 9);
    sceneMesh.Render();
    expectNear(onlyVertex(sceneMesh), {7, 8, 9}, "not skinned without a skeleton");
}

TEST_F(SkinnedMeshTest, SharedMeshForgetsTheBonesOfADeletedSkeleton)
{
    const std::string path = restingSkeletonFile("shared.skeleton", {-1});
    std::unique_ptr<Mesh> shared(pointMesh({1, 2, 3}, up, {{0, 1}}));
    Skeleton outside(path);
    SceneMesh survivor(shared.get());
    // Both scene meshes share one Mesh, so neither may delete it; the unique_ptr does.
    survivor.ownsMesh = false;
    survivor.setSkeleton(&outside);
    {
        SceneMesh loader(shared.get());
        loader.ownsMesh = false;
        // Binds the shared vertices to loader's own skeleton, which is deleted with loader at the
        // brace.
        loader.loadSkeleton(path);
    }
    // Deleting that skeleton unbinds the shared assignments, so survivor's binding to outside is
    // lost as well.
    EXPECT_EQ(shared->getPolygon(0)->getVertex(0)->getBoneAssignment(0)->bone, nullptr);
    survivor.Render();  // would read the deleted bones
    // Binding again restores outside's identity bone, so the vertex comes back to its rest point
    // (1, 2, 3).
    survivor.setSkeleton(&outside);
    survivor.Render();
    expectNear(*shared->getPolygon(0)->getVertex(0), {1, 2, 3}, "bound again");
}

TEST_F(SkinnedMeshTest, SetMeshBindsTheNewMeshToTheSkeleton)
{
    SceneMesh sceneMesh(pointMesh(east, up, {{0, 1}}));
    sceneMesh.loadSkeleton(restingSkeletonFile("swap.skeleton", {-1}));
    // Moving by (0, 3, 0) takes the new mesh's (0, 0, 2) to (0, 3, 2), but only if setMesh binds
    // the new mesh.
    sceneMesh.getSkeleton()->getBone(0)->boneMatrix = moved(0, 3, 0);
    Mesh* previous = sceneMesh.getMesh();
    sceneMesh.setMesh(pointMesh({0, 0, 2}, up, {{0, 1}}));
    EXPECT_TRUE(sceneMesh.ownsSkeleton) << "still deleted with the scene mesh";
    sceneMesh.Render();
    expectNear(onlyVertex(sceneMesh), {0, 3, 2}, "position");
    delete previous;  // neither deleted nor returned by setMesh
}
