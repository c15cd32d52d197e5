// The static GPU copy of a mesh's vertex data, made once by the renderer and
// owned by the mesh it was attached to (Mesh::setVertexBuffer). This base is
// renderer-independent; the OpenGL implementation holds the buffer objects and
// must be destroyed while its GL context is current.
#pragma once

namespace Zarnock {

class VertexBuffer {
public:
    VertexBuffer() = default;
    virtual ~VertexBuffer() = default;
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    int getVertexCount() const { return vertexCount; }

    // 4 when made from a MESH_QUADS mesh, else 3; kept for scripts only.
    int verticesPerFace = 0;
    // The mesh type when the buffer was made: it selects the primitive drawn,
    // whatever the mesh's type becomes later.
    int meshType = 0;

protected:
    int vertexCount = 0;
};

}  // namespace Zarnock
