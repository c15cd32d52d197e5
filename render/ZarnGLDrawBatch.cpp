#include "ZarnGLDrawBatch.h"

#include <algorithm>
#include <cstddef>

#include <epoxy/gl.h>

namespace Zarnock {

namespace {

// Each quad as the two triangles the driver cuts it into, across corners 0
// and 2, so that colours and texture coordinates interpolate alike.
constexpr int kQuadCorners[6] = {0, 1, 2, 0, 2, 3};

}  // namespace

bool GLDrawBatch::classify(unsigned int glPrimitive, Primitive* primitive)
{
    switch (glPrimitive) {
    case GL_TRIANGLES:
    case GL_QUADS:
    case GL_TRIANGLE_FAN:
        *primitive = Primitive::Triangles;
        return true;
    case GL_LINES:
        *primitive = Primitive::Lines;
        return true;
    default:
        return false;
    }
}

bool GLDrawBatch::isAffine(const Matrix4& modelview)
{
    const Number* m = modelview.ml;
    return m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
}

// Every source vertex is carried through the modelview once; quads and fans
// become triangles through the index list, so the driver too processes each
// corner once.
void GLDrawBatch::add(Primitive primitive, const Source& source, const Matrix4& modelview,
                      const float color[4])
{
    current = primitive;
    const int count = source.count;
    const auto first = static_cast<unsigned int>(vertices.size());
    switch (source.glPrimitive) {
    case GL_QUADS:
        addVertices(source, count - count % 4, modelview, color);
        for (int quad = 0; quad + 4 <= count; quad += 4) {
            for (int corner : kQuadCorners)
                indices.push_back(first + static_cast<unsigned int>(quad + corner));
        }
        break;
    case GL_TRIANGLE_FAN:
        if (count < 3)
            break;
        addVertices(source, count, modelview, color);
        for (int i = 1; i + 1 < count; ++i) {
            for (int corner : {0, i, i + 1})
                indices.push_back(first + static_cast<unsigned int>(corner));
        }
        break;
    default: {
        // Triangles or lines: a trailing partial primitive is dropped, as GL does.
        const int size = primitive == Primitive::Lines ? 2 : 3;
        const int kept = count - count % size;
        addVertices(source, kept, modelview, color);
        for (int i = 0; i < kept; ++i)
            indices.push_back(first + static_cast<unsigned int>(i));
        break;
    }
    }
}

// The context keeps its matrices in single precision, and so does this.
GLDrawBatch::Transform::Transform(const Matrix4& modelview)
{
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(modelview.ml[i]);
}

void GLDrawBatch::addVertices(const Source& source, int count, const Matrix4& modelview,
                              const float color[4])
{
    if (count <= 0)
        return;
    const Transform transform(modelview);
    const float* m = transform.m;
    for (int index = 0; index < count; ++index) {
        const float* p = source.positions + 3 * index;
        Vertex vertex;
        for (int c = 0; c < 3; ++c)
            vertex.position[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
        const float* rgba = source.colors ? source.colors + 4 * index : color;
        std::copy(rgba, rgba + 4, vertex.color);
        vertex.texCoord[0] = source.texCoords ? source.texCoords[2 * index] : 0.0f;
        vertex.texCoord[1] = source.texCoords ? source.texCoords[2 * index + 1] : 0.0f;
        vertices.push_back(vertex);
    }
}

void GLDrawBatch::flush(bool textured)
{
    if (indices.empty())
        return;
    constexpr GLsizei stride = sizeof(Vertex);
    const auto* base = reinterpret_cast<const char*>(vertices.data());
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, base + offsetof(Vertex, position));
    glColorPointer(4, GL_FLOAT, stride, base + offsetof(Vertex, color));
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(Vertex, texCoord));
    }
    glDrawElements(current == Primitive::Lines ? GL_LINES : GL_TRIANGLES,
                   static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    if (textured)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    vertices.clear();
    indices.clear();
}

}  // namespace Zarnock
