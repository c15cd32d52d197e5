// The OpenGL vertex buffer: five static buffer objects (positions, texture
// coordinates, normals, tangents, colours) filled once from a mesh and never
// updated. Owned by the mesh it is attached to. Build, draw and destroy with
// the renderer's context current; no buffer stays bound after construction.
// A small mesh also keeps a CPU copy of what an unlit draw reads, so that it
// can join the renderer's batches.
#pragma once

#include <vector>

#include "ZarnGLDrawBatch.h"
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
    // A draw of the CPU copy; without one the primitive is 0, which no batch takes.
    GLDrawBatch::Source batchSource(unsigned int glPrimitive, bool useVertexColors) const;

    // Meshes up to this size keep the CPU copy.
    static constexpr int kBatchableVertices = 64;

private:
    static unsigned int createBuffer(const std::vector<float>& data);

    unsigned int vertexBufferID = 0;
    unsigned int texCoordBufferID = 0;
    unsigned int normalBufferID = 0;
    unsigned int colorBufferID = 0;
    unsigned int tangentBufferID = 0;
    std::vector<float> positions;
    std::vector<float> texCoords;
    std::vector<float> colors;
};

}  // namespace Zarnock
