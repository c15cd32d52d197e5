// Geometry of every drawable thing: an ordered list of polygons drawn as one
// run of primitives of the mesh type. The mesh owns its polygons, its vertex
// buffer and the render arrays the renderer caches in it, one per array type,
// rebuilt when the matching dirty flag is set. Reads and writes the binary
// mesh file, and generates primitive shapes (ZarnMesh_primitives.cpp).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "ZarnPolygon.h"
#include "ZarnRenderDataArray.h"
#include "ZarnString.h"
#include "ZarnVertexBuffer.h"

namespace Zarnock {

class OSFILE;

// How the concatenated vertices of all polygons are drawn. Any other value
// draws triangles.
enum MeshType : int {
    MESH_QUADS = 0,
    MESH_TRIANGLES = 1,
    MESH_TRIANGLE_FAN = 2,
    MESH_VERTEX_TRIANGLES = 3,
    MESH_LINES = 4,
    MESH_POINTS = 5,
};

// Cached render-array slots; the renderer fills types 0 to 4 only.
constexpr int RENDER_ARRAY_SLOTS = 16;

class Mesh {
public:
    explicit Mesh(int meshType);
    // Type MESH_TRIANGLES, then the file's contents and type when it reads.
    explicit Mesh(const String& fileName);
    virtual ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Takes ownership; a null polygon is ignored. Marks the five arrays dirty.
    void addPolygon(Polygon* polygon);
    unsigned int getPolygonCount() const;
    // Null for an index outside the list.
    Polygon* getPolygon(unsigned int index) const;
    int getVertexCount() const;

    int getMeshType() const { return meshType; }
    // Changes the type only; nothing is rebuilt.
    void setMeshType(int newType) { meshType = newType; }

    // Sets the flag on every polygon.
    void useVertexNormals(bool use);
    // Face normals of every polygon; when smooth, each vertex normal becomes
    // the normalised mean of the face normals of every polygon holding a
    // vertex at exactly its position. The angle is not used.
    void calculateNormals(bool smooth, Number angle);
    void calculateTangents();
    // Every polygon, in mesh order and once each, that holds a vertex at
    // exactly the vertex's position.
    std::vector<Polygon*> getConnectedFaces(const Vertex* vertex) const;

    // Size of the smallest origin-centred box holding every vertex.
    Vector3 calculateBBox() const;
    // The largest vertex distance from the origin.
    Number getRadius() const;
    // Moves the vertices so that the centre of their extent (which always
    // includes the origin) lies at the origin; returns the offset subtracted.
    Vector3 recenterMesh();

    // The floats of one render array, as the renderer and the vertex buffer
    // upload them: every vertex of every polygon in order, with the face
    // normal in place of the vertex normal where the polygon says so. Empty
    // for a type that holds no data.
    std::vector<float> getRenderArrayData(int arrayType) const;

    VertexBuffer* getVertexBuffer() const { return vertexBuffer.get(); }
    // Takes ownership, deleting a buffer held before; null detaches it.
    void setVertexBuffer(VertexBuffer* buffer);
    bool hasVertexBuffer() const { return meshHasVertexBuffer; }

    // Deletes the polygons, the vertex buffer and the cached arrays; the
    // dirty flags, the type and useVertexColors stay.
    void clearMesh();

    // The mesh file. A file that cannot be opened or does not hold a whole
    // mesh is logged and leaves the mesh as it was. Polygons read are
    // appended. loadFromFile reads from the file's position and stops after
    // the mesh, as scene files embed it.
    bool loadMesh(const String& fileName);
    bool loadFromFile(OSFILE* file);
    bool saveToFile(const String& fileName) const;
    // Each face holds the vertex count the type gives (4, 3 or 1): a type of
    // one-vertex faces writes every vertex as a face, and a polygon of the
    // wrong size in a quads or triangles mesh is skipped with a log line, so
    // the file always reads back.
    void saveToFile(OSFILE* file) const;

    // Generators: append the shape, shift every vertex of the mesh as the
    // shape asks, then smooth normals and compute tangents over the mesh.
    void createPlane(Number width, Number depth);
    void createVPlane(Number width, Number height);
    void createBox(Number width, Number height, Number depth);
    void createSphere(Number radius, int rings, int segments);
    void createCylinder(Number height, Number radius, int segments);
    void createCone(Number height, Number radius, int segments);
    void createTorus(Number radius, Number tubeRadius, int segments, int tubeSegments);

    // Read and written by the renderer: the array of a type is rebuilt before
    // its next use when its flag is set or its slot is empty.
    bool arrayDirty[RENDER_ARRAY_SLOTS] = {};
    std::unique_ptr<RenderDataArray> renderArrays[RENDER_ARRAY_SLOTS];
    bool useVertexColors = false;

private:
    void markArraysDirty();
    void smoothNormals();
    void reservePolygons(std::size_t added);
    void finishGeneratedShape(const Vector3& shift);

    std::unique_ptr<VertexBuffer> vertexBuffer;
    bool meshHasVertexBuffer = false;
    int meshType = MESH_TRIANGLES;
    std::vector<std::unique_ptr<Polygon>> polygons;
};

}  // namespace Zarnock
