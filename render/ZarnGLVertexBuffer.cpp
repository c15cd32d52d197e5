#include "ZarnGLVertexBuffer.h"

#include <epoxy/gl.h>

#include "ZarnMesh.h"

namespace Zarnock {

OpenGLVertexBuffer::OpenGLVertexBuffer(const Mesh& mesh)
{
    verticesPerFace = mesh.getMeshType() == MESH_QUADS ? 4 : 3;
    meshType = mesh.getMeshType();

    const std::vector<float> positions = mesh.getRenderArrayData(POSITION_ARRAY);
    vertexCount = static_cast<int>(positions.size() / renderArrayElementSize(POSITION_ARRAY));
    vertexBufferID = createBuffer(positions);
    texCoordBufferID = createBuffer(mesh.getRenderArrayData(TEXCOORD_ARRAY));
    normalBufferID = createBuffer(mesh.getRenderArrayData(NORMAL_ARRAY));
    tangentBufferID = createBuffer(mesh.getRenderArrayData(TANGENT_ARRAY));
    colorBufferID = createBuffer(mesh.getRenderArrayData(COLOR_ARRAY));
    // A buffer left bound would turn later client-array pointers into offsets.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

OpenGLVertexBuffer::~OpenGLVertexBuffer()
{
    for (GLuint name : {vertexBufferID, texCoordBufferID, normalBufferID, colorBufferID,
                        tangentBufferID}) {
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
