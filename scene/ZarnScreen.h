// One 2D layer drawn over the 3D scenes: top-level screen entities in
// ascending z order (not owned, except the root entity, or all of them with
// ownsChildren), input routed to them from the topmost down, z-order requests
// by ScreenEvent, and an optional filter material. Registers itself with the
// services' screen manager while it lives. Engine thread only.
#pragma once

#include <vector>

#include "ZarnBackLinks.h"
#include "ZarnEventDispatcher.h"
#include "ZarnFilterBindings.h"
#include "ZarnInputEvent.h"
#include "ZarnString.h"
#include "ZarnVector2.h"

namespace Zarnock {

class Material;
class Renderer;
class ScreenEntity;
class ScreenManager;
class ShaderBinding;
class Texture;

class Screen : public EventDispatcher {
public:
    Screen();
    // Destroys the root entity (every listed entity with ownsChildren, each
    // once) and stops listening to the entities that survive.
    ~Screen() override;

    void handleEvent(Event* event) override;
    // Unlinks the entity (every occurrence) and returns it; it lives on.
    virtual ScreenEntity* removeChild(ScreenEntity* entity);
    virtual void Shutdown() {}
    // Runs at the start of every Render.
    virtual void Update() {}

    // Null is ignored. The entity gets one more than the highest zindex
    // listed (itself included), and the list is sorted and renumbered 1..n.
    ScreenEntity* addChild(ScreenEntity* entity);
    ScreenEntity* getRootEntity() const { return rootEntity; }
    const std::vector<ScreenEntity*>& getChildren() const { return children; }
    // The topmost entity whose hit box holds the point; no offset is taken off.
    ScreenEntity* getEntityAt(Number x, Number y) const;
    // At least 1.
    int getHighestZIndex() const;
    // Stable sort by zindex, then renumbered 1..n.
    void sortChildren();
    static bool cmpZindex(const ScreenEntity* a, const ScreenEntity* b);
    // What each dying entity's destructor would make this screen forget, for
    // many entities about to die together, in one pass over the list.
    void forgetEntities(const std::vector<ScreenEntity*>& dying);

    // Every input event, enabled or not; handlers run from here may delete
    // entities or this screen.
    void handleInputEvent(InputEvent* event);

    // Under the projection the screen manager has set.
    void Render();
    // Into the render texture, then the filter passes to the window.
    void drawFilter();
    // An unknown name changes nothing. A known one becomes the filter in
    // place of the one before, bindings and all; the render texture is made
    // once.
    void setScreenShader(const String& materialName);
    void clearScreenShader();
    bool hasFilterShader() const { return filterEnabled; }
    Material* getScreenShaderMaterial() const { return screenShaderMaterial; }
    // The current material's filter bindings by pass; null past the last.
    int getNumLocalShaderOptions() const { return localShaderOptions.size(); }
    ShaderBinding* getLocalShaderOptions(unsigned int index) const
    {
        return localShaderOptions.get(index);
    }

    // Entities already added keep theirs.
    void setRenderer(Renderer* renderer);
    Renderer* getRenderer() const { return renderer; }
    void setNormalizedCoordinates(bool on, Number yCoordinateSize = 1.0);
    bool usesNormalizedCoordinates() const { return useNormalizedCoordinates; }
    Number getYCoordinateSize() const { return yCoordinateSize; }
    // The orthographic size the screen is drawn in on a window of xRes by
    // yRes pixels: those pixels, or yCoordinateSize high and as wide as the
    // window's aspect gives.
    Vector2 getOrthoSize(Number xRes, Number yRes) const;
    // Applied before drawing and taken off input positions, in the screen's
    // units.
    void setScreenOffset(Number x, Number y);
    Vector2 getScreenOffset() const { return screenOffset; }

    bool enabled = true;
    bool ownsChildren = false;

protected:
    bool useNormalizedCoordinates = false;
    Number yCoordinateSize = 1.0;
    ScreenEntity* rootEntity = nullptr;
    Vector2 screenOffset;
    Renderer* renderer = nullptr;
    ScreenEntity* focusedChild = nullptr;
    std::vector<ScreenEntity*> children;
    Material* screenShaderMaterial = nullptr;
    Texture* originalSceneTexture = nullptr;
    // Those of the current material; a later setScreenShader replaces them.
    FilterBindings localShaderOptions;
    bool filterEnabled = false;

private:
    // Every listed entity is listed once and holds its place + 1. Then an
    // entity added goes to the end with the count as its zindex, as the sort
    // would put and number it, and the sort is skipped. A zindex written
    // through ScreenEntity::setZIndex or a removal before the end clears it;
    // a sort sets it again where it holds.
    bool numberedInOrder = true;
    friend class ScreenEntity;
    friend class ScreenManager;
    friend class BackLinks<ScreenEntity, Screen>;

    // Called by a dying entity that this screen lists.
    void forgetLink(ScreenEntity* dying);
    void dropEntities(const DyingSet& dying);
    // Called when the zindex of a listed entity changes.
    void forgetNumbering() { numberedInOrder = false; }
    bool lists(const ScreenEntity* entity) const;
    bool eachHoldsItsPlace() const;
    void checkNumberingAfterRemoval();
    void unlinkEntity(ScreenEntity* entity);
    // A window point in the units the entities stand in, offset taken off.
    Vector2 toScreenPoint(Vector2 windowPoint) const;
    // Whether the pass stops after this entity.
    bool routeInput(ScreenEntity* entity, InputEvent* event, Vector2 point);
    void handOverFocus(ScreenEntity* entity);
    void drawEntity(ScreenEntity* entity, const LifetimeWatch& self);
    void prefetchAhead(size_t drawing) const;
    bool focusedChildAlive() const;
    void applyZOrderRequest(ScreenEntity* entity, int code);
    void drawFilterPasses(Renderer* target);

    // The focused entity may have left the list; this tells if it died.
    LifetimeWatch focusedLife;
    // The managers listing this screen, once per entry: the services' one,
    // and any a script made.
    BackLinks<Screen, ScreenManager> managerLinks;
};

}  // namespace Zarnock
