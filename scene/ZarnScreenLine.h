// A line of two vertices in a screen, either fixed in its own coordinates or
// stretched every update between two other screen entities. The targets are
// not owned and nothing clears them: they must outlive the line. They are
// read by local position, so they should share the line's parent. Engine thread.
#pragma once

#include "ZarnScreenMesh.h"
#include "ZarnVector2.h"

namespace Zarnock {

class ScreenLine : public ScreenMesh {
public:
    // Ends in the line's own coordinates; a null end stands at the origin.
    ScreenLine(Vector2* start, Vector2* end);
    // Both ends at the origin until the first update places them.
    ScreenLine(ScreenEntity* target1, ScreenEntity* target2);
    ~ScreenLine() override;

    // Adds the polygon of the two vertices at the origin, texture coordinates
    // (0, 0) and (1, 0).
    void initMesh();
    void setLineWidth(Number newWidth) { lineWidth = newWidth; }
    Number getLineWidth() const { return lineWidth; }

    // With both targets set: the line moves to the first and its end vertex
    // to the second, relative to it.
    void Update() override;
    void Render() override;

protected:
    Vertex* startVertex = nullptr;
    Vertex* endVertex = nullptr;
    Number lineWidth = 1;
    ScreenEntity* target1 = nullptr;
    ScreenEntity* target2 = nullptr;
};

}  // namespace Zarnock
