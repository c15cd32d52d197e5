// Generated shapes. Each builds its polygons counter-clockwise seen from
// outside, so face normals point outwards, then shifts every vertex of the
// mesh (old ones too), smooths normals over equal positions and computes
// tangents. Rest positions keep the unshifted local coordinates.
#include "ZarnMesh.h"

#include <cmath>
#include <cstddef>

namespace Zarnock {

namespace {

// The constants the shapes were tuned with; 2 x PI is not TWO_PI to the last
// bit, so cylinder and cone seams do not meet exactly and stay unsmoothed.
constexpr Number PI = 3.14159265;
constexpr Number TWO_PI = 6.2831853;

struct Corner {
    Vector3 position;
    Number u = 0;
    Number v = 0;
};

Polygon* newFace(std::initializer_list<Corner> corners)
{
    auto* polygon = new Polygon();
    for (const Corner& c : corners)
        polygon->addVertex(c.position.x, c.position.y, c.position.z, c.u, c.v);
    return polygon;
}

Corner corner(Number x, Number y, Number z, Number u, Number v)
{
    return {Vector3(x, y, z), u, v};
}

// Texture coordinate of the cylinder caps: the circle mapped onto 0..1; a
// zero radius maps every point to the centre instead of dividing by zero.
Number capCoordinate(Number value, Number radius)
{
    return radius == 0 ? 0.5 : value / radius * 0.5 + 0.5;
}

}  // namespace

void Mesh::finishGeneratedShape(const Vector3& shift)
{
    for (auto& polygon : polygons) {
        for (unsigned int i = 0; i < polygon->getVertexCount(); ++i) {
            Vertex* v = polygon->getVertex(i);
            v->set(v->x + shift.x, v->y + shift.y, v->z + shift.z);
        }
    }
    calculateNormals(true, 90);
    calculateTangents();
    markArraysDirty();
}

// The cylinder and the cone append their polygons one by one; asking for the
// whole list first makes a count no memory can hold fail here, at once and
// with nothing appended, as the sphere and torus grids do, instead of after
// gigabytes of polygons.
void Mesh::reservePolygons(std::size_t added)
{
    polygons.reserve(polygons.size() + added);
}

void Mesh::createPlane(Number w, Number d)
{
    addPolygon(newFace({corner(0, 0, d, 0, 0), corner(w, 0, d, 1, 0), corner(w, 0, 0, 1, 1),
                        corner(0, 0, 0, 0, 1)}));
    finishGeneratedShape(Vector3(-w / 2, 0, -d / 2));
}

void Mesh::createVPlane(Number w, Number h)
{
    addPolygon(newFace({corner(0, h, 0, 0, 0), corner(w, h, 0, 1, 0), corner(w, 0, 0, 1, 1),
                        corner(0, 0, 0, 0, 1)}));
    finishGeneratedShape(Vector3(-w / 2, -h / 2, 0));
}

void Mesh::createBox(Number w, Number h, Number d)
{
    // -y, +y, -z, +z, -x, +x
    addPolygon(newFace({corner(w, 0, d, 1, 1), corner(0, 0, d, 1, 0), corner(0, 0, 0, 0, 0),
                        corner(w, 0, 0, 0, 1)}));
    addPolygon(newFace({corner(w, h, d, 1, 1), corner(w, h, 0, 1, 0), corner(0, h, 0, 0, 0),
                        corner(0, h, d, 0, 1)}));
    addPolygon(newFace({corner(0, h, 0, 0, 1), corner(w, h, 0, 1, 1), corner(w, 0, 0, 1, 0),
                        corner(0, 0, 0, 0, 0)}));
    addPolygon(newFace({corner(0, 0, d, 0, 0), corner(w, 0, d, 1, 0), corner(w, h, d, 1, 1),
                        corner(0, h, d, 0, 1)}));
    addPolygon(newFace({corner(0, 0, d, 0, 1), corner(0, h, d, 1, 1), corner(0, h, 0, 1, 0),
                        corner(0, 0, 0, 0, 0)}));
    addPolygon(newFace({corner(w, 0, d, 0, 1), corner(w, 0, 0, 1, 1), corner(w, h, 0, 1, 0),
                        corner(w, h, d, 0, 0)}));
    finishGeneratedShape(Vector3(-w / 2, -h / 2, -d / 2));
}

// A latitude-longitude grid of rings + 1 rows from the bottom pole to the top
// one; the pole rows are copies of the pole, so the bands next to the poles
// get one triangle a cell and the columns wrap around at the seam.
void Mesh::createSphere(Number radius, int rings, int segments)
{
    meshType = MESH_TRIANGLES;
    if (rings >= 2 && segments >= 1) {
        // Counted as a size: rings may be the largest int.
        const std::size_t rows = static_cast<std::size_t>(rings) + 1;
        std::vector<std::vector<Vector3>> grid(rows, std::vector<Vector3>(segments));
        for (int l = 0; l < segments; ++l) {
            grid[0][l] = Vector3(0, -radius, 0);
            grid[rings][l] = Vector3(0, radius, 0);
        }
        for (int k = 1; k < rings; ++k) {
            const Number theta = PI * k / rings;
            const Number y = -radius * std::cos(theta);
            const Number ringRadius = radius * std::sin(theta);
            for (int l = 0; l < segments; ++l) {
                const Number phi = Number(l + l) / segments * PI;
                grid[k][l] = Vector3(ringRadius * std::cos(phi), y, ringRadius * std::sin(phi));
            }
        }
        for (int k = 1; k <= rings; ++k) {
            for (int l = 0; l < segments; ++l) {
                const int previous = (l + segments - 1) % segments;
                const Number q = l == 0 ? segments : l;
                const Number uHi = q / segments;
                const Number uLo = (q - 1) / segments;
                const Number vHi = Number(k) / rings;
                const Number vLo = Number(k - 1) / rings;
                const Corner p1{grid[k][l], uHi, vHi};
                const Corner p0{grid[k][previous], uLo, vHi};
                const Corner q0{grid[k - 1][previous], uLo, vLo};
                const Corner q1{grid[k - 1][l], uHi, vLo};
                if (k < rings)
                    addPolygon(newFace({q0, p0, p1}));
                if (k != 1)
                    addPolygon(newFace({q1, q0, p1}));
            }
        }
    }
    finishGeneratedShape(Vector3());
}

void Mesh::createCylinder(Number h, Number r, int segments)
{
    meshType = MESH_TRIANGLES;
    if (segments >= 1) {
        reservePolygons(4 * static_cast<std::size_t>(segments));
        const Number step = TWO_PI / segments;
        auto pointAt = [&](int i) {
            const Number angle = i * step;
            return corner(r * std::sin(angle), 0, r * std::cos(angle), Number(i) / segments, 0);
        };
        Corner previous = pointAt(0);
        for (int i = 1; i <= segments; ++i) {
            const Corner current = pointAt(i);
            const Vector3& p = previous.position;
            const Vector3& c = current.position;
            const Number pu = previous.u;
            const Number qu = current.u;
            const Number pcu = capCoordinate(p.z, r), pcv = capCoordinate(p.x, r);
            const Number qcu = capCoordinate(c.z, r), qcv = capCoordinate(c.x, r);
            addPolygon(newFace({corner(p.x, 0, p.z, pu, 0), corner(c.x, 0, c.z, qu, 0),
                                corner(c.x, h, c.z, qu, 1)}));
            addPolygon(newFace({corner(c.x, h, c.z, qu, 1), corner(p.x, h, p.z, pu, 1),
                                corner(p.x, 0, p.z, pu, 0)}));
            addPolygon(newFace({corner(p.x, h, p.z, pcu, pcv), corner(c.x, h, c.z, qcu, qcv),
                                corner(0, h, 0, 0.5, 0.5)}));
            addPolygon(newFace({corner(p.x, 0, p.z, pcu, pcv), corner(0, 0, 0, 0.5, 0.5),
                                corner(c.x, 0, c.z, qcu, qcv)}));
            previous = current;
        }
    }
    finishGeneratedShape(Vector3(0, -h / 2, 0));
}

// The cone's circle is computed in single precision, unlike the cylinder's.
void Mesh::createCone(Number h, Number r, int segments)
{
    meshType = MESH_TRIANGLES;
    if (segments >= 1) {
        reservePolygons(2 * static_cast<std::size_t>(segments));
        const Number step = TWO_PI / segments;
        auto pointAt = [&](int i) {
            const float angle = static_cast<float>(i * step);
            return Vector3(r * std::sin(angle), 0, r * std::cos(angle));
        };
        Vector3 p = pointAt(0);
        for (int i = 1; i <= segments; ++i) {
            const Vector3 c = pointAt(i);
            addPolygon(newFace(
                {corner(p.x, 0, p.z, 0, 0), corner(c.x, 0, c.z, 1, 0), corner(0, h, 0, 1, 1)}));
            addPolygon(newFace(
                {corner(c.x, 0, c.z, 1, 1), corner(p.x, 0, p.z, 1, 1), corner(0, 0, 0, 0, 0)}));
            p = c;
        }
    }
    finishGeneratedShape(Vector3(0, -h / 2, 0));
}

// Both directions wrap around, so the seams share positions and smooth.
void Mesh::createTorus(Number radius, Number tubeRadius, int segments, int tubeSegments)
{
    meshType = MESH_TRIANGLES;
    if (segments >= 1 && tubeSegments >= 1) {
        const int n = segments;
        const int m = tubeSegments;
        std::vector<std::vector<Vector3>> grid(n, std::vector<Vector3>(m));
        for (int i = 0; i < n; ++i) {
            const Number theta = (Number(i) / n + Number(i) / n) * PI;
            for (int j = 0; j < m; ++j) {
                const Number phi = (Number(j) / m + Number(j) / m) * PI;
                const Number d = radius + tubeRadius * std::cos(phi);
                grid[i][j] =
                    Vector3(d * std::cos(theta), tubeRadius * std::sin(phi), d * std::sin(theta));
            }
        }
        for (int i = 1; i <= n; ++i) {
            for (int j = 0; j < m; ++j) {
                const Number uLo = Number(i - 1) / n, uHi = Number(i) / n;
                const Number vLo = Number(j) / m, vHi = Number(j + 1) / m;
                const Corner p1{grid[i - 1][j], uLo, vLo};
                const Corner p2{grid[i % n][j], uHi, vLo};
                const Corner p3{grid[i - 1][(j + 1) % m], uLo, vHi};
                const Corner p4{grid[i % n][(j + 1) % m], uHi, vHi};
                addPolygon(newFace({p3, p2, p1}));
                addPolygon(newFace({p2, p3, p4}));
            }
        }
    }
    finishGeneratedShape(Vector3());
}

}  // namespace Zarnock
