// The base of every 2D entity: an Entity placed in a screen's orthographic
// space that is also an event dispatcher, with a box, a hit box, a position
// mode, drag and focus state and the mouse and key entries its screen calls.
// Entity is the first base and EventDispatcher the second, so a script handle
// is the Entity address; events it sends carry its EventDispatcher part.
#pragma once

#include <memory>
#include <vector>

#include "ZarnEntity.h"
#include "ZarnEventDispatcher.h"
#include "ZarnInputEvent.h"
#include "ZarnMatrix4.h"
#include "ZarnRectangle.h"
#include "ZarnVector2.h"

namespace Zarnock {

class Polygon;
class Screen;

// Winding-angle test on x and y; a polygon without vertices contains nothing,
// and a point exactly on a vertex counts as outside.
bool isPointInsidePolygon2D(Polygon* polygon, Vector2 point);

class ScreenEntity : public Entity, public EventDispatcher {
public:
    // The position names the top-left corner of the box, or its centre.
    static constexpr int POSITION_CORNER = 0;
    static constexpr int POSITION_MIDDLE = 1;

    // White, drawn without culling and without depth.
    ScreenEntity();
    ~ScreenEntity() override;
    // Owns its drag-limit rectangle.
    ScreenEntity(const ScreenEntity&) = delete;
    ScreenEntity& operator=(const ScreenEntity&) = delete;

    // Translation of the box (corner or centre), snapped when asked.
    Matrix4 buildPositionMatrix() override;
    // In corner mode the children's origin is the top-left corner of the box.
    void adjustMatrixForChildren() override;

    // Hooks for subclasses; empty here.
    virtual void onMouseDown(Number /*x*/, Number /*y*/) {}
    virtual void onMouseUp(Number /*x*/, Number /*y*/) {}
    virtual void onMouseMove(Number /*x*/, Number /*y*/) {}
    virtual void onMouseWheelUp(Number /*x*/, Number /*y*/) {}
    virtual void onMouseWheelDown(Number /*x*/, Number /*y*/) {}
    virtual void onKeyDown(ZarnKEY /*key*/, wchar16 /*charCode*/) {}
    virtual void onKeyUp(ZarnKEY /*key*/, wchar16 /*charCode*/) {}
    virtual void onGainFocus() {}
    virtual void onLoseFocus() {}

    using Entity::setPosition;
    using Entity::setScale;
    // z stays as it is.
    void setPosition(Number x, Number y);
    void setPosition(Vector2 position);
    Vector2 getPosition2D() const;
    void setScale(Number x, Number y);
    void setScale(Vector2 scale);
    // Degrees, as the entity's roll.
    void setRotation(Number degrees);
    Number getRotation() const;

    Number getWidth() const { return width; }
    Number getHeight() const { return height; }
    // Also the hit size of that axis.
    void setWidth(Number w);
    void setHeight(Number h);
    void setPositionMode(int mode);
    int getPositionMode() const { return positionMode; }
    void setBlendingMode(int mode);
    // Also tells the screens listing this entity that their numbering may no
    // longer follow their order.
    void setZIndex(int value);

    void startDrag(Number offsetX, Number offsetY);
    void stopDrag();
    bool isDragging() const { return dragging; }
    // Clamps the dragged position to x..x+w, y..y+h.
    void setDragLimits(Rectangle rect);
    void clearDragLimits();

    // Any entity is accepted; null only takes the focus away.
    void focusChild(ScreenEntity* child);
    // The next focusable child after the focused one, wrapping round.
    void focusNextChild();
    bool isFocusable() const { return focusable; }
    ScreenEntity* getFocusedChild() const { return focusedChild; }

    // The hit box, centred on the origin, transformed by the world matrix.
    bool hitTest(Number x, Number y) const;
    bool isMouseOver() const { return mouseOver; }

    // Input entries, in the units the screen is drawn in (window pixels on a
    // pixel screen), its offset taken off. Handlers run from here may delete
    // this entity or its relatives: the walks stop touching whatever died.
    bool _onMouseDown(Number x, Number y, int mouseButton, int timestamp,
                      Vector2 parentAdjust = Vector2(0, 0));
    bool _onMouseUp(Number x, Number y, int mouseButton, int timestamp);
    void _onMouseMove(Number x, Number y, int timestamp);
    void _onMouseWheelUp(Number x, Number y, int timestamp);
    void _onMouseWheelDown(Number x, Number y, int timestamp);
    void _onKeyDown(ZarnKEY key, wchar16 charCode);
    void _onKeyUp(ZarnKEY key, wchar16 charCode);

    bool hasFocus = false;
    // A hit here keeps mouse-down, mouse-up and wheel events from the
    // entities behind.
    bool blockMouseInput = false;
    // Order in the screens' top-level lists. While a screen lists the entity,
    // write it with setZIndex: the screen does not see a plain write.
    int zindex = 0;
    bool snapToPixels = false;
    // The entity itself reacts to mouse down, up and move.
    bool processInputEvents = false;

    // What drawing reads beyond this object (a mesh, say), which the screen
    // loads a few draws ahead; a hint only. A subclass sets it once, to data
    // it owns for its whole life.
    struct DrawData {
        const void* start = nullptr;
        size_t bytes = 0;
    };
    const DrawData& getDrawData() const { return drawData; }

protected:
    DrawData drawData;
    bool focusable = false;
    bool dragging = false;
    Vector2 dragOffset;
    bool mouseOver = false;
    Number width = 1.0;
    Number height = 1.0;
    Number hitWidth = 1.0;
    Number hitHeight = 1.0;
    int positionMode = POSITION_CORNER;
    std::unique_ptr<Rectangle> dragLimits;
    int lastClickTicks = 0;
    ScreenEntity* focusedChild = nullptr;

private:
    friend class Screen;

    // The hit box's corner half sizes in corner mode, else (0, 0).
    Vector2 cornerHitOffset() const;
    Vector2 cornerBoxOffset() const;
    Vector2 toLocal(Number x, Number y) const;
    bool maskRejects(Number x, Number y) const;
    bool blocksAt(Number x, Number y) const;
    void clampToDragLimits();
    void moveFocusTo(ScreenEntity* child);
    void setFocusLink(ScreenEntity* target);

    // Input routing: the steps that call hooks or listeners return whether
    // this entity survived them, and nothing of it is read once it died.
    template <class Hook>
    bool survives(Hook hook);
    bool sendInput(int code, Vector2 position, int mouseButton, int timestamp);
    bool pressedAt(Vector2 hit, Vector2 received, int mouseButton, int timestamp);
    bool releasedAt(Number x, Number y, bool inside, int mouseButton, int timestamp);
    bool hoveredAt(Vector2 point, int timestamp);
    bool wheeledAt(Number x, Number y, int timestamp, bool up);
    void routeWheel(Number x, Number y, int timestamp, bool up);
    void routeKey(ZarnKEY key, wchar16 charCode, bool down);
    // Calls visit(child) on every screen-entity child while the list may
    // change; both walks stop once this entity has died. The front-first walk
    // also stops after a child that survives and blocks the mouse at point.
    template <class Visit>
    void visitScreenChildren(Visit visit);
    template <class Visit>
    void visitScreenChildrenFrontFirst(Vector2 point, Visit visit);

    // Clears the focus held on a dying entity as well.
    void forgetLink(Entity* dying) override;

    // The screens listing this entity, once per entry; the entities focused
    // on it are among its linkedFrom.
    BackLinks<ScreenEntity, Screen> screenLinks;
};

}  // namespace Zarnock
