/*
 * Checks the shapes Mesh builds (plane, vertical plane, box, sphere, cylinder, cone and torus) for
 * their polygon and vertex counts, mesh type, extents, normal directions, seams, rest positions
 * and texture coordinates. Most tests are tables of cases, each with a Build callback that fills a
 * fresh Mesh, run under SCOPED_TRACE so a failure names its case. forEachVertex walks every
 * polygon's vertices in mesh order and feeds both Extent and the per-vertex checks, while centroid
 * gives a polygon's mean position for the direction tests. Zero, negative or single-ring counts
 * are expected to build no polygons, yet still switch the type to triangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ZarnMathTesting.h"
#include "ZarnMesh.h"

using namespace Zarnock;

namespace {

using Build = std::function<void(Mesh&)>;

// Visits vertices polygon by polygon, so a position shared by several polygons is seen once per
// polygon that holds it.
void forEachVertex(const Mesh& mesh,
                   const std::function<void(const Polygon&, const Vertex&)>& visit)
{
    for (unsigned int p = 0; p < mesh.getPolygonCount(); ++p) {
        const Polygon& polygon = *mesh.getPolygon(p);
        for (unsigned int i = 0; i < polygon.getVertexCount(); ++i)
            visit(polygon, *polygon.getVertex(i));
    }
}

// Axis-aligned box grown one point at a time; with no points low stays at the largest Number and
// high at its negation.
struct Extent {
    void grow(const Vector3& v)
    {
        low.set(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
        high.set(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    }

    // Starting at the extremes lets the first grow call replace both corners outright.
    Vector3 low{std::numeric_limits<Number>::max(), std::numeric_limits<Number>::max(),
                std::numeric_limits<Number>::max()};
    Vector3 high{-std::numeric_limits<Number>::max(), -std::numeric_limits<Number>::max(),
                 -std::numeric_limits<Number>::max()};
};

Extent extentOf(const Mesh& mesh)
{
    Extent e;
    forEachVertex(mesh, [&e](const Polygon&, const Vertex& v) { e.grow(v); });
    return e;
}

// Mean of the polygon's vertex positions; callers pass polygons with at least one vertex, since
// the count is the divisor.
Vector3 centroid(const Polygon& polygon)
{
    Vector3 sum;
    for (unsigned int i = 0; i < polygon.getVertexCount(); ++i)
        sum = sum + *polygon.getVertex(i);
    return sum * (1.0 / polygon.getVertexCount());
}

// Vertex counts are totals over polygons, so triangle meshes show three per polygon, e.g. 36
// triangles give 108; every build must also leave all render arrays dirty.
TEST(MeshPrimitivesTest, ShapesHaveTheirPolygonCountsAndMeshType)
{
    const struct {
        std::string name;
        int typeBefore;
        Build build;
        int typeAfter;
        unsigned int polygons;
        int vertices;
    } cases[] = {
        {"plane", MESH_QUADS, [](Mesh& m) { m.createPlane(2, 4); }, MESH_QUADS, 1, 4},
        {"plane keeps a triangles type", MESH_TRIANGLES, [](Mesh& m) { m.createPlane(2, 4); },
         MESH_TRIANGLES, 1, 4},
        {"vertical plane", MESH_QUADS, [](Mesh& m) { m.createVPlane(2, 4); }, MESH_QUADS, 1, 4},
        {"box", MESH_QUADS, [](Mesh& m) { m.createBox(2, 2, 2); }, MESH_QUADS, 6, 24},
        {"sphere", MESH_QUADS, [](Mesh& m) { m.createSphere(1, 4, 6); }, MESH_TRIANGLES, 36, 108},
        {"sphere of two rings", MESH_QUADS, [](Mesh& m) { m.createSphere(1, 2, 3); },
         MESH_TRIANGLES, 6, 18},
        {"cylinder", MESH_QUADS, [](Mesh& m) { m.createCylinder(3, 1, 8); }, MESH_TRIANGLES, 32,
         96},
        {"cone", MESH_QUADS, [](Mesh& m) { m.createCone(3, 1, 8); }, MESH_TRIANGLES, 16, 48},
        {"cone of zero radius", MESH_QUADS, [](Mesh& m) { m.createCone(3, 0, 8); }, MESH_TRIANGLES,
         16, 48},
        {"torus", MESH_QUADS, [](Mesh& m) { m.createTorus(2, 0.5, 8, 6); }, MESH_TRIANGLES, 96,
         288},
        {"sphere of one ring", MESH_QUADS, [](Mesh& m) { m.createSphere(1, 1, 6); }, MESH_TRIANGLES,
         0, 0},
        {"sphere of no segments", MESH_QUADS, [](Mesh& m) { m.createSphere(1, 4, 0); },
         MESH_TRIANGLES, 0, 0},
        {"sphere of negative rings", MESH_QUADS, [](Mesh& m) { m.createSphere(1, -4, 6); },
         MESH_TRIANGLES, 0, 0},
        {"cylinder of no segments", MESH_QUADS, [](Mesh& m) { m.createCylinder(3, 1, 0); },
         MESH_TRIANGLES, 0, 0},
        {"cone of negative segments", MESH_QUADS, [](Mesh& m) { m.createCone(3, 1, -2); },
         MESH_TRIANGLES, 0, 0},
        {"torus of no segments", MESH_QUADS, [](Mesh& m) { m.createTorus(2, 0.5, 0, 6); },
         MESH_TRIANGLES, 0, 0},
        {"torus of negative tube segments", MESH_QUADS,
         [](Mesh& m) { m.createTorus(2, 0.5, 8, -1); }, MESH_TRIANGLES, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(c.typeBefore);
        c.build(mesh);
        EXPECT_EQ(mesh.getMeshType(), c.typeAfter);
        EXPECT_EQ(mesh.getPolygonCount(), c.polygons);
        EXPECT_EQ(mesh.getVertexCount(), c.vertices);
        // RENDER_ARRAY_TYPE_COUNT bounds the checked types, which may be fewer than the slots in
        // arrayDirty.
        for (int type = 0; type < RENDER_ARRAY_TYPE_COUNT; ++type)
            EXPECT_TRUE(mesh.arrayDirty[type]) << "array " << type;
    }
}

// Each shape is expected centred on the origin: half its size on each side, e.g. a box 2 by 4 by 6
// spans -1..1, -2..2, -3..3.
TEST(MeshPrimitivesTest, ShapesAreShiftedToTheirExtents)
{
    const struct {
        std::string name;
        Build build;
        Vector3 low, high;
    } cases[] = {
        {"plane", [](Mesh& m) { m.createPlane(2, 4); }, {-1, 0, -2}, {1, 0, 2}},
        {"vertical plane", [](Mesh& m) { m.createVPlane(2, 4); }, {-1, -2, 0}, {1, 2, 0}},
        {"box", [](Mesh& m) { m.createBox(2, 4, 6); }, {-1, -2, -3}, {1, 2, 3}},
        {"sphere", [](Mesh& m) { m.createSphere(2, 4, 4); }, {-2, -2, -2}, {2, 2, 2}},
        {"cylinder", [](Mesh& m) { m.createCylinder(4, 1, 4); }, {-1, -2, -1}, {1, 2, 1}},
        {"cone", [](Mesh& m) { m.createCone(4, 1, 4); }, {-1, -2, -1}, {1, 2, 1}},
        {"torus",
         [](Mesh& m) { m.createTorus(2, 0.5, 4, 4); },
         {-2.5, -0.5, -2.5},
         {2.5, 0.5, 2.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(MESH_QUADS);
        c.build(mesh);
        const Extent e = extentOf(mesh);
        EXPECT_TRUE(vectorsNear(e.low, c.low, 1e-6));
        EXPECT_TRUE(vectorsNear(e.high, c.high, 1e-6));
    }
}

// The horizontal plane faces +y and the vertical one -z, and both the face and every vertex normal
// must match; unit tangents show tangents were computed as well.
TEST(MeshPrimitivesTest, PlanesFaceTheirNormal)
{
    const struct {
        std::string name;
        Build build;
        Vector3 normal;
    } cases[] = {
        {"plane", [](Mesh& m) { m.createPlane(2, 4); }, {0, 1, 0}},
        {"vertical plane", [](Mesh& m) { m.createVPlane(2, 4); }, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(MESH_QUADS);
        c.build(mesh);
        EXPECT_TRUE(vectorsNear(mesh.getPolygon(0)->getFaceNormal(), c.normal, 1e-12));
        forEachVertex(mesh, [&c](const Polygon&, const Vertex& v) {
            EXPECT_TRUE(vectorsNear(v.normal, c.normal, 1e-12));
            EXPECT_NEAR(v.tangent.length(), 1, 1e-6) << "tangents computed";
        });
    }
}

// Closed convex shapes: every face normal points away from the centre.
TEST(MeshPrimitivesTest, ClosedShapesFaceOutwards)
{
    const struct {
        std::string name;
        Build build;
    } cases[] = {
        {"box", [](Mesh& m) { m.createBox(1, 2, 3); }},
        {"sphere", [](Mesh& m) { m.createSphere(1, 5, 7); }},
        {"cylinder", [](Mesh& m) { m.createCylinder(2, 1, 9); }},
        {"cone", [](Mesh& m) { m.createCone(2, 1, 9); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(MESH_QUADS);
        c.build(mesh);
        for (unsigned int p = 0; p < mesh.getPolygonCount(); ++p) {
            const Polygon& polygon = *mesh.getPolygon(p);
            // A positive dot product between the face normal and the centroid means the face
            // points away from the origin, which holds for these convex shapes centred there.
            EXPECT_GT(polygon.getFaceNormal().dot(centroid(polygon)), 0) << "polygon " << p;
        }
    }
}

// For the torus the reference point is the tube centre under each face: the centroid projected
// onto the y = 0 plane, normalised and scaled to the ring radius 2.
TEST(MeshPrimitivesTest, TorusFacesPointAwayFromTheTubeCentre)
{
    Mesh mesh(MESH_TRIANGLES);
    mesh.createTorus(2, 0.5, 8, 6);
    for (unsigned int p = 0; p < mesh.getPolygonCount(); ++p) {
        const Polygon& polygon = *mesh.getPolygon(p);
        const Vector3 middle = centroid(polygon);
        Vector3 ringPoint(middle.x, 0, middle.z);
        ringPoint.Normalize();
        // The vector from the tube centre to the face should agree in direction with the face
        // normal.
        const Vector3 fromTube = middle - ringPoint * 2;
        EXPECT_GT(polygon.getFaceNormal().dot(fromTube), 0) << "polygon " << p;
    }
}

// Each box corner lies at plus or minus 1 on every axis, and its normal averages the three faces
// meeting there, giving 1/sqrt(3) per axis with the corner's signs.
TEST(MeshPrimitivesTest, BoxCornersAverageTheirThreeFaces)
{
    Mesh mesh(MESH_QUADS);
    mesh.createBox(2, 2, 2);
    const Number third = 1 / std::sqrt(3.0);
    forEachVertex(mesh, [third](const Polygon&, const Vertex& v) {
        const Vector3 expected(std::copysign(third, v.x), std::copysign(third, v.y),
                               std::copysign(third, v.z));
        EXPECT_TRUE(vectorsNear(v.normal, expected, 1e-7)) << describe(v);
        EXPECT_EQ(std::fabs(v.x), 1);
        EXPECT_EQ(std::fabs(v.y), 1);
        EXPECT_EQ(std::fabs(v.z), 1);
    });
}

// The sphere and torus grids wrap around by index, so their seams share
// positions (and so normals); the cylinder and cone circles end a hair short
// of their start, so their seams keep two positions.
TEST(MeshPrimitivesTest, SeamsSharePositionsOnlyWhereTheGridWraps)
{
    const struct {
        std::string name;
        Build build;
        size_t distinctPositions;
    } cases[] = {
        {"sphere: 2 poles and 3 rings of 6", [](Mesh& m) { m.createSphere(1, 4, 6); }, 20},
        {"torus: 8 x 6", [](Mesh& m) { m.createTorus(2, 0.5, 8, 6); }, 48},
        {"cylinder: 2 rims of 9 and 2 centres", [](Mesh& m) { m.createCylinder(2, 1, 8); }, 20},
        {"cone: a rim of 9, apex and centre", [](Mesh& m) { m.createCone(2, 1, 8); }, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(MESH_TRIANGLES);
        c.build(mesh);
        // Positions compare exactly, so two points a hair apart count as two.
        std::set<std::tuple<Number, Number, Number>> positions;
        forEachVertex(mesh, [&positions](const Polygon&, const Vertex& v) {
            positions.emplace(v.x + 0.0, v.y + 0.0, v.z + 0.0);
        });
        EXPECT_EQ(positions.size(), c.distinctPositions);
    }
}

TEST(MeshPrimitivesTest, CylinderAndConeSeamsAreSmoothedApart)
{
    const struct {
        std::string name;
        Build build;
    } cases[] = {
        {"cylinder", [](Mesh& m) { m.createCylinder(2, 1, 8); }},
        {"cone", [](Mesh& m) { m.createCone(2, 1, 8); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(MESH_TRIANGLES);
        c.build(mesh);
        // the bottom rim point at angle 0, (0, -1, 1), and its near twin at 2 pi
        std::vector<const Vertex*> seam;
        forEachVertex(mesh, [&seam](const Polygon&, const Vertex& v) {
            // The x tolerance is looser than the z one so the twin at 2 pi, whose x is only nearly
            // zero, is caught too.
            if (std::fabs(v.x) < 1e-5 && std::fabs(v.z - 1) < 1e-6 && v.y < 0)
                seam.push_back(&v);
        });
        // Both the point at angle 0 and its twin must be found before their normals can be
        // compared.
        ASSERT_GE(seam.size(), 2u);
        const auto differs = [&seam](const Vertex* v) {
            return !vectorsNear(v->normal, seam[0]->normal, 1e-9);
        };
        // Passes when at least one seam vertex has a normal unlike the first, i.e. smoothing did
        // not merge the two sides of the seam.
        EXPECT_TRUE(std::any_of(seam.begin(), seam.end(), differs));
    }
}

// The first plane alone spans x -1..1 and z -2..2; each later build is expected to move it and
// recompute its normal along with the new shape.
TEST(MeshPrimitivesTest, EarlierPolygonsAreShiftedAndResmoothedToo)
{
    const struct {
        std::string name;
        Build second;
        unsigned int polygons;
        Vector3 firstLow, firstHigh;
    } cases[] = {
        {"a second plane", [](Mesh& m) { m.createPlane(2, 4); }, 2, {-2, 0, -4}, {0, 0, 0}},
        {"a cylinder of no segments",
         [](Mesh& m) { m.createCylinder(2, 1, 0); },
         1,
         {-1, -1, -2},
         {1, -1, 2}},
        {"a sphere of one ring",
         [](Mesh& m) { m.createSphere(1, 1, 4); },
         1,
         {-1, 0, -2},
         {1, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(MESH_QUADS);
        mesh.createPlane(2, 4);
        c.second(mesh);
        ASSERT_EQ(mesh.getPolygonCount(), c.polygons);
        Extent e;
        const Polygon& plane = *mesh.getPolygon(0);
        for (unsigned int i = 0; i < plane.getVertexCount(); ++i) {
            const Vertex& v = *plane.getVertex(i);
            e.grow(v);
            EXPECT_TRUE(vectorsNear(v.normal, Vector3(0, 1, 0), 1e-12));
        }
        // Tolerance 0: the shifted corners must be exact.
        EXPECT_TRUE(vectorsNear(e.low, c.firstLow, 0));
        EXPECT_TRUE(vectorsNear(e.high, c.firstHigh, 0));
    }
}

TEST(MeshPrimitivesTest, RestPositionsKeepTheUnshiftedShape)
{
    Mesh mesh(MESH_QUADS);
    mesh.createBox(2, 4, 6);
    forEachVertex(mesh, [](const Polygon&, const Vertex& v) {
        // A box 2 by 4 by 6 is shifted by (-1, -2, -3), so its rest position, the unshifted
        // corner, is the current position plus (1, 2, 3); restNormal stays zero.
        EXPECT_TRUE(vectorsNear(v.restPosition, v + Vector3(1, 2, 3), 0));
        EXPECT_TRUE(vectorsNear(v.restNormal, Vector3(), 0));
    });
}

TEST(MeshPrimitivesTest, TextureCoordinatesStayFiniteAndInRange)
{
    const struct {
        std::string name;
        Build build;
    } cases[] = {
        {"box", [](Mesh& m) { m.createBox(1, 1, 1); }},
        {"sphere", [](Mesh& m) { m.createSphere(1, 5, 7); }},
        {"cylinder", [](Mesh& m) { m.createCylinder(2, 1, 7); }},
        {"cylinder of zero radius", [](Mesh& m) { m.createCylinder(2, 0, 7); }},
        {"cone", [](Mesh& m) { m.createCone(2, 1, 7); }},
        {"torus", [](Mesh& m) { m.createTorus(2, 0.5, 5, 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(MESH_QUADS);
        c.build(mesh);
        // The 1e-12 slack admits rounding just outside 0..1 but still catches NaN, which fails
        // every comparison.
        forEachVertex(mesh, [](const Polygon&, const Vertex& v) {
            EXPECT_GE(v.texCoord.x, -1e-12);
            EXPECT_LE(v.texCoord.x, 1 + 1e-12);
            EXPECT_GE(v.texCoord.y, -1e-12);
            EXPECT_LE(v.texCoord.y, 1 + 1e-12);
        });
    }
}

// u and v climb from the bottom pole and the seam: the angles and texture
// coordinates are real fractions, not integer divisions.
TEST(MeshPrimitivesTest, SphereRingsAndColumnsAreEvenlySpaced)
{
    Mesh mesh(MESH_TRIANGLES);
    mesh.createSphere(1, 4, 8);
    std::vector<Number> heights;
    forEachVertex(mesh, [&heights](const Polygon&, const Vertex& v) {
        EXPECT_NEAR(v.length(), 1, 1e-6);
        heights.push_back(v.y);
    });
    const Number ringHeights[] = {-1, -std::cos(3.14159265 / 4), 0, std::cos(3.14159265 / 4), 1};
    for (Number h : ringHeights) {
        const bool found = std::any_of(heights.begin(), heights.end(),
                                       [h](Number y) { return std::fabs(y - h) < 1e-8; });
        EXPECT_TRUE(found) << "ring at y " << h;
    }
    const Polygon& first = *mesh.getPolygon(0);  // Q0, P0, P1 of the first polar cell
    // Seven of eight columns gives 7/8 in u and the first of four rings gives 0.25 in v; integer
    // division would yield 0 for both.
    EXPECT_DOUBLE_EQ(first.getVertex(1)->texCoord.x, 7.0 / 8);
    EXPECT_DOUBLE_EQ(first.getVertex(2)->texCoord.x, 1);
    EXPECT_DOUBLE_EQ(first.getVertex(2)->texCoord.y, 0.25);
}

}  // namespace
