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

void GLDrawBatch::add(Primitive primitive, const Source& source, const Matrix4& modelview,
                      const float color[4])
{
    current = primitive;
    const int count = source.count;
    const Transform transform(modelview);
    switch (source.glPrimitive) {
    case GL_QUADS:
        for (int quad = 0; quad + 4 <= count; quad += 4) {
            for (int corner : kQuadCorners)
                addVertex(source, quad + corner, transform, color);
        }
        break;
    case GL_TRIANGLE_FAN:
        for (int i = 1; i + 1 < count; ++i) {
            for (int corner : {0, i, i + 1})
                addVertex(source, corner, transform, color);
        }
        break;
    default: {
        // Triangles or lines: a trailing partial primitive is dropped, as GL does.
        const int size = primitive == Primitive::Lines ? 2 : 3;
        for (int i = 0; i < count - count % size; ++i)
            addVertex(source, i, transform, color);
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

void GLDrawBatch::addVertex(const Source& source, int index, const Transform& transform,
                            const float color[4])
{
    const float* m = transform.m;
    const float* p = source.positions + 3 * index;
    Vertex& vertex = vertices.emplace_back();
    for (int c = 0; c < 3; ++c)
        vertex.position[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
    const float* rgba = source.colors ? source.colors + 4 * index : color;
    std::copy(rgba, rgba + 4, vertex.color);
    if (source.texCoords) {
        vertex.texCoord[0] = source.texCoords[2 * index];
        vertex.texCoord[1] = source.texCoords[2 * index + 1];
    } else {
        vertex.texCoord[0] = 0.0f;
        vertex.texCoord[1] = 0.0f;
    }
}

void GLDrawBatch::flush(bool textured)
{
    if (vertices.empty())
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
    glDrawArrays(current == Primitive::Lines ? GL_LINES : GL_TRIANGLES, 0,
                 static_cast<GLsizei>(vertices.size()));
    if (textured)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    vertices.clear();
}

}  // namespace Zarnock
