/*
 * Gives 2D screen entities their placement, hit testing, focus among children and the routing of
 * mouse and key input down their child tree. The position matrix comes from position, scale and
 * the corner or middle mode, and the hit box is the world-transformed box tested by an angle sum.
 * Mouse down and wheel visit children from the last to the first and stop after one that blocks at
 * the point; mouse up, move and keys visit every child. Hooks and dispatched events may delete
 * this entity or others, so each step checks a LifetimeWatch before it goes on. Writing a zindex
 * makes each screen listing the entity drop its in-order flag.
 */
#include "ZarnScreenEntity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ZarnPolygon.h"
#include "ZarnRenderer.h"
#include "ZarnScreen.h"

namespace Zarnock {

namespace {

constexpr Number kPi = 3.14159265;
constexpr Number kTwoPi = 6.2831853;
// A second mouse down at most this many milliseconds after the first is a
// double click.
constexpr int kDoubleClickMs = 399;

// The tick counter wraps at 32 bits; the difference wraps with it.
int tickDifference(int later, int earlier)
{
    // Subtracting as unsigned keeps the gap right across the wrap: later 5 and earlier -2
    // (0xFFFFFFFE as unsigned) give 7.
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

}  // namespace

// Sums the signed angle each edge subtends at the point, with each angle brought into the range
// -pi to pi. The total is near plus or minus 2 pi inside and near 0 outside, so pi splits the two
// cases. For example, a square around the point gives four quarter turns, or 2 pi. A null or
// vertex-less polygon holds nothing.
bool isPointInsidePolygon2D(Polygon* polygon, Vector2 point)
{
    const unsigned int count = polygon ? polygon->getVertexCount() : 0;
    if (count == 0)
        return false;
    Number sum = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const Vertex* from = polygon->getVertex(i);
        const Vertex* to = polygon->getVertex((i + 1) % count);
        Number d = std::atan2(to->y - point.y, to->x - point.x) -
                   std::atan2(from->y - point.y, from->x - point.x);
        while (d > kPi)
            d -= kTwoPi;
        while (d < -kPi)
            d += kTwoPi;
        sum += d;
    }
    return std::fabs(sum) >= kPi;
}

ScreenEntity::ScreenEntity()
{
    // Screen entities draw flat over the scene, so culling and the depth buffer are turned off.
    backfaceCulled = false;
    depthWrite = false;
    depthTest = false;
}

// Every screen listing this entity forgets it; the entities focused on it
// forget it with its other links, as the Entity part goes.
ScreenEntity::~ScreenEntity()
{
    endLifetime();
    setFocusLink(nullptr);
    screenLinks.tellHolders(this);
}

Matrix4 ScreenEntity::buildPositionMatrix()
{
    Matrix4 matrix;
    Vector3 t;
    // In corner mode the position names the top-left corner, so half the box, floored and scaled,
    // is added. For example, width 101, scale.x 2, position.x 10 and positionScale 1 give
    // floor(50.5) * 2 + 10 = 110. Any other mode leaves the translation at zero.
    if (positionMode == POSITION_CORNER) {
        t = Vector3((std::floor(width * 0.5) * scale.x + position.x) * positionScale,
                    (std::floor(height * 0.5) * scale.y + position.y) * positionScale,
                    position.z * positionScale);
    } else if (positionMode == POSITION_MIDDLE) {
        t = Vector3(position.x * positionScale, position.y * positionScale,
                    position.z * positionScale);
    }
    // Rounds each axis to the nearest whole unit, so 3.5 becomes 4 and -3.5 becomes -3.
    if (snapToPixels)
        t = Vector3(std::floor(t.x + 0.5), std::floor(t.y + 0.5), std::floor(t.z + 0.5));
    matrix.setPosition(t.x, t.y, t.z);
    return matrix;
}

void ScreenEntity::adjustMatrixForChildren()
{
    // Shifts back by the unscaled floored half box, so that children are placed from this entity's
    // corner and not its middle.
    if (positionMode == POSITION_CORNER && renderer)
        renderer->translate2D(-std::floor(width * 0.5), -std::floor(height * 0.5));
}

void ScreenEntity::setPosition(Number x, Number y)
{
    Entity::setPosition(x, y, position.z);
}

void ScreenEntity::setPosition(Vector2 newPosition)
{
    setPosition(newPosition.x, newPosition.y);
}

Vector2 ScreenEntity::getPosition2D() const
{
    return Vector2(position.x, position.y);
}

void ScreenEntity::setScale(Number x, Number y)
{
    Entity::setScale(x, y, scale.z);
}

void ScreenEntity::setScale(Vector2 newScale)
{
    setScale(newScale.x, newScale.y);
}

void ScreenEntity::setRotation(Number degrees)
{
    setRoll(degrees);
}

Number ScreenEntity::getRotation() const
{
    return getRoll();
}

void ScreenEntity::setWidth(Number w)
{
    // The hit box follows the size; a different hit area must be set after this call.
    width = w;
    hitWidth = w;
}

void ScreenEntity::setHeight(Number h)
{
    height = h;
    hitHeight = h;
}

void ScreenEntity::setPositionMode(int mode)
{
    positionMode = mode;
}

void ScreenEntity::setBlendingMode(int mode)
{
    Entity::setBlendingMode(mode);
}

void ScreenEntity::setZIndex(int value)
{
    zindex = value;
    // Each of these screens will sort again on its next add instead of appending.
    for (Screen* screen : screenLinks.getHolders())
        screen->forgetNumbering();
}

void ScreenEntity::startDrag(Number offsetX, Number offsetY)
{
    dragging = true;
    dragOffset = Vector2(offsetX, offsetY);
}

void ScreenEntity::stopDrag()
{
    dragging = false;
}

void ScreenEntity::setDragLimits(Rectangle rect)
{
    // The rectangle is allocated on the first call and reused after that.
    if (!dragLimits)
        dragLimits = std::make_unique<Rectangle>();
    *dragLimits = rect;
}

void ScreenEntity::clearDragLimits()
{
    dragLimits.reset();
}

void ScreenEntity::clampToDragLimits()
{
    if (!dragLimits)
        return;
    const Rectangle& limit = *dragLimits;
    // The limits bound the position itself, not the box, with w and h measured from x and y.
    if (position.x < limit.x)
        position.x = limit.x;
    if (position.x > limit.x + limit.w)
        position.x = limit.x + limit.w;
    if (position.y < limit.y)
        position.y = limit.y;
    if (position.y > limit.y + limit.h)
        position.y = limit.y + limit.h;
}

void ScreenEntity::focusChild(ScreenEntity* child)
{
    moveFocusTo(child);
}

void ScreenEntity::focusNextChild()
{
    const size_t count = children.size();
    if (count == 0)
        return;
    // Searches from the back for the focused child. Without one, or when it is not found, the scan
    // starts at index 0.
    size_t start = 0;
    for (size_t i = count; focusedChild && i > 0; --i) {
        if (children[i - 1] == focusedChild) {
            start = i - 1;
            break;
        }
    }
    // Starts at the focused child, which the candidate test skips, so the next focusable child
    // after it wins, wrapping around. For example, with three children and focus on 1, the order
    // tried is 2 and then 0.
    for (size_t k = 0; k < count; ++k) {
        auto* candidate = dynamic_cast<ScreenEntity*>(children[(start + k) % count]);
        if (candidate && candidate->focusable && candidate != focusedChild) {
            moveFocusTo(candidate);
            return;
        }
    }
}

// The old holder loses the focus before the new one gains it; either hook
// may delete entities, so every write afterwards checks who is still alive.
void ScreenEntity::moveFocusTo(ScreenEntity* child)
{
    const LifetimeWatch self = watch();
    const LifetimeWatch childLife = child ? child->watch() : LifetimeWatch();
    if (ScreenEntity* old = focusedChild) {
        // The link is dropped before the hook runs, so the hook already sees no focused child.
        setFocusLink(nullptr);
        const LifetimeWatch oldLife = old->watch();
        old->onLoseFocus();
        if (oldLife.alive())
            old->hasFocus = false;
        if (!self.alive())
            return;
    }
    // A child that died in the old holder's onLoseFocus is not focused.
    if (!childLife.alive())
        return;
    setFocusLink(child);
    child->hasFocus = true;
    child->onGainFocus();
}

void ScreenEntity::setFocusLink(ScreenEntity* target)
{
    dropLinkTo(focusedChild);
    focusedChild = target;
    noteLinkTo(target);
}

// The dying entity is matched by address: its ScreenEntity part is gone.
void ScreenEntity::forgetLink(Entity* dying)
{
    Entity::forgetLink(dying);
    if (static_cast<const void*>(focusedChild) == dying)
        focusedChild = nullptr;
}

bool ScreenEntity::hitTest(Number x, Number y) const
{
    // The hit box is centred on the entity's origin and carried through the full world matrix, so
    // rotation and scale of the entity and its parents bend the test too.
    const Matrix4 world = getConcatenatedMatrix();
    const Number hw = hitWidth / 2;
    const Number hh = hitHeight / 2;
    const Vector3 corners[4] = {Vector3(-hw, -hh, 0), Vector3(hw, -hh, 0), Vector3(hw, hh, 0),
                                Vector3(-hw, hh, 0)};
    Polygon box;
    for (const Vector3& corner : corners) {
        const Vector3 p = world * corner;
        box.addVertex(p.x, p.y, 0);
    }
    return isPointInsidePolygon2D(&box, Vector2(x, y));
}

Vector2 ScreenEntity::cornerHitOffset() const
{
    if (positionMode != POSITION_CORNER)
        return Vector2(0, 0);
    return Vector2(hitWidth * 0.5, hitHeight * 0.5);
}

Vector2 ScreenEntity::cornerBoxOffset() const
{
    if (positionMode != POSITION_CORNER)
        return Vector2(0, 0);
    return Vector2(width * 0.5, height * 0.5);
}

// The point in the entity's own space, measured from the top-left corner of
// the hit box in corner mode.
Vector2 ScreenEntity::toLocal(Number x, Number y) const
{
    const Vector3 p = getConcatenatedMatrix().inverse() * Vector3(x, y, 0);
    return Vector2(p.x, p.y) + cornerHitOffset();
}

bool ScreenEntity::maskRejects(Number x, Number y) const
{
    // A mask that is not a ScreenEntity rejects nothing.
    const auto* mask = dynamic_cast<const ScreenEntity*>(getMaskEntity());
    return mask && !mask->hitTest(x, y);
}

bool ScreenEntity::blocksAt(Number x, Number y) const
{
    return blockMouseInput && enabled && hitTest(x, y);
}

template <class Hook>
bool ScreenEntity::survives(Hook hook)
{
    // True when this entity still lives after the hook.
    const LifetimeWatch self = watch();
    hook();
    return self.alive();
}

bool ScreenEntity::sendInput(int code, Vector2 pointer, int mouseButton, int timestamp)
{
    return survives([&] {
        auto* event = new InputEvent(pointer, timestamp);
        event->mouseButton = mouseButton;
        dispatchEvent(event, code);
    });
}

template <class Visit>
void ScreenEntity::visitScreenChildren(Visit visit)
{
    visitChildren([&](Entity* entry) {
        if (auto* child = dynamic_cast<ScreenEntity*>(entry))
            visit(child);
    });
}

// From the last child to the first over the live list: a walk that runs past
// the current end goes on from there.
template <class Visit>
void ScreenEntity::visitScreenChildrenFrontFirst(Vector2 point, Visit visit)
{
    const LifetimeWatch self = watch();
    for (size_t i = children.size(); i > 0;) {
        --i;
        if (auto* child = dynamic_cast<ScreenEntity*>(children[i])) {
            const LifetimeWatch childLife = child->watch();
            visit(child);
            // Stops when this entity died, or when the visited child lives and blocks the point,
            // so entities behind it get nothing.
            if (!self.alive() || (childLife.alive() && child->blocksAt(point.x, point.y)))
                return;
        }
        // If a visit shrank the list, the index is clamped. For example, with five children, a
        // visit at 4 that leaves two sets i to 2, and the next read is index 1.
        i = std::min(i, children.size());
    }
}

// The world matrix leaves out the half boxes by which corner-mode ancestors
// shift their children when drawn; parentAdjust puts them back, once.
bool ScreenEntity::_onMouseDown(Number x, Number y, int mouseButton, int timestamp,
                                Vector2 parentAdjust)
{
    const Vector2 hit(x + parentAdjust.x, y + parentAdjust.y);
    // A mask miss, or a disabled entity that processes input, cuts off this entity's whole
    // subtree.
    if (maskRejects(hit.x, hit.y) || (processInputEvents && !enabled))
        return false;
    const bool taken = processInputEvents && hitTest(hit.x, hit.y);
    // Once a hook or event has deleted this entity, the press still counts as taken, but the
    // children are not visited.
    if (taken && !pressedAt(hit, Vector2(x, y), mouseButton, timestamp))
        return true;
    if (enabled) {
        // Each corner-mode level adds its own half box on top of what its ancestors passed down.
        const Vector2 childAdjust = parentAdjust + cornerBoxOffset();
        visitScreenChildrenFrontFirst(Vector2(x, y), [&](ScreenEntity* child) {
            child->_onMouseDown(x, y, mouseButton, timestamp, childAdjust);
        });
    }
    return taken;
}

// The hook and the mouse down get the local point of the hit; a double click
// carries the point as received.
bool ScreenEntity::pressedAt(Vector2 hit, Vector2 received, int mouseButton, int timestamp)
{
    const Vector2 local = toLocal(hit.x, hit.y);
    if (!survives([&] { onMouseDown(local.x, local.y); }) ||
        !sendInput(INPUT_MOUSE_DOWN, local, mouseButton, timestamp))
        return false;
    // A double click is a press within 399 ms of the last recorded one. For example, presses at
    // 1000 and 1300 are 300 apart, which counts. The time is only recorded when every dispatch
    // went through.
    if (tickDifference(timestamp, lastClickTicks) <= kDoubleClickMs &&
        !sendInput(INPUT_DOUBLE_CLICK, received, mouseButton, timestamp))
        return false;
    lastClickTicks = timestamp;
    return true;
}

bool ScreenEntity::_onMouseUp(Number x, Number y, int mouseButton, int timestamp)
{
    if (processInputEvents && !enabled)
        return false;
    const bool taken = processInputEvents && hitTest(x, y);
    // Children are skipped when this entity died during its own release.
    if (processInputEvents && !releasedAt(x, y, taken, mouseButton, timestamp))
        return taken;
    if (enabled) {
        // Unlike mouse down, children get the point itself shifted by this entity's half box.
        const Vector2 shifted = Vector2(x, y) + cornerBoxOffset();
        visitScreenChildren([&](ScreenEntity* child) {
            child->_onMouseUp(shifted.x, shifted.y, mouseButton, timestamp);
        });
    }
    return taken;
}

// Outside the hit box there is no hook, only the mouse up outside.
bool ScreenEntity::releasedAt(Number x, Number y, bool inside, int mouseButton, int timestamp)
{
    const Vector2 local = toLocal(x, y);
    if (!inside)
        return sendInput(INPUT_MOUSE_UP_OUTSIDE, local, mouseButton, timestamp);
    return survives([&] { onMouseUp(local.x, local.y); }) &&
           sendInput(INPUT_MOUSE_UP, local, mouseButton, timestamp);
}

void ScreenEntity::_onMouseMove(Number x, Number y, int timestamp)
{
    // The drag moves the position before any hook runs, and then the drag limits clamp it.
    if (dragging) {
        position.x = x - dragOffset.x;
        position.y = y - dragOffset.y;
        matrixDirty = true;
        clampToDragLimits();
    }
    if (!survives([&] { onMouseMove(x, y); }))
        return;
    // An entity that does not process input skips its own hover tracking but still passes the move
    // to its children.
    if (processInputEvents && (!enabled || !hoveredAt(Vector2(x, y), timestamp)))
        return;
    if (enabled)
        visitScreenChildren([&](ScreenEntity* child) { child->_onMouseMove(x, y, timestamp); });
}

bool ScreenEntity::hoveredAt(Vector2 point, int timestamp)
{
    // Mouse over is sent once on entry, mouse move on every move inside, and mouse out once on
    // leaving.
    if (!hitTest(point.x, point.y)) {
        if (!mouseOver)
            return true;
        mouseOver = false;
        return sendInput(INPUT_MOUSE_OUT, point, 0, timestamp);
    }
    if (!sendInput(INPUT_MOUSE_MOVE, point, 0, timestamp))
        return false;
    if (mouseOver)
        return true;
    mouseOver = true;
    return sendInput(INPUT_MOUSE_OVER, point, 0, timestamp);
}

void ScreenEntity::_onMouseWheelUp(Number x, Number y, int timestamp)
{
    routeWheel(x, y, timestamp, true);
}

void ScreenEntity::_onMouseWheelDown(Number x, Number y, int timestamp)
{
    routeWheel(x, y, timestamp, false);
}

// A disabled entity that is hit keeps the wheel from its children too.
void ScreenEntity::routeWheel(Number x, Number y, int timestamp, bool up)
{
    if (maskRejects(x, y))
        return;
    // A miss skips this entity's own hook but still reaches its children.
    if (!enabled || (hitTest(x, y) && !wheeledAt(x, y, timestamp, up)))
        return;
    visitScreenChildrenFrontFirst(
        Vector2(x, y), [&](ScreenEntity* child) { child->routeWheel(x, y, timestamp, up); });
}

bool ScreenEntity::wheeledAt(Number x, Number y, int timestamp, bool up)
{
    const bool survived = survives([&] {
        if (up)
            onMouseWheelUp(x, y);
        else
            onMouseWheelDown(x, y);
    });
    return survived &&
           sendInput(up ? INPUT_WHEEL_UP : INPUT_WHEEL_DOWN, Vector2(x, y), 0, timestamp);
}

void ScreenEntity::_onKeyDown(ZarnKEY key, wchar16 charCode)
{
    routeKey(key, charCode, true);
}

void ScreenEntity::_onKeyUp(ZarnKEY key, wchar16 charCode)
{
    routeKey(key, charCode, false);
}

void ScreenEntity::routeKey(ZarnKEY key, wchar16 charCode, bool down)
{
    // Keys go to every entity depth first, whatever its focus or enabled state, until one deletes
    // itself.
    const bool survived = survives([&] {
        if (down)
            onKeyDown(key, charCode);
        else
            onKeyUp(key, charCode);
    });
    if (survived)
        visitScreenChildren([&](ScreenEntity* child) { child->routeKey(key, charCode, down); });
}

}  // namespace Zarnock
