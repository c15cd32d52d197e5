// Consecutive draws gathered into one vertex stream for a single draw call:
// positions already carried through the modelview to eye space, one colour
// and one texture coordinate per vertex, quads and fans cut into triangles by
// an index list.
// The renderer owns it and flushes it before the GL state the gathered draws
// were made under changes. Flushing needs the renderer's context current and
// an identity modelview loaded.
#pragma once

#include <vector>

#include "ZarnMatrix4.h"

namespace Zarnock {

class GLDrawBatch {
public:
    enum class Primitive { Triangles, Lines };

    // One draw of client arrays: three floats a position, four a colour (null
    // for the current colour), two a texture coordinate (null: none).
    struct Source {
        unsigned int glPrimitive = 0;
        int count = 0;
        const float* positions = nullptr;
        const float* colors = nullptr;
        const float* texCoords = nullptr;
    };

    // The class a GL primitive joins; false for one that is never gathered
    // (line loops and strips, points).
    static bool classify(unsigned int glPrimitive, Primitive* primitive);
    // Only a modelview without projective part is carried on the CPU.
    static bool isAffine(const Matrix4& modelview);

    // Whether a draw of the class can join what is gathered.
    bool accepts(Primitive primitive) const { return indices.empty() || primitive == current; }
    bool isEmpty() const { return indices.empty(); }
    bool isFull() const { return indices.size() >= kFlushVertices; }
    void add(Primitive primitive, const Source& source, const Matrix4& modelview,
             const float color[4]);
    // Draws what is gathered with client arrays and empties the stream; the
    // vertex, colour and texture-coordinate arrays end disabled. Texture
    // coordinates are handed over only when texturing is on.
    void flush(bool textured);

private:
    struct Vertex {
        float position[3];
        float color[4];
        float texCoord[2];
    };
    struct Transform {
        explicit Transform(const Matrix4& modelview);
        float m[16];
    };
    static constexpr size_t kFlushVertices = 1 << 16;

    // The first count vertices of the source, transformed, in order.
    void addVertices(const Source& source, int count, const Matrix4& modelview,
                     const float color[4]);

    std::vector<Vertex> vertices;
    std::vector<unsigned int> indices;
    Primitive current = Primitive::Triangles;
};

}  // namespace Zarnock
