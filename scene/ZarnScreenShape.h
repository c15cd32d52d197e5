// A screen mesh built as a box, an ellipse or a free polygon, drawn filled
// with an optional outline and an optional two-colour gradient. The shape's
// one polygon (the first of the mesh) belongs to the mesh. Points added and
// gradients set show at the next draw. Engine thread.
#pragma once

#include "ZarnColor.h"
#include "ZarnScreenMesh.h"

namespace Zarnock {

enum ShapeType : int {
    SHAPE_BOX = 1,
    SHAPE_ELLIPSE = 2,
    SHAPE_POLYGON = 4,
};

class ScreenShape : public ScreenMesh {
public:
    // option1 x option2 is the size; option3 the segment count of an ellipse,
    // whose rim points lie ceil(360 / option3) whole degrees apart from 0,
    // held to 1 to 361 (a point a degree when option3 is not a positive
    // finite number), with the last at 360; option4 is not used. Any other
    // type has no polygon. Centred on its position.
    explicit ScreenShape(int shapeType, Number option1 = 0, Number option2 = 0, Number option3 = 0,
                         Number option4 = 0);
    ~ScreenShape() override;

    // Box and hit box; only a box moves its corners.
    void setShapeSize(Number w, Number h);
    // Appends a corner to a polygon shape; other shapes ignore it. Every
    // render array is built again, so that they keep one vertex count.
    void addShapePoint(Number x, Number y);
    void setStrokeWidth(Number newWidth) { strokeWidth = newWidth; }
    void setStrokeColor(Number r, Number g, Number b, Number a);
    // A box's top edge takes the first colour and its bottom edge the second;
    // an ellipse's centre the first and its rim the second; polygon shapes
    // only switch their vertex colours on. Shapes without a polygon ignore both.
    void setGradient(Number r1, Number g1, Number b1, Number a1, Number r2, Number g2, Number b2,
                     Number a2);
    void clearGradient();

    int getShapeType() const { return shapeType; }
    // Fill, then the outline when the stroke is on; the outline leaves the
    // renderer with line width 1, smoothing off and its render mode as it was.
    void Render() override;

    bool strokeEnabled = false;
    Color strokeColor;
    bool lineSmooth = false;

protected:
    // The first polygon of the mesh, null for a shape without one.
    Polygon* getShapePolygon() const;
    // The four corners of a box in polygon order (top-left first, clockwise
    // on screen): positions on whole units with the odd unit on the right and
    // bottom, or texture coordinates. Marks nothing dirty.
    void placeBoxCorners(Number w, Number h);
    void setBoxTexCoords(Number uLeft, Number vTop, Number uRight, Number vBottom);

    Polygon* customShape = nullptr;
    Number strokeWidth = 1.0;
    int shapeType = 0;

private:
    Polygon* buildBox(Number w, Number h) const;
    Polygon* buildEllipse(Number w, Number h, Number segments) const;
    void drawOutline();
};

}  // namespace Zarnock
