/*
 * Copies a mesh's render arrays into five static GL buffer objects, once, at construction. Each
 * buffer is made by createBuffer, which leaves it bound; the constructor unbinds afterwards. The
 * vertex count comes from the position array. When the mesh is small and its texture-coordinate
 * and colour arrays match that count, those arrays and the positions stay on the CPU for
 * batchSource, which hands out pointers into them.
 */
#include "ZarnGLVertexBuffer.h"

#include <epoxy/gl.h>

#include "ZarnMesh.h"

namespace Zarnock {

OpenGLVertexBuffer::OpenGLVertexBuffer(const Mesh& mesh)
{
    // Quads give 4 vertices a face; any other mesh type counts as triangles.
    verticesPerFace = mesh.getMeshType() == MESH_QUADS ? 4 : 3;
    meshType = mesh.getMeshType();

    std::vector<float> vertexPositions = mesh.getRenderArrayData(POSITION_ARRAY);
    std::vector<float> vertexTexCoords = mesh.getRenderArrayData(TEXCOORD_ARRAY);
    std::vector<float> vertexColors = mesh.getRenderArrayData(COLOR_ARRAY);
    // Integer division drops a trailing partial element; with an element size of 3, 36 floats
    // would give 12 vertices.
    vertexCount = static_cast<int>(vertexPositions.size() / renderArrayElementSize(POSITION_ARRAY));
    // Every array gets a buffer even when empty, so all five names exist for the destructor to
    // delete.
    vertexBufferID = createBuffer(vertexPositions);
    texCoordBufferID = createBuffer(vertexTexCoords);
    normalBufferID = createBuffer(mesh.getRenderArrayData(NORMAL_ARRAY));
    tangentBufferID = createBuffer(mesh.getRenderArrayData(TANGENT_ARRAY));
    colorBufferID = createBuffer(vertexColors);
    // A buffer left bound would turn later client-array pointers into offsets.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    const auto holds = [this](const std::vector<float>& data, int arrayType) {
        // An array qualifies only with exactly one element per vertex, since a batch reads that
        // many from each pointer.
        return data.size() == size_t(vertexCount) * size_t(renderArrayElementSize(arrayType));
    };
    if (vertexCount <= kBatchableVertices && holds(vertexTexCoords, TEXCOORD_ARRAY) &&
        holds(vertexColors, COLOR_ARRAY)) {
        // Moved only after the GL buffers were filled from these vectors.
        positions = std::move(vertexPositions);
        texCoords = std::move(vertexTexCoords);
        colors = std::move(vertexColors);
    }
}

GLDrawBatch::Source OpenGLVertexBuffer::batchSource(unsigned int glPrimitive,
                                                    bool useVertexColors) const
{
    GLDrawBatch::Source source;
    // Without a CPU copy the default Source goes back unchanged.
    if (positions.empty())
        return source;
    source.glPrimitive = glPrimitive;
    source.count = vertexCount;
    // These pointers stay valid only while this buffer lives and its vectors are untouched.
    source.positions = positions.data();
    source.texCoords = texCoords.data();
    source.colors = useVertexColors ? colors.data() : nullptr;
    return source;
}

OpenGLVertexBuffer::~OpenGLVertexBuffer()
{
    for (GLuint name :
         {vertexBufferID, texCoordBufferID, normalBufferID, colorBufferID, tangentBufferID}) {
        glDeleteBuffersARB(1, &name);
    }
}

unsigned int OpenGLVertexBuffer::createBuffer(const std::vector<float>& data)
{
    GLuint name = 0;
    glGenBuffersARB(1, &name);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(data.size() * sizeof(float)),
                    data.data(), GL_STATIC_DRAW_ARB);
    return name;
}

}  // namespace Zarnock
