/*
 * Tests Vertex construction and bone weights, Polygon normals, tangents, bounds and vertex lists,
 * Mesh smoothing, bounds, recentering, render-array data, dirty flags and vertex-buffer ownership,
 * and RenderDataArray sizing. Polygons come from point lists through polygonOf and are either held
 * in a unique_ptr or handed to Mesh::addPolygon. Dirty-flag tests clear arrayDirty, run one
 * operation, then compare the whole flag array against one built by flagsSet. CountedVertexBuffer
 * reports each destruction through an outside counter, so buffer ownership is checked by counting
 * deletions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ZarnMathTesting.h"
#include "ZarnMesh.h"

using namespace Zarnock;

namespace {

// Used to check that bone weight clamping turns NaN into 0.
constexpr Number NaN = std::numeric_limits<Number>::quiet_NaN();

struct Point {
    Number x, y, z;
};

// Allocates with new and returns a raw pointer; the test must either wrap it in a unique_ptr or
// pass it to addPolygon.
Polygon* polygonOf(std::initializer_list<Point> points)
{
    auto* polygon = new Polygon();
    for (const Point& p : points)
        polygon->addVertex(p.x, p.y, p.z);
    return polygon;
}

void clearDirtyFlags(Mesh& mesh)
{
    for (bool& flag : mesh.arrayDirty)
        flag = false;
}

// Copies every slot of arrayDirty so whole flag sets can be compared with one EXPECT_EQ.
std::vector<bool> dirtyFlags(const Mesh& mesh)
{
    return std::vector<bool>(std::begin(mesh.arrayDirty), std::end(mesh.arrayDirty));
}

std::vector<bool> flagsSet(std::initializer_list<int> types)
{
    // Sized by RENDER_ARRAY_SLOTS to match the length dirtyFlags returns, otherwise the vector
    // comparison would always fail.
    std::vector<bool> flags(RENDER_ARRAY_SLOTS, false);
    for (int type : types)
        flags[type] = true;
    return flags;
}

// Counts its deletions, so a plain build sees a buffer freed twice or never.
class CountedVertexBuffer : public VertexBuffer {
public:
    // The counter must outlive the buffer, since the destructor writes through this pointer.
    explicit CountedVertexBuffer(int* newDeletions) : deletions(newDeletions) {}
    ~CountedVertexBuffer() override { ++*deletions; }

private:
    int* deletions;
};

// ---------------------------------------------------------------- Vertex

struct VertexConstructorCase {
    std::string name;
    std::function<std::unique_ptr<Vertex>()> make;
    Vector3 position;
    Vector3 normal;
    Vector2 texCoord;
};

// Every constructor must copy the position into restPosition, leave restNormal zero, make the
// colour opaque and start with no bone assignments.
TEST(VertexTest, ConstructorsSetPositionRestPositionNormalAndTexCoord)
{
    const std::vector<VertexConstructorCase> cases = {
        {"default", [] { return std::make_unique<Vertex>(); }, {}, {}, {}},
        {"position", [] { return std::make_unique<Vertex>(1, 2, 3); }, {1, 2, 3}, {}, {}},
        {"position and uv",
         [] { return std::make_unique<Vertex>(1, 2, 3, 0.25, 0.75); },
         {1, 2, 3},
         {},
         {0.25, 0.75}},
        {"position and normal",
         [] { return std::make_unique<Vertex>(1, 2, 3, 0, 1, 0); },
         {1, 2, 3},
         {0, 1, 0},
         {}},
        {"position, normal and uv",
         [] { return std::make_unique<Vertex>(1, 2, 3, 0, 0, -1, 0.5, 0.125); },
         {1, 2, 3},
         {0, 0, -1},
         {0.5, 0.125}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto vertex = c.make();
        EXPECT_TRUE(vectorsNear(*vertex, c.position, 0));
        EXPECT_TRUE(vectorsNear(vertex->restPosition, c.position, 0));
        EXPECT_TRUE(vectorsNear(vertex->normal, c.normal, 0));
        EXPECT_TRUE(vectorsNear(vertex->restNormal, Vector3(), 0));
        EXPECT_EQ(vertex->texCoord.x, c.texCoord.x);
        EXPECT_EQ(vertex->texCoord.y, c.texCoord.y);
        EXPECT_EQ(vertex->vertexColor.a, 1);
        EXPECT_EQ(vertex->getNumBoneAssignments(), 0);
    }
}

// Weights are clamped into 0..1: 1.5 becomes 1, -0.5 becomes 0, infinity becomes 1 and NaN becomes
// 0; the bone pointer starts null.
TEST(VertexTest, BoneWeightsAreClampedToZeroToOne)
{
    const struct {
        std::string name;
        Number given;
        Number stored;
    } cases[] = {
        {"inside", 0.25, 0.25},
        {"exactly one", 1, 1},
        {"above one", 1.5, 1},
        {"below zero", -0.5, 0},
        {"exactly zero", 0, 0},
        {"NaN", NaN, 0},
        {"infinite", std::numeric_limits<Number>::infinity(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Vertex vertex;
        vertex.addBoneAssignment(7, c.given);
        ASSERT_EQ(vertex.getNumBoneAssignments(), 1);
        EXPECT_EQ(vertex.getBoneAssignment(0)->boneID, 7u);
        EXPECT_EQ(vertex.getBoneAssignment(0)->weight, c.stored);
        EXPECT_EQ(vertex.getBoneAssignment(0)->bone, nullptr);
    }
}

// Weights are divided by their sum, e.g. 0.25 and 0.5 sum to 0.75 and become 1/3 and 2/3; a zero
// sum leaves them at zero, and an empty list stays empty.
TEST(VertexTest, NormalizeWeightsScalesTheSumToOne)
{
    const struct {
        std::string name;
        std::vector<Number> weights;
        std::vector<Number> expected;
    } cases[] = {
        {"equal pair", {0.2, 0.2}, {0.5, 0.5}},
        {"unequal pair", {0.25, 0.5}, {1.0 / 3, 2.0 / 3}},
        {"single", {0.4}, {1}},
        {"already normal", {0.75, 0.25}, {0.75, 0.25}},
        {"zero sum stays zero", {0, 0}, {0, 0}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Vertex vertex;
        for (Number w : c.weights)
            vertex.addBoneAssignment(1, w);
        vertex.normalizeWeights();
        ASSERT_EQ(vertex.getNumBoneAssignments(), static_cast<int>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_DOUBLE_EQ(vertex.getBoneAssignment(i)->weight, c.expected[i]) << "weight " << i;
    }
}

// Adding 100 more assignments must not move the first one, so stored pointers stay valid while the
// list grows.
TEST(VertexTest, BoneAssignmentsKeepTheirAddressAsMoreAreAdded)
{
    Vertex vertex;
    vertex.addBoneAssignment(3, 0.5);
    BoneAssignment* first = vertex.getBoneAssignment(0);
    for (unsigned int id = 0; id < 100; ++id)
        vertex.addBoneAssignment(id, 0.1);
    EXPECT_EQ(vertex.getBoneAssignment(0), first);
    EXPECT_EQ(first->boneID, 3u);
    // There are 101 assignments, indexes 0..100, so 101 is the first index past the end and yields
    // null.
    EXPECT_EQ(vertex.getBoneAssignment(101), nullptr);
    EXPECT_EQ(vertex.getBoneAssignment(1000), nullptr);
}

// ---------------------------------------------------------------- Polygon

TEST(PolygonTest, FaceNormalFollowsTheWindingAndReachesEveryVertex)
{
    // The normal follows the right-hand rule for the listed order and is normalised, and
    // calculateNormal copies it to each vertex.
    const struct {
        std::string name;
        std::initializer_list<Point> points;
        Vector3 normal;
    } cases[] = {
        {"counter-clockwise square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}},
        {"clockwise square", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 0, -1}},
        {"triangle in x-z", {{0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {0, 1, 0}},
        {"scaled triangle is unit length", {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Polygon> polygon(polygonOf(c.points));
        polygon->calculateNormal();
        EXPECT_TRUE(vectorsNear(polygon->getFaceNormal(), c.normal, 1e-12));
        for (unsigned int i = 0; i < polygon->getVertexCount(); ++i)
            EXPECT_TRUE(vectorsNear(polygon->getVertex(i)->normal, c.normal, 1e-12)) << i;
    }
}

// With under three vertices there is no face to measure, so calculateNormal and calculateTangent
// must leave every normal and tangent as set, even the unnormalised (3, 0, 0).
TEST(PolygonTest, FewerThanThreeVerticesLeaveNormalsAndTangentsAlone)
{
    for (int count : {0, 1, 2}) {
        SCOPED_TRACE(count);
        Polygon polygon;
        for (int i = 0; i < count; ++i) {
            Vertex* v = polygon.addVertex(i, 2 * i, 0);
            v->setNormal(0, 0, 5);
            v->tangent.set(0, 7, 0);
        }
        polygon.setNormal(Vector3(3, 0, 0));
        polygon.calculateNormal();
        polygon.calculateTangent();
        EXPECT_TRUE(vectorsNear(polygon.getFaceNormal(), Vector3(3, 0, 0), 0));
        EXPECT_TRUE(vectorsNear(polygon.getFaceTangent(), Vector3(), 0));
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(vectorsNear(polygon.getVertex(i)->normal, Vector3(0, 0, 5), 0));
            EXPECT_TRUE(vectorsNear(polygon.getVertex(i)->tangent, Vector3(0, 7, 0), 0));
        }
    }
}

// The tangent is the direction in which u increases across the fixed triangle (0,0,0), (1,0,0),
// (1,1,0), whatever v does; calculateTangent must not touch the face normal.
TEST(PolygonTest, TangentPointsWhereUGrows)
{
    const struct {
        std::string name;
        Vector2 uv[3];
        Vector3 tangent;
    } cases[] = {
        {"u along +x", {{0, 0}, {1, 0}, {1, 1}}, {1, 0, 0}},
        {"u along +x, v flipped", {{0, 1}, {1, 1}, {1, 0}}, {1, 0, 0}},
        {"u along +y", {{0, 0}, {0, 1}, {1, 1}}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Polygon polygon;
        const Point corners[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
        for (int i = 0; i < 3; ++i)
            polygon.addVertex(corners[i].x, corners[i].y, corners[i].z, c.uv[i].x, c.uv[i].y);
        polygon.calculateTangent();
        EXPECT_TRUE(vectorsNear(polygon.getFaceTangent(), c.tangent, 1e-12));
        for (unsigned int i = 0; i < 3; ++i)
            EXPECT_TRUE(vectorsNear(polygon.getVertex(i)->tangent, c.tangent, 1e-12));
        EXPECT_TRUE(vectorsNear(polygon.getFaceNormal(), Vector3(), 0)) << "face normal untouched";
    }
}

// Bounds cover x and y only, so z is ignored; the triangle spans x -1..3 and y -4..5, giving
// corner (-1, -4) with size 4 by 9.
TEST(PolygonTest, Bounds2DSearchesFromAFarCorner)
{
    const struct {
        std::string name;
        std::initializer_list<Point> points;
        Number x, y, w, h;
    } cases[] = {
        {"empty", {}, 1e9, 1e9, 0, 0},
        {"triangle", {{-1, 2, 9}, {3, 5, 0}, {0, -4, 0}}, -1, -4, 4, 9},
        {"single point", {{2, 3, 0}}, 2, 3, 0, 0},
        {"beyond the search start", {{2e9, 3e9, 0}}, 1e9, 1e9, 1e9, 2e9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Polygon> polygon(polygonOf(c.points));
        const Rectangle bounds = polygon->getBounds2D();
        EXPECT_EQ(bounds.x, c.x);
        EXPECT_EQ(bounds.y, c.y);
        EXPECT_EQ(bounds.w, c.w);
        EXPECT_EQ(bounds.h, c.h);
    }
}

// v becomes 1 - v, so 0.25 turns into 0.75 and 1 into 0, while u is untouched.
TEST(PolygonTest, FlipUVYMirrorsV)
{
    Polygon polygon;
    polygon.addVertex(0, 0, 0, 0.3, 0.25);
    polygon.addVertex(1, 0, 0, 0.6, 1);
    polygon.flipUVY();
    EXPECT_EQ(polygon.getVertex(0)->texCoord.x, 0.3);
    EXPECT_EQ(polygon.getVertex(0)->texCoord.y, 0.75);
    EXPECT_EQ(polygon.getVertex(1)->texCoord.y, 0);
}

// Removal shifts later vertices down; negative, equal-to-count and huge indexes leave the list
// unchanged.
TEST(PolygonTest, RemoveVertexIgnoresIndexesOutsideTheList)
{
    const struct {
        std::string name;
        int index;
        std::vector<Number> remainingX;
    } cases[] = {
        {"first", 0, {1, 2}},    {"last", 2, {0, 1}},          {"negative", -1, {0, 1, 2}},
        {"count", 3, {0, 1, 2}}, {"huge", 1 << 30, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Polygon> polygon(polygonOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
        polygon->removeVertex(c.index);
        ASSERT_EQ(polygon->getVertexCount(), c.remainingX.size());
        for (size_t i = 0; i < c.remainingX.size(); ++i)
            EXPECT_EQ(polygon->getVertex(i)->x, c.remainingX[i]);
    }
}

TEST(PolygonTest, GetVertexOutsideTheListIsNull)
{
    std::unique_ptr<Polygon> polygon(polygonOf({{0, 0, 0}}));
    EXPECT_NE(polygon->getVertex(0), nullptr);
    EXPECT_EQ(polygon->getVertex(1), nullptr);
    // ~0u is the largest unsigned index and must be rejected like any other index past the end.
    EXPECT_EQ(polygon->getVertex(~0u), nullptr);
}

// Adding the same vertex pointer twice keeps one entry, and null adds nothing.
TEST(PolygonTest, AddingAnExistingVertexTakesItOnceAndIgnoresNull)
{
    Polygon polygon;
    auto* vertex = new Vertex(1, 2, 3);
    polygon.addVertex(vertex);
    polygon.addVertex(vertex);
    polygon.addVertex(nullptr);
    ASSERT_EQ(polygon.getVertexCount(), 1u);
    EXPECT_EQ(polygon.getVertex(0), vertex);
}

// ---------------------------------------------------------------- Mesh

TEST(MeshTest, AddPolygonMarksTheFiveVertexArraysDirty)
{
    Mesh mesh(MESH_TRIANGLES);
    mesh.addPolygon(polygonOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    // Slots 0..4 are the five vertex arrays; any slot beyond them must stay clean.
    EXPECT_EQ(dirtyFlags(mesh), flagsSet({0, 1, 2, 3, 4}));
    clearDirtyFlags(mesh);
    mesh.addPolygon(nullptr);
    EXPECT_EQ(mesh.getPolygonCount(), 1u);
    EXPECT_EQ(dirtyFlags(mesh), flagsSet({})) << "a null polygon changes nothing";
}

TEST(MeshTest, CountsAndIndexedAccess)
{
    Mesh mesh(MESH_QUADS);
    mesh.addPolygon(polygonOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    mesh.addPolygon(polygonOf({{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(mesh.getPolygonCount(), 2u);
    // The vertex count adds up every polygon's vertices: 4 + 2 = 6.
    EXPECT_EQ(mesh.getVertexCount(), 6);
    EXPECT_NE(mesh.getPolygon(1), nullptr);
    EXPECT_EQ(mesh.getPolygon(2), nullptr);
    EXPECT_EQ(mesh.getPolygon(~0u), nullptr);
}

// Each operation must mark only the array it changes; computing the bounding box and changing the
// mesh type mark nothing.
TEST(MeshTest, OperationsMarkTheArraysTheyChange)
{
    const struct {
        std::string name;
        std::function<void(Mesh&)> change;
        std::vector<bool> dirty;
    } cases[] = {
        {"useVertexNormals", [](Mesh& m) { m.useVertexNormals(false); }, flagsSet({NORMAL_ARRAY})},
        {"flat normals", [](Mesh& m) { m.calculateNormals(false, 90); }, flagsSet({NORMAL_ARRAY})},
        {"smooth normals", [](Mesh& m) { m.calculateNormals(true, 90); }, flagsSet({NORMAL_ARRAY})},
        {"tangents", [](Mesh& m) { m.calculateTangents(); }, flagsSet({TANGENT_ARRAY})},
        {"recenter", [](Mesh& m) { m.recenterMesh(); }, flagsSet({POSITION_ARRAY})},
        {"bounding box", [](Mesh& m) { m.calculateBBox(); }, flagsSet({})},
        {"set type", [](Mesh& m) { m.setMeshType(MESH_LINES); }, flagsSet({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(MESH_TRIANGLES);
        mesh.addPolygon(polygonOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
        clearDirtyFlags(mesh);
        c.change(mesh);
        EXPECT_EQ(dirtyFlags(mesh), c.dirty);
    }
}

TEST(MeshTest, UseVertexNormalsSetsTheFlagOfEveryPolygon)
{
    Mesh mesh(MESH_TRIANGLES);
    mesh.addPolygon(polygonOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    mesh.addPolygon(polygonOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    mesh.useVertexNormals(false);
    EXPECT_FALSE(mesh.getPolygon(0)->useVertexNormals);
    EXPECT_FALSE(mesh.getPolygon(1)->useVertexNormals);
}

// Two triangles folded along the edge (0,0,0)-(0,1,0): one faces +z, the
// other +x.
Mesh* foldedPair(Number zeroX)
{
    // The two triangles share the positions (0,0,0) and (0,1,0) but not the vertex objects, so
    // smoothing has to match by position.
    auto* mesh = new Mesh(MESH_TRIANGLES);
    mesh->addPolygon(polygonOf({{zeroX, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    mesh->addPolygon(polygonOf({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    return mesh;
}

TEST(MeshTest, SmoothNormalsAverageTheFacesMeetingAtAPosition)
{
    const Number half = 1 / std::sqrt(2.0);
    const struct {
        std::string name;
        Number zeroX;  // x of the first triangle's first corner
        bool smooth;
        Vector3 sharedNormal;
    } cases[] = {
        {"smooth", 0.0, true, {half, 0, half}},
        {"minus zero meets plus zero", -0.0, true, {half, 0, half}},
        {"flat keeps the face normal", 0.0, false, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Mesh> mesh(foldedPair(c.zeroX));
        mesh->calculateNormals(c.smooth, 90);
        const Polygon* first = mesh->getPolygon(0);
        EXPECT_TRUE(vectorsNear(first->getFaceNormal(), Vector3(0, 0, 1), 1e-12));
        EXPECT_TRUE(vectorsNear(first->getVertex(0)->normal, c.sharedNormal, 1e-7));
        EXPECT_TRUE(vectorsNear(first->getVertex(2)->normal, c.sharedNormal, 1e-7));
        EXPECT_TRUE(vectorsNear(first->getVertex(1)->normal, Vector3(0, 0, 1), 1e-12))
            << "a corner no other face touches keeps its face normal";
    }
}

TEST(MeshTest, SmoothNormalsMatchTheConnectedFacesOfEveryVertex)
{
    Mesh mesh(MESH_TRIANGLES);
    mesh.createSphere(1, 6, 8);
    // Its first corner sits at the sphere's bottom pole, so the pole's normals must take this flat
    // face into account.
    mesh.addPolygon(polygonOf({{0, -1, 0}, {2, -1, 0}, {0, -1, 2}}));  // touches the pole
    // Meets the other pole at its first and last corner: counted once.
    mesh.addPolygon(polygonOf({{0, 1, 0}, {0, 1, 2}, {2, 1, 2}, {0, 1, 0}}));
    // Tolerance 0: each vertex normal must equal, exactly, the normalised mean of the face normals
    // getConnectedFaces lists for its position.
    mesh.calculateNormals(true, 90);
    for (unsigned int p = 0; p < mesh.getPolygonCount(); ++p) {
        for (unsigned int i = 0; i < mesh.getPolygon(p)->getVertexCount(); ++i) {
            const Vertex* vertex = mesh.getPolygon(p)->getVertex(i);
            const std::vector<Polygon*> faces = mesh.getConnectedFaces(vertex);
            Vector3 sum;
            for (const Polygon* face : faces)
                sum = sum + face->getFaceNormal();
            Vector3 expected = sum * (1.0 / faces.size());
            expected.Normalize();
            ASSERT_TRUE(vectorsNear(vertex->normal, expected, 0))
                << "polygon " << p << " vertex " << i;
        }
    }
}

// Faces are matched by position, not by vertex object, as the probe is a separate Vertex at the
// origin; the polygon holding the origin twice appears once and the one without it not at all.
TEST(MeshTest, ConnectedFacesListEachPolygonOnceInMeshOrder)
{
    Mesh mesh(MESH_TRIANGLES);
    mesh.addPolygon(polygonOf({{5, 5, 5}, {1, 0, 0}, {0, 1, 0}}));
    mesh.addPolygon(polygonOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}));  // the origin twice
    mesh.addPolygon(polygonOf({{0, 1, 0}, {0, 0, 0}, {0, 0, 1}}));
    const Vertex origin(0, 0, 0);
    const std::vector<Polygon*> faces = mesh.getConnectedFaces(&origin);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0], mesh.getPolygon(1));
    EXPECT_EQ(faces[1], mesh.getPolygon(2));
}

// Each axis gives twice its largest absolute coordinate: x max(1, 3) = 3 gives 6, y 2 gives 4, z 5
// gives 10; an empty mesh gives zero.
TEST(MeshTest, BoundingBoxIsTwiceTheLargestAbsoluteCoordinate)
{
    Mesh mesh(MESH_LINES);
    EXPECT_TRUE(vectorsNear(mesh.calculateBBox(), Vector3(), 0)) << "empty";
    mesh.addPolygon(polygonOf({{-1, 0.5, -5}, {3, 2, -1}}));
    EXPECT_TRUE(vectorsNear(mesh.calculateBBox(), Vector3(6, 4, 10), 0));
}

// The distances are 3, 5 and 4, so the radius is 5; an empty mesh has radius 0.
TEST(MeshTest, RadiusIsTheFarthestVertexFromTheOrigin)
{
    Mesh mesh(MESH_POINTS);
    EXPECT_EQ(mesh.getRadius(), 0);
    mesh.addPolygon(polygonOf({{1, 2, 2}}));
    mesh.addPolygon(polygonOf({{3, -4, 0}}));
    mesh.addPolygon(polygonOf({{0, 0, -4}}));
    EXPECT_EQ(mesh.getRadius(), 5);
}

// The extent includes the origin, so x spans 0..10, y -4..0 and z 0..3, centred at (5, -2, 1.5);
// that offset is returned and subtracted from every position.
TEST(MeshTest, RecenterCountsTheOriginInTheExtent)
{
    Mesh mesh(MESH_LINES);
    mesh.addPolygon(polygonOf({{5, -4, 1}, {10, -2, 3}}));
    const Vector3 offset = mesh.recenterMesh();
    EXPECT_TRUE(vectorsNear(offset, Vector3(5, -2, 1.5), 0));
    const Polygon* line = mesh.getPolygon(0);
    EXPECT_TRUE(vectorsNear(*line->getVertex(0), Vector3(0, -2, -0.5), 0));
    EXPECT_TRUE(vectorsNear(*line->getVertex(1), Vector3(5, 0, 1.5), 0));
    // recenterMesh moves only the current positions, never restPosition.
    EXPECT_TRUE(vectorsNear(line->getVertex(0)->restPosition, Vector3(5, -4, 1), 0))
        << "rest positions stay";
}

TEST(MeshTest, RenderArrayDataFollowsPolygonAndVertexOrder)
{
    Mesh mesh(MESH_LINES);
    Polygon* first = polygonOf({{1, 2, 3}, {4, 5, 6}});
    first->getVertex(0)->setNormal(0, 1, 0);
    first->getVertex(1)->setNormal(0, 0, 1);
    first->getVertex(1)->vertexColor = Color(0.5, 0.25, 0.0, 1.0);
    first->getVertex(0)->setTexCoord(0.5, 0.75);
    first->getVertex(1)->tangent.set(1, 0, 0);
    Polygon* second = polygonOf({{7, 8, 9}});
    second->getVertex(0)->setNormal(1, 0, 0);
    second->setNormal(Vector3(0, -1, 0));
    second->useVertexNormals = false;
    mesh.addPolygon(first);
    mesh.addPolygon(second);

    const struct {
        std::string name;
        int type;
        std::vector<float> floats;
    } cases[] = {
        {"positions", POSITION_ARRAY, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"colours", COLOR_ARRAY, {1, 1, 1, 1, 0.5, 0.25, 0, 1, 1, 1, 1, 1}},
        {"normals, face normal where asked", NORMAL_ARRAY, {0, 1, 0, 0, 0, 1, 0, -1, 0}},
        {"texture coordinates", TEXCOORD_ARRAY, {0.5, 0.75, 0, 0, 0, 0}},
        {"tangents", TANGENT_ARRAY, {0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"a type without data", 5, {}},
        {"a negative type", -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mesh.getRenderArrayData(c.type), c.floats);
    }
}

TEST(MeshTest, ClearMeshDropsGeometryBufferAndArraysButKeepsSettings)
{
    Mesh mesh(MESH_LINES);
    mesh.useVertexColors = true;
    mesh.addPolygon(polygonOf({{0, 0, 0}, {1, 0, 0}}));
    mesh.setVertexBuffer(new VertexBuffer());
    mesh.renderArrays[POSITION_ARRAY] = std::make_unique<RenderDataArray>(POSITION_ARRAY);
    // Slot 15 checks that clearMesh empties every slot, not just the five vertex arrays.
    mesh.renderArrays[15] = std::make_unique<RenderDataArray>(15);
    clearDirtyFlags(mesh);
    mesh.arrayDirty[COLOR_ARRAY] = true;

    mesh.clearMesh();

    EXPECT_EQ(mesh.getPolygonCount(), 0u);
    EXPECT_EQ(mesh.getVertexBuffer(), nullptr);
    EXPECT_FALSE(mesh.hasVertexBuffer());
    for (const auto& array : mesh.renderArrays)
        EXPECT_EQ(array, nullptr);
    // Dirty flags stay as they were: clearMesh neither sets nor clears any.
    EXPECT_EQ(dirtyFlags(mesh), flagsSet({COLOR_ARRAY}));
    EXPECT_EQ(mesh.getMeshType(), MESH_LINES);
    EXPECT_TRUE(mesh.useVertexColors);
    EXPECT_TRUE(mesh.getRenderArrayData(POSITION_ARRAY).empty());
}

// The mesh owns its buffer: setting the same pointer again keeps it, replacing or passing null
// deletes the old one, and destroying the mesh deletes the last one.
TEST(MeshTest, SetVertexBufferOwnsReplacesAndDetaches)
{
    int firstDeletions = 0;
    int secondDeletions = 0;
    int lastDeletions = 0;
    {
        Mesh mesh(MESH_TRIANGLES);
        EXPECT_FALSE(mesh.hasVertexBuffer());
        auto* first = new CountedVertexBuffer(&firstDeletions);
        mesh.setVertexBuffer(first);
        mesh.setVertexBuffer(first);
        EXPECT_EQ(firstDeletions, 0) << "the same buffer again stays";
        EXPECT_TRUE(mesh.hasVertexBuffer());
        EXPECT_EQ(mesh.getVertexBuffer(), first);

        auto* second = new CountedVertexBuffer(&secondDeletions);
        mesh.setVertexBuffer(second);
        EXPECT_EQ(firstDeletions, 1) << "a replaced buffer is freed";
        EXPECT_EQ(mesh.getVertexBuffer(), second);

        mesh.setVertexBuffer(nullptr);
        EXPECT_EQ(secondDeletions, 1) << "a detached buffer is freed";
        EXPECT_FALSE(mesh.hasVertexBuffer()) << "a null buffer is no buffer to draw";
        EXPECT_EQ(mesh.getVertexBuffer(), nullptr);

        mesh.setVertexBuffer(new CountedVertexBuffer(&lastDeletions));
    }
    EXPECT_EQ(lastDeletions, 1) << "the mesh frees the buffer it holds";
    EXPECT_EQ(firstDeletions, 1);
    EXPECT_EQ(secondDeletions, 1);
}

// ---------------------------------------------------------------- RenderDataArray

TEST(RenderDataArrayTest, ElementSizeAndCountFollowTheType)
{
    // Positions hold three floats, colours four, normals and tangents three, texture coordinates
    // two, and an unused slot zero; only position arrays derive a vertex count, six floats giving
    // 2.
    const struct {
        std::string name;
        int type;
        int size;
        int countForSixFloats;
    } cases[] = {
        {"positions", POSITION_ARRAY, 3, 2}, {"colours", COLOR_ARRAY, 4, 0},
        {"normals", NORMAL_ARRAY, 3, 0},     {"texture coordinates", TEXCOORD_ARRAY, 2, 0},
        {"tangents", TANGENT_ARRAY, 3, 0},   {"unused slot", 9, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderDataArray array(c.type);
        EXPECT_EQ(array.arrayType, c.type);
        EXPECT_EQ(array.size, c.size);
        EXPECT_NE(array.arrayPtr, nullptr) << "a placeholder block until filled";
        EXPECT_EQ(array.count, 0);
        ASSERT_TRUE(array.setData({1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(array.count, c.countForSixFloats);
        // setData copies the floats into arrayPtr, so the sixth one reads back as 6.
        EXPECT_EQ(array.arrayPtr[5], 6.0f);
    }
}

// Clearing with empty data keeps arrayPtr non-null and resets the count to zero.
TEST(RenderDataArrayTest, EmptyDataKeepsAPlaceholderAndNoVertices)
{
    RenderDataArray array(POSITION_ARRAY);
    ASSERT_TRUE(array.setData({1, 2, 3}));
    ASSERT_TRUE(array.setData({}));
    EXPECT_NE(array.arrayPtr, nullptr);
    EXPECT_EQ(array.count, 0);
}

}  // namespace
