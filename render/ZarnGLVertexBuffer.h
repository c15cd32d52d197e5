// The OpenGL vertex buffer: five static buffer objects (positions, texture
// coordinates, normals, tangents, colours) filled once from a mesh and never
// updated. Owned by the mesh it is attached to. Build, draw and destroy with
// the renderer's context current; no buffer stays bound after construction.
#pragma once

#include <vector>

#include "ZarnVertexBuffer.h"

namespace Zarnock {

class Mesh;

class OpenGLVertexBuffer : public VertexBuffer {
public:
    explicit OpenGLVertexBuffer(const Mesh& mesh);
    ~OpenGLVertexBuffer() override;

    unsigned int getVertexBufferID() const { return vertexBufferID; }
    unsigned int getTextCoordBufferID() const { return texCoordBufferID; }
    unsigned int getNormalBufferID() const { return normalBufferID; }
    unsigned int getColorBufferID() const { return colorBufferID; }
    unsigned int getTangentBufferID() const { return tangentBufferID; }

private:
    static unsigned int createBuffer(const std::vector<float>& data);

    unsigned int vertexBufferID = 0;
    unsigned int texCoordBufferID = 0;
    unsigned int normalBufferID = 0;
    unsigned int colorBufferID = 0;
    unsigned int tangentBufferID = 0;
};

}  // namespace Zarnock
