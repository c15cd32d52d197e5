/*
 * Builds the quad, fan or custom polygon of a 2D shape and keeps its vertices, box and hit size in
 * step. The box's vertex order (top-left, top-right, bottom-right, bottom-left) is what corner
 * sizing, texture rectangles and gradients index by. Rendering fills the mesh and then, with a
 * stroke enabled, draws its outline over it in wireframe.
 */
#include "ZarnScreenShape.h"

#include <cmath>

#include "ZarnRenderer.h"

namespace Zarnock {

namespace {

// The degree factor of the rim, 3.14159 / 180.
constexpr Number ellipseDegree = 0.017453277777777776;

// Whole degrees between two rim points. The segment count is script input:
// a step of 0 would never reach 360, and a huge one would not fit an int, so
// the step stays within 1 to 361 degrees and a rim has at most 361 points.
int ellipseStep(Number segments)
{
    // NaN, zero, negative or infinite counts fall back to one-degree steps.
    if (!(segments > 0) || !std::isfinite(segments))
        return 1;
    const Number step = std::ceil(360.0 / segments);
    if (step < 1)
        return 1;
    // A count of one or less leaves only the rim points at 0 and 360 degrees.
    return step > 361 ? 361 : static_cast<int>(step);
}

void setCornerColors(Polygon* polygon, unsigned int first, unsigned int end, const Color& color)
{
    for (unsigned int i = first; i < end; i++) {
        if (Vertex* vertex = polygon->getVertex(i))
            vertex->vertexColor = color;
    }
}

void markVertexColorUse(Polygon* polygon, bool use)
{
    for (unsigned int i = 0; i < polygon->getVertexCount(); i++)
        polygon->getVertex(i)->useVertexColor = use;
}

}  // namespace

ScreenShape::ScreenShape(int newShapeType, Number option1, Number option2, Number option3,
                         Number /*option4*/)
    : ScreenMesh(MESH_QUADS), shapeType(newShapeType)
{
    // For boxes and ellipses option1 and option2 are the width and height; option3 is the
    // ellipse's segment count.
    width = hitWidth = option1;
    height = hitHeight = option2;
    Polygon* polygon = nullptr;
    switch (newShapeType) {
    case SHAPE_BOX:
        polygon = buildBox(option1, option2);
        break;
    case SHAPE_ELLIPSE:
        mesh->setMeshType(MESH_TRIANGLE_FAN);
        polygon = buildEllipse(option1, option2, option3);
        break;
    case SHAPE_POLYGON:
        mesh->setMeshType(MESH_TRIANGLE_FAN);
        // A polygon shape starts without vertices and grows through addShapePoint.
        polygon = customShape = new Polygon();
        break;
    default:
        break;
    }
    mesh->addPolygon(polygon);
    // Shapes are placed by their centre; images and labels switch to corner mode afterwards.
    positionMode = POSITION_MIDDLE;
}

ScreenShape::~ScreenShape() = default;

// v = 1 is the top edge in the screen's y-down projection.
Polygon* ScreenShape::buildBox(Number w, Number h) const
{
    auto* polygon = new Polygon();
    polygon->addVertex(-w * 0.5, -h * 0.5, 0, 0, 1);
    polygon->addVertex(w * 0.5, -h * 0.5, 0, 1, 1);
    polygon->addVertex(w * 0.5, h * 0.5, 0, 1, 0);
    polygon->addVertex(-w * 0.5, h * 0.5, 0, 0, 0);
    return polygon;
}

// A fan from the centre through whole-degree rim points from 0, the last at
// 360: a step that does not divide 360 would leave a wedge of the ellipse
// out, so a shorter last step closes the rim.
Polygon* ScreenShape::buildEllipse(Number w, Number h, Number segments) const
{
    auto* polygon = new Polygon();
    // The centre samples the middle of the texture and the rim maps the unit circle onto it.
    polygon->addVertex(0, 0, 0, 0.5, 0.5);
    const auto addRimPoint = [&](int degrees) {
        const Number r = degrees * ellipseDegree;
        polygon->addVertex(std::cos(r) * w * 0.5, std::sin(r) * h * 0.5, 0, std::cos(r) * 0.5 + 0.5,
                           std::sin(r) * 0.5 + 0.5);
    };
    // Example: 7 segments give a step of ceil(51.43) = 52, so rim points 0, 52, ..., 312 and then
    // 360, eight after the centre.
    const int step = ellipseStep(segments);
    for (int degrees = 0; degrees < 360; degrees += step)
        addRimPoint(degrees);
    addRimPoint(360);
    return polygon;
}

Polygon* ScreenShape::getShapePolygon() const
{
    return mesh->getPolygon(0);
}

void ScreenShape::setShapeSize(Number w, Number h)
{
    width = hitWidth = w;
    height = hitHeight = h;
    // Only a box moves its vertices; an ellipse or custom polygon keeps its points and changes
    // only its box and hit size.
    if (shapeType == SHAPE_BOX)
        placeBoxCorners(w, h);
    mesh->arrayDirty[POSITION_ARRAY] = true;
    // A corner-mode translation depends on the size, so the transform is rebuilt right away.
    rebuildTransformMatrix();
    dirtyMatrix(true);
}

void ScreenShape::placeBoxCorners(Number w, Number h)
{
    Polygon* polygon = getShapePolygon();
    if (!polygon || polygon->getVertexCount() < 4)
        return;
    // Halves are floored so whole sizes give whole-number corners: a width of 5 spans -2 to 3
    // instead of -2.5 to 2.5.
    const Number fw = std::floor(w * 0.5);
    const Number fh = std::floor(h * 0.5);
    polygon->getVertex(0)->set(-fw, -fh, 0);
    polygon->getVertex(1)->set(w - fw, -fh, 0);
    polygon->getVertex(2)->set(w - fw, h - fh, 0);
    polygon->getVertex(3)->set(-fw, h - fh, 0);
}

void ScreenShape::setBoxTexCoords(Number uLeft, Number vTop, Number uRight, Number vBottom)
{
    Polygon* polygon = getShapePolygon();
    if (!polygon || polygon->getVertexCount() < 4)
        return;
    polygon->getVertex(0)->setTexCoord(uLeft, vTop);
    polygon->getVertex(1)->setTexCoord(uRight, vTop);
    polygon->getVertex(2)->setTexCoord(uRight, vBottom);
    polygon->getVertex(3)->setTexCoord(uLeft, vBottom);
}

void ScreenShape::addShapePoint(Number x, Number y)
{
    if (!customShape)
        return;
    // New points take texture coordinates (0, 0).
    customShape->addVertex(x, y, 0, 0, 0);
    // The vertex count changed, so every array of the mesh must be rebuilt.
    for (bool& dirty : mesh->arrayDirty)
        dirty = true;
}

void ScreenShape::setStrokeColor(Number r, Number g, Number b, Number a)
{
    strokeColor = Color(r, g, b, a);
}

void ScreenShape::setGradient(Number r1, Number g1, Number b1, Number a1, Number r2, Number g2,
                              Number b2, Number a2)
{
    Polygon* polygon = getShapePolygon();
    if (!polygon)
        return;
    // Vertex colours turn on for the whole mesh so ScreenMesh::Render sends the colour array.
    mesh->useVertexColors = true;
    mesh->arrayDirty[COLOR_ARRAY] = true;
    markVertexColorUse(polygon, true);
    const Color first(r1, g1, b1, a1);
    const Color second(r2, g2, b2, a2);
    const unsigned int count = polygon->getVertexCount();
    if (shapeType == SHAPE_BOX) {
        // A box's top corners 0 and 1 take the first colour and the bottom ones the second, a
        // vertical blend.
        setCornerColors(polygon, 0, 2, first);
        setCornerColors(polygon, 2, count, second);
    } else if (shapeType == SHAPE_ELLIPSE) {
        // An ellipse's centre takes the first colour and every rim point the second, a radial
        // blend.
        setCornerColors(polygon, 0, 1, first);
        setCornerColors(polygon, 1, count, second);
    }
}

void ScreenShape::clearGradient()
{
    Polygon* polygon = getShapePolygon();
    if (!polygon)
        return;
    markVertexColorUse(polygon, false);
    // The colour array needs no refresh: Render stops sending it once vertex colours are off.
    mesh->useVertexColors = false;
}

void ScreenShape::Render()
{
    ScreenMesh::Render();
    if (strokeEnabled && renderer)
        drawOutline();
}

// One line loop through every vertex of the mesh in order.
void ScreenShape::drawOutline()
{
    if (lineSmooth)
        renderer->setLineSmooth(true);
    renderer->setLineSize(strokeWidth);
    renderer->setVertexColor(strokeColor.r, strokeColor.g, strokeColor.b, strokeColor.a);
    // Wireframe holds only for the outline pass; the saved mode is put back for the draws that
    // follow.
    const int savedRenderMode = renderer->getRenderMode();
    renderer->setRenderMode(RENDER_WIREFRAME);
    renderer->pushDataArrayForMesh(mesh.get(), POSITION_ARRAY);
    renderer->drawArrays(mesh->getMeshType());
    renderer->setRenderMode(savedRenderMode);
    // Line size and smoothing return to 1 and off, not to the values set before the outline.
    renderer->setLineSize(1.0);
    renderer->setLineSmooth(false);
}

}  // namespace Zarnock
