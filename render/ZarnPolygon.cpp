#include "ZarnPolygon.h"

#include <algorithm>

namespace Zarnock {

namespace {

// Where the search for the smallest coordinate of getBounds2D starts.
constexpr Number BOUNDS_START = 1e9;

}  // namespace

Polygon::~Polygon() = default;

// Room for a quad from the first vertex on: most polygons are triangles or
// quads, which would otherwise grow the list two or three times.
Vertex* Polygon::appendVertex(std::unique_ptr<Vertex> vertex)
{
    if (vertices.empty())
        vertices.reserve(4);
    vertices.push_back(std::move(vertex));
    return vertices.back().get();
}

Vertex* Polygon::addVertex(Number x, Number y, Number z)
{
    return appendVertex(std::make_unique<Vertex>(x, y, z));
}

Vertex* Polygon::addVertex(Number x, Number y, Number z, Number u, Number v)
{
    return appendVertex(std::make_unique<Vertex>(x, y, z, u, v));
}

void Polygon::addVertex(Vertex* vertex)
{
    const bool held = std::any_of(vertices.begin(), vertices.end(),
                                  [vertex](const auto& own) { return own.get() == vertex; });
    if (vertex && !held)
        appendVertex(std::unique_ptr<Vertex>(vertex));
}

unsigned int Polygon::getVertexCount() const
{
    return static_cast<unsigned int>(vertices.size());
}

Vertex* Polygon::getVertex(unsigned int index) const
{
    return index < vertices.size() ? vertices[index].get() : nullptr;
}

void Polygon::removeVertex(int index)
{
    if (index >= 0 && static_cast<size_t>(index) < vertices.size())
        vertices.erase(vertices.begin() + index);
}

void Polygon::setNormal(const Vector3& normal)
{
    faceNormal = normal;
}

void Polygon::calculateNormal()
{
    if (vertices.size() < 3)
        return;
    const Vector3& p0 = *vertices[0];
    const Vector3& p1 = *vertices[1];
    const Vector3& p2 = *vertices[2];
    faceNormal = (p0 - p1).crossProduct(p1 - p2);
    faceNormal.Normalize();
    for (auto& vertex : vertices)
        vertex->normal = faceNormal;
}

void Polygon::calculateTangent()
{
    if (vertices.size() < 3)
        return;
    const Vertex& v0 = *vertices[0];
    const Vertex& v1 = *vertices[1];
    const Vertex& v2 = *vertices[2];
    const Vector3 e0 = v0 - v1;
    const Vector3 e1 = v2 - v0;

    Vector3 normal = e1.crossProduct(e0);
    normal.Normalize();

    // Each edge scaled by a difference of v gives the tangent, by a difference
    // of u the bitangent; the tangent flips when the pair is left-handed.
    const Vector2& t0 = v0.texCoord;
    const Vector2& t1 = v1.texCoord;
    const Vector2& t2 = v2.texCoord;
    faceTangent = e0 * (t2.y - t0.y) - e1 * (t0.y - t1.y);
    faceTangent.Normalize();
    Vector3 bitangent = e0 * (t2.x - t0.x) - e1 * (t0.x - t1.x);
    bitangent.Normalize();
    if (faceTangent.crossProduct(bitangent).dot(normal) < 0)
        faceTangent = faceTangent * -1;

    for (auto& vertex : vertices)
        vertex->tangent = faceTangent;
}

Rectangle Polygon::getBounds2D() const
{
    Rectangle bounds;
    bounds.x = BOUNDS_START;
    bounds.y = BOUNDS_START;
    for (const auto& vertex : vertices) {
        bounds.x = std::min(bounds.x, vertex->x);
        bounds.y = std::min(bounds.y, vertex->y);
    }
    for (const auto& vertex : vertices) {
        bounds.w = std::max(bounds.w, vertex->x - bounds.x);
        bounds.h = std::max(bounds.h, vertex->y - bounds.y);
    }
    return bounds;
}

void Polygon::flipUVY()
{
    for (auto& vertex : vertices)
        vertex->texCoord.y = 1 - vertex->texCoord.y;
}

}  // namespace Zarnock
