/*
 * Keeps the polygons added to it and derives from their vertices per-corner float arrays for
 * drawing: positions, colours, normals, texture coordinates and tangents. Every edit to geometry
 * marks the affected array types in arrayDirty, so the arrays can be rebuilt from
 * getRenderArrayData. Normal smoothing and connected-face lookup match vertices by exact position
 * rather than by object, so separate vertex objects at one point share a smoothed normal. The mesh
 * also gives bounding sizes, recentres its vertices and holds an optional vertex buffer.
 */
#include "ZarnMesh.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace Zarnock {

namespace {

bool samePosition(const Vector3& a, const Vector3& b)
{
    // Exact comparison: -0 equals 0, and NaN equals nothing, not even itself.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

void appendFloats(std::vector<float>& data, std::initializer_list<Number> values)
{
    // Number values are narrowed to float for the render arrays.
    for (Number value : values)
        data.push_back(static_cast<float>(value));
}

void appendVertexData(std::vector<float>& data, int arrayType, const Polygon& polygon,
                      const Vertex& vertex)
{
    switch (arrayType) {
    case POSITION_ARRAY:
        appendFloats(data, {vertex.x, vertex.y, vertex.z});
        break;
    case COLOR_ARRAY: {
        const Color& c = vertex.vertexColor;
        appendFloats(data, {c.r, c.g, c.b, c.a});
        break;
    }
    case NORMAL_ARRAY: {
        // Each polygon's flag chooses between vertex normals and its face normal, which is why
        // useVertexNormals dirties this array.
        const Vector3 n = polygon.useVertexNormals ? vertex.normal : polygon.getFaceNormal();
        appendFloats(data, {n.x, n.y, n.z});
        break;
    }
    case TEXCOORD_ARRAY:
        appendFloats(data, {vertex.texCoord.x, vertex.texCoord.y});
        break;
    case TANGENT_ARRAY:
        appendFloats(data, {vertex.tangent.x, vertex.tangent.y, vertex.tangent.z});
        break;
    // Unknown types add nothing; getRenderArrayData returns before reaching this for types whose
    // element size is 0.
    default:
        break;
    }
}

}  // namespace

Mesh::Mesh(int newMeshType) : meshType(newMeshType) {}

Mesh::Mesh(const String& fileName)
{
    loadMesh(fileName);
}

Mesh::~Mesh() = default;

void Mesh::markArraysDirty()
{
    for (int type = 0; type < RENDER_ARRAY_TYPE_COUNT; ++type)
        arrayDirty[type] = true;
}

void Mesh::addPolygon(Polygon* polygon)
{
    // A null polygon is ignored and nothing is marked dirty.
    if (!polygon)
        return;
    polygons.emplace_back(polygon);
    markArraysDirty();
}

unsigned int Mesh::getPolygonCount() const
{
    return static_cast<unsigned int>(polygons.size());
}

Polygon* Mesh::getPolygon(unsigned int index) const
{
    // An index out of range gives null instead of failing.
    return index < polygons.size() ? polygons[index].get() : nullptr;
}

int Mesh::getVertexCount() const
{
    // Counts corners, so a vertex shared by two polygons counts twice, matching the per-corner
    // arrays.
    int count = 0;
    for (const auto& polygon : polygons)
        count += static_cast<int>(polygon->getVertexCount());
    return count;
}

void Mesh::useVertexNormals(bool use)
{
    for (auto& polygon : polygons)
        polygon->useVertexNormals = use;
    arrayDirty[NORMAL_ARRAY] = true;
}

void Mesh::calculateNormals(bool smooth, Number /*angle*/)
{
    // Face normals come first because smoothNormals reads them.
    for (auto& polygon : polygons)
        polygon->calculateNormal();
    if (smooth)
        smoothNormals();
    arrayDirty[NORMAL_ARRAY] = true;
}

// The corners are sorted by position (stable, so mesh order holds within a
// position) and each run of one position sums its faces once each, in mesh
// order: what getConnectedFaces would give, without a scan of the whole mesh
// per vertex or a container per position. A NaN position matches no face, so
// its corners stay out of the sort.
void Mesh::smoothNormals()
{
    struct corner {
        Vertex* vertex;
        const Polygon* face;
    };
    std::vector<corner> corners;
    size_t count = 0;
    for (const auto& polygon : polygons)
        count += polygon->getVertexCount();
    corners.reserve(count);
    for (const auto& polygon : polygons) {
        for (unsigned int i = 0; i < polygon->getVertexCount(); ++i) {
            Vertex* vertex = polygon->getVertex(i);
            // Comparing a vertex with itself fails only for NaN coordinates.
            if (samePosition(*vertex, *vertex))
                corners.push_back({vertex, polygon.get()});
        }
    }
    const auto before = [](const corner& a, const corner& b) {
        const Vertex& p = *a.vertex;
        const Vertex& q = *b.vertex;
        // Orders corners by x, then y, then z, so equal positions end up adjacent.
        return p.x != q.x ? p.x < q.x : p.y != q.y ? p.y < q.y : p.z < q.z;
    };
    std::stable_sort(corners.begin(), corners.end(), before);
    for (size_t first = 0; first < corners.size();) {
        size_t end = first + 1;
        while (end < corners.size() && samePosition(*corners[end].vertex, *corners[first].vertex))
            ++end;
        Vector3 sum;
        size_t faces = 0;
        for (size_t i = first; i < end; ++i) {
            // Corners are pushed one polygon at a time, so after the stable sort a face's corners
            // at one position sit together. Skipping repeats counts each face once; for example, a
            // quad with two corners at a point plus a triangle gives a run of three corners but
            // two faces.
            if (i == first || corners[i].face != corners[i - 1].face) {
                sum = sum + corners[i].face->getFaceNormal();
                ++faces;
            }
        }
        // The count is at least 1 because a run is never empty. For example, face normals (0,0,1)
        // and (0,1,0) average to (0,0.5,0.5), which normalizes to about (0,0.707,0.707).
        Vector3 mean = sum * (1.0 / faces);
        mean.Normalize();
        for (size_t i = first; i < end; ++i)
            corners[i].vertex->normal = mean;
        first = end;
    }
}

std::vector<Polygon*> Mesh::getConnectedFaces(const Vertex* vertex) const
{
    std::vector<Polygon*> faces;
    for (const auto& polygon : polygons) {
        for (unsigned int i = 0; i < polygon->getVertexCount(); ++i) {
            if (samePosition(*polygon->getVertex(i), *vertex)) {
                faces.push_back(polygon.get());
                // Stops at the first matching corner, so a polygon is listed once even if several
                // of its corners match.
                break;
            }
        }
    }
    return faces;
}

void Mesh::calculateTangents()
{
    for (auto& polygon : polygons)
        polygon->calculateTangent();
    arrayDirty[TANGENT_ARRAY] = true;
}

Vector3 Mesh::calculateBBox() const
{
    Vector3 largest;
    for (const auto& polygon : polygons) {
        for (unsigned int i = 0; i < polygon->getVertexCount(); ++i) {
            const Vertex* vertex = polygon->getVertex(i);
            // For example, x values from -3 to 1 give 3 here, and a width of 6 after doubling, for
            // a box centred on the origin.
            largest.x = std::max(largest.x, std::fabs(vertex->x));
            largest.y = std::max(largest.y, std::fabs(vertex->y));
            largest.z = std::max(largest.z, std::fabs(vertex->z));
        }
    }
    return largest * 2;
}

Number Mesh::getRadius() const
{
    Number radius = 0;
    for (const auto& polygon : polygons) {
        for (unsigned int i = 0; i < polygon->getVertexCount(); ++i)
            radius = std::max(radius, polygon->getVertex(i)->length());
    }
    return radius;
}

Vector3 Mesh::recenterMesh()
{
    Vector3 largest;
    Vector3 smallest;
    for (const auto& polygon : polygons) {
        for (unsigned int i = 0; i < polygon->getVertexCount(); ++i) {
            const Vertex* v = polygon->getVertex(i);
            largest.set(std::max(largest.x, v->x), std::max(largest.y, v->y),
                        std::max(largest.z, v->z));
            smallest.set(std::min(smallest.x, v->x), std::min(smallest.y, v->y),
                         std::min(smallest.z, v->z));
        }
    }
    // For example, x values from -2 to 4 give an offset of 1, and the vertices move to -3 to 3.
    // The offset is returned so the caller can move the object back by it.
    const Vector3 offset = (largest + smallest) * 0.5;

    // A vertex object listed twice must still move only once.
    std::unordered_set<const Vertex*> moved;
    for (const auto& polygon : polygons) {
        for (unsigned int i = 0; i < polygon->getVertexCount(); ++i) {
            Vertex* vertex = polygon->getVertex(i);
            // insert reports true only on first sight, so each vertex object is shifted once.
            if (moved.insert(vertex).second)
                vertex->set(vertex->x - offset.x, vertex->y - offset.y, vertex->z - offset.z);
        }
    }
    arrayDirty[POSITION_ARRAY] = true;
    return offset;
}

std::vector<float> Mesh::getRenderArrayData(int arrayType) const
{
    std::vector<float> data;
    const int size = renderArrayElementSize(arrayType);
    if (size == 0)
        return data;
    // One entry per corner of element size floats, so the pushes that follow do not reallocate.
    data.reserve(static_cast<size_t>(getVertexCount()) * size);
    for (const auto& polygon : polygons) {
        for (unsigned int i = 0; i < polygon->getVertexCount(); ++i)
            appendVertexData(data, arrayType, *polygon, *polygon->getVertex(i));
    }
    return data;
}

void Mesh::setVertexBuffer(VertexBuffer* buffer)
{
    // Passing the buffer already held leaves it alone; resetting to the same pointer would release
    // the buffer still in use.
    if (buffer != vertexBuffer.get())
        vertexBuffer.reset(buffer);
    // Passing null drops any held buffer and clears the flag.
    meshHasVertexBuffer = buffer != nullptr;
}

void Mesh::clearMesh()
{
    polygons.clear();
    vertexBuffer.reset();
    meshHasVertexBuffer = false;
    // Each render array slot is released along with the polygons and the buffer.
    for (auto& array : renderArrays)
        array.reset();
}

}  // namespace Zarnock
