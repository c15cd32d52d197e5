// Consecutive draws gathered into one vertex stream, drawn by as few calls
// as their kinds allow: positions already carried through the modelview to
// eye space, one colour and one texture coordinate per vertex. Quads and
// lines are drawn straight from the stream, so the driver cuts quads as it
// cuts them unbatched; triangles and fans go through an index list, which
// cuts each fan into triangles.
// The renderer owns it and flushes it before the GL state the gathered draws
// were made under changes. Flushing needs the renderer's context current and
// an identity modelview loaded.
#pragma once

#include <vector>

#include "ZarnMatrix4.h"

namespace Zarnock {

class GLDrawBatch {
public:
    // One draw of client arrays: three floats a position, four a colour (null
    // for the current colour), two a texture coordinate (null: none).
    struct Source {
        unsigned int glPrimitive = 0;
        int count = 0;
        const float* positions = nullptr;
        const float* colors = nullptr;
        const float* texCoords = nullptr;
    };

    // Line loops and strips and points are never gathered: loops and strips
    // would join each other.
    static bool gathers(unsigned int glPrimitive);
    // Only a modelview without projective part is carried on the CPU.
    static bool isAffine(const Matrix4& modelview);

    bool isEmpty() const { return runs.empty(); }
    bool isFull() const { return vertices.size() >= kFlushVertices; }
    // A source whose primitive is not gathered is ignored.
    void add(const Source& source, const Matrix4& modelview, const float color[4]);
    // Draws what is gathered with client arrays and empties the stream; the
    // vertex, colour and texture-coordinate arrays end disabled. Texture
    // coordinates are handed over only when texturing is on.
    void flush(bool textured);

private:
    // Texture coordinates stand apart, in texCoords, so that an untextured
    // flush hands the driver no bytes it would copy and never read.
    struct Vertex {
        float position[3];
        float color[4];
    };
    // Consecutive gathered draws of one GL primitive, drawn by one call:
    // GL_QUADS and GL_LINES from their vertices, GL_TRIANGLES from their
    // indices (which name only the run's vertices).
    struct Run {
        unsigned int glPrimitive = 0;
        size_t firstVertex = 0;
        size_t vertexCount = 0;
        size_t firstIndex = 0;
        size_t indexCount = 0;
    };
    struct Transform {
        explicit Transform(const Matrix4& modelview);
        float m[16];
    };
    static constexpr size_t kFlushVertices = 1 << 16;

    // The run the next draw of the primitive extends: the last one, or a new one.
    Run& runFor(unsigned int glPrimitive);
    // The first count vertices of the source, transformed, appended in order.
    void addVertices(const Source& source, int count, const Matrix4& modelview,
                     const float color[4]);
    void addIndexedTriangles(const Source& source, const Matrix4& modelview, const float color[4]);
    void drawRun(const Run& run) const;

    std::vector<Vertex> vertices;
    std::vector<float> texCoords;  // two a vertex
    std::vector<unsigned int> indices;
    std::vector<Run> runs;
};

}  // namespace Zarnock
