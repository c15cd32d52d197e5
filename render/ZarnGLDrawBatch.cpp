#include "ZarnGLDrawBatch.h"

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

void GLDrawBatch::add(Primitive primitive, const Source& source, const Matrix4& modelview,
                      const float color[4])
{
    current = primitive;
    const int count = source.count;
    switch (source.glPrimitive) {
    case GL_QUADS:
        for (int quad = 0; quad + 4 <= count; quad += 4) {
            for (int corner : kQuadCorners)
                addVertex(source, quad + corner, modelview, color);
        }
        break;
    case GL_TRIANGLE_FAN:
        for (int i = 1; i + 1 < count; ++i) {
            for (int corner : {0, i, i + 1})
                addVertex(source, corner, modelview, color);
        }
        break;
    default: {
        // Triangles or lines: a trailing partial primitive is dropped, as GL does.
        const int size = primitive == Primitive::Lines ? 2 : 3;
        for (int i = 0; i < count - count % size; ++i)
            addVertex(source, i, modelview, color);
        break;
    }
    }
}

void GLDrawBatch::addVertex(const Source& source, int index, const Matrix4& modelview,
                            const float color[4])
{
    const Number* m = modelview.ml;
    const float* p = source.positions + 3 * index;
    const Number x = p[0];
    const Number y = p[1];
    const Number z = p[2];
    Vertex vertex;
    for (int c = 0; c < 3; ++c)
        vertex.position[c] = static_cast<float>(x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c]);
    const float* rgba = source.colors ? source.colors + 4 * index : color;
    for (int c = 0; c < 4; ++c)
        vertex.color[c] = rgba[c];
    const float* uv = source.texCoords ? source.texCoords + 2 * index : nullptr;
    vertex.texCoord[0] = uv ? uv[0] : 0.0f;
    vertex.texCoord[1] = uv ? uv[1] : 0.0f;
    vertices.push_back(vertex);
}

void GLDrawBatch::flush()
{
    if (vertices.empty())
        return;
    constexpr GLsizei stride = sizeof(Vertex);
    const auto* base = reinterpret_cast<const char*>(vertices.data());
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, base + offsetof(Vertex, position));
    glColorPointer(4, GL_FLOAT, stride, base + offsetof(Vertex, color));
    glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(Vertex, texCoord));
    glDrawArrays(current == Primitive::Lines ? GL_LINES : GL_TRIANGLES, 0,
                 static_cast<GLsizei>(vertices.size()));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    vertices.clear();
}

}  // namespace Zarnock
