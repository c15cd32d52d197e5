// One face of a mesh: an ordered list of vertices, which the polygon owns and
// deletes, with the face normal and tangent computed from its first three
// vertices. A polygon belongs to one mesh, which deletes it. Changes made here
// do not mark the mesh's render arrays dirty; the mesh operation that follows
// does.
#pragma once

#include <memory>
#include <vector>

#include "ZarnRectangle.h"
#include "ZarnVertex.h"

namespace Zarnock {

class Polygon {
public:
    Polygon() = default;
    virtual ~Polygon();
    Polygon(const Polygon&) = delete;
    Polygon& operator=(const Polygon&) = delete;

    Vertex* addVertex(Number x, Number y, Number z);
    Vertex* addVertex(Number x, Number y, Number z, Number u, Number v);
    // Takes ownership. A null vertex, or one this polygon already holds, is
    // ignored: holding it twice would delete it twice.
    void addVertex(Vertex* vertex);

    unsigned int getVertexCount() const;
    // Null for an index outside the list.
    Vertex* getVertex(unsigned int index) const;
    // Deletes the vertex; an index outside the list does nothing.
    void removeVertex(int index);

    Vector3 getFaceNormal() const { return faceNormal; }
    Vector3 getFaceTangent() const { return faceTangent; }
    // The face normal only; the vertex normals stay.
    void setNormal(const Vector3& normal);

    // From the first three vertices, counter-clockwise seen from the front;
    // copied into every vertex normal. Fewer than three vertices: no change.
    void calculateNormal();
    // From the first three vertices' positions and texture coordinates;
    // copied into every vertex tangent. Fewer than three: no change.
    void calculateTangent();

    // The x-y extent: corner at the smallest x and y (searched from 1e9),
    // size the largest distance from it (searched from 0).
    Rectangle getBounds2D() const;
    // v becomes 1 - v on every vertex.
    void flipUVY();

    // When false the render arrays give every vertex the face normal.
    bool useVertexNormals = true;

private:
    Vertex* appendVertex(std::unique_ptr<Vertex> vertex);

    std::vector<std::unique_ptr<Vertex>> vertices;
    Vector3 faceNormal;
    Vector3 faceTangent;
};

}  // namespace Zarnock
