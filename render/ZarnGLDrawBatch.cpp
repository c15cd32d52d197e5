/*
 * Gathers draws into a CPU vertex stream and draws it with client arrays. add sorts each source by
 * primitive: quads and lines append vertices to a run drawn by glDrawArrays, while triangles and
 * fans append vertices plus indices to a GL_TRIANGLES run drawn by glDrawRangeElements. runFor
 * extends the last run only if its primitive matches, so alternating primitives start new runs.
 * flush draws the runs in the order they were made and then empties all four vectors.
 */
#include "ZarnGLDrawBatch.h"

#include <algorithm>
#include <cstddef>

#include <epoxy/gl.h>

namespace Zarnock {

bool GLDrawBatch::gathers(unsigned int glPrimitive)
{
    switch (glPrimitive) {
    case GL_TRIANGLES:
    case GL_QUADS:
    case GL_TRIANGLE_FAN:
    case GL_LINES:
        return true;
    default:
        return false;
    }
}

// ml is laid out column-major, as addVertices reads it, so elements 3, 7 and 11 with 15 form the
// bottom row; a bottom row of 0, 0, 0, 1 keeps w at 1.
bool GLDrawBatch::isAffine(const Matrix4& modelview)
{
    const Number* m = modelview.ml;
    return m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
}

// Every source vertex is carried through the modelview once, and the driver
// too processes each once: quads and lines need no index list, and fans
// name their shared corner by index.
void GLDrawBatch::add(const Source& source, const Matrix4& modelview, const float color[4])
{
    switch (source.glPrimitive) {
    case GL_QUADS:
    case GL_LINES: {
        // A trailing partial primitive is dropped, as GL does.
        const int size = source.glPrimitive == GL_QUADS ? 4 : 2;
        // For example, 10 quad vertices keep 8 (two quads), and 3 line vertices keep 2.
        const int kept = source.count - source.count % size;
        if (kept <= 0)
            return;
        // runFor runs before addVertices grows the stream, so a new run's firstVertex is where
        // these vertices will start.
        runFor(source.glPrimitive).vertexCount += static_cast<size_t>(kept);
        addVertices(source, kept, modelview, color);
        break;
    }
    case GL_TRIANGLES:
    case GL_TRIANGLE_FAN:
        addIndexedTriangles(source, modelview, color);
        break;
    default:
        break;
    }
}

void GLDrawBatch::addIndexedTriangles(const Source& source, const Matrix4& modelview,
                                      const float color[4])
{
    const bool fan = source.glPrimitive == GL_TRIANGLE_FAN;
    // A fan keeps every vertex: 5 vertices give the triangles (0,1,2), (0,2,3) and (0,3,4), nine
    // indices in all. A triangle list drops a trailing partial triangle, so 7 vertices keep 6.
    const int count = fan ? source.count : source.count - source.count % 3;
    if (count < 3)
        return;
    Run& run = runFor(GL_TRIANGLES);
    // Indices are absolute positions in the whole stream. first is the stream size before
    // addVertices, called last, appends this source's vertices.
    const auto first = static_cast<unsigned int>(vertices.size());
    const size_t indicesBefore = indices.size();
    if (fan) {
        for (int i = 1; i + 1 < count; ++i) {
            for (int corner : {0, i, i + 1})
                indices.push_back(first + static_cast<unsigned int>(corner));
        }
    } else {
        for (int i = 0; i < count; ++i)
            indices.push_back(first + static_cast<unsigned int>(i));
    }
    run.vertexCount += static_cast<size_t>(count);
    run.indexCount += indices.size() - indicesBefore;
    addVertices(source, count, modelview, color);
}

GLDrawBatch::Run& GLDrawBatch::runFor(unsigned int glPrimitive)
{
    // A new run starts at the current ends of vertices and indices, which drawRun later uses as
    // its offsets.
    if (runs.empty() || runs.back().glPrimitive != glPrimitive) {
        Run run;
        run.glPrimitive = glPrimitive;
        run.firstVertex = vertices.size();
        run.firstIndex = indices.size();
        runs.push_back(run);
    }
    return runs.back();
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
    const size_t first = vertices.size();
    // The stream is grown once, and each new vertex is then written in place.
    vertices.resize(first + static_cast<size_t>(count));
    Vertex* out = vertices.data() + first;
    for (int index = 0; index < count; ++index) {
        const float* p = source.positions + 3 * index;
        for (int c = 0; c < 3; ++c)
            out[index].position[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
        // A source without colours gives every vertex the passed colour.
        const float* rgba = source.colors ? source.colors + 4 * index : color;
        std::copy(rgba, rgba + 4, out[index].color);
    }
    // texCoords is kept at two floats per vertex, zero-filled for sources without them, so that it
    // lines up with vertices under the tightly packed pointer in flush.
    if (source.texCoords)
        texCoords.insert(texCoords.end(), source.texCoords, source.texCoords + 2 * count);
    else
        texCoords.resize(texCoords.size() + 2 * static_cast<size_t>(count), 0.0f);
}

void GLDrawBatch::flush(bool textured)
{
    if (runs.empty())
        return;
    constexpr GLsizei stride = sizeof(Vertex);
    const auto* base = reinterpret_cast<const char*>(vertices.data());
    // With no array buffer bound, the pointers below are client memory addresses rather than
    // buffer offsets.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, base + offsetof(Vertex, position));
    glColorPointer(4, GL_FLOAT, stride, base + offsetof(Vertex, color));
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    }
    for (const Run& run : runs)
        drawRun(run);
    if (textured)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    vertices.clear();
    texCoords.clear();
    indices.clear();
    runs.clear();
}

void GLDrawBatch::drawRun(const Run& run) const
{
    // Quad and line runs hold their vertices in draw order, so they need no indices.
    if (run.glPrimitive != GL_TRIANGLES) {
        glDrawArrays(run.glPrimitive, static_cast<GLint>(run.firstVertex),
                     static_cast<GLsizei>(run.vertexCount));
        return;
    }
    // The range spares the driver a search of the indices for it.
    glDrawRangeElements(GL_TRIANGLES, static_cast<GLuint>(run.firstVertex),
                        static_cast<GLuint>(run.firstVertex + run.vertexCount - 1),
                        static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_INT,
                        indices.data() + run.firstIndex);
}

}  // namespace Zarnock
