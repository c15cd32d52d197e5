#include "ZarnScreen.h"

#include <algorithm>
#include <unordered_set>

#include "ZarnCore.h"
#include "ZarnCoreServices.h"
#include "ZarnMaskRun.h"
#include "ZarnMaterial.h"
#include "ZarnPrefetch.h"
#include "ZarnRenderer.h"
#include "ZarnResource.h"
#include "ZarnResourceManager.h"
#include "ZarnScreenEntity.h"
#include "ZarnScreenEvent.h"
#include "ZarnScreenManager.h"
#include "ZarnScreenShape.h"
#include "ZarnShaderBinding.h"
#include "ZarnTexture.h"

namespace Zarnock {

namespace {

// The order in which a screen listens to each entity it lists.
constexpr int kZOrderCodes[] = {ZORDER_FRONT, ZORDER_BACK, ZORDER_DOWN, ZORDER_UP};

// The entities of the list, each once, in list order.
std::vector<ScreenEntity*> distinctEntities(const std::vector<ScreenEntity*>& list)
{
    std::vector<ScreenEntity*> distinct;
    std::unordered_set<const ScreenEntity*> seen;
    seen.reserve(list.size());
    for (ScreenEntity* entity : list) {
        if (entity && seen.insert(entity).second)
            distinct.push_back(entity);
    }
    return distinct;
}

// Units per window pixel along one axis. The renderer draws a size of 0 as
// its own resolution, and a window of no extent has no pixels to scale.
Number unitsPerPixel(Number size, Number resolution)
{
    return size != 0 && resolution > 0 ? size / resolution : 1.0;
}

}  // namespace

Screen::Screen()
{
    CoreServices::getInstance()->getScreenManager()->addScreen(this);
    rootEntity = new ScreenEntity();
    addChild(rootEntity);
}

// Surviving entities are unlinked before any entity is destroyed, so their
// destructors find nothing of this screen left to clear.
Screen::~Screen()
{
    endLifetime();
    const std::vector<ScreenEntity*> listed = distinctEntities(children);
    std::vector<ScreenEntity*> doomed;
    if (ownsChildren)
        doomed = listed;
    if (rootEntity && std::find(doomed.begin(), doomed.end(), rootEntity) == doomed.end())
        doomed.push_back(rootEntity);
    for (ScreenEntity* entity : listed)
        unlinkEntity(entity);
    children.clear();
    // A destructor may take another listed entity down with it.
    std::vector<LifetimeWatch> lives;
    for (ScreenEntity* entity : doomed)
        lives.push_back(entity->watch());
    for (size_t i = 0; i < doomed.size(); ++i) {
        if (lives[i].alive())
            delete doomed[i];
    }
    managerLinks.tellHolders(this);
    if (originalSceneTexture && renderer)
        renderer->destroyTexture(originalSceneTexture);
}

ScreenEntity* Screen::addChild(ScreenEntity* entity)
{
    if (!entity)
        return nullptr;
    const bool appendsInOrder = numberedInOrder && !lists(entity);
    children.push_back(entity);
    entity->screenLinks.add(this);
    entity->setRenderer(renderer);
    for (int code : kZOrderCodes)
        entity->addEventListener(this, code);
    // Above every number listed, the entity sorts to the end and is
    // renumbered with the count; in order, the rest keep theirs.
    if (appendsInOrder) {
        entity->setZIndex(static_cast<int>(children.size()));
        numberedInOrder = true;
    } else {
        entity->setZIndex(getHighestZIndex() + 1);
        sortChildren();
    }
    return entity;
}

bool Screen::lists(const ScreenEntity* entity) const
{
    return entity->screenLinks.has(this);
}

ScreenEntity* Screen::removeChild(ScreenEntity* entity)
{
    if (!entity)
        return nullptr;
    unlinkEntity(entity);
    std::erase(children, entity);
    checkNumberingAfterRemoval();
    return entity;
}

// With every entity holding its place + 1 before, the last one still holds
// the count only when nothing before it went.
void Screen::checkNumberingAfterRemoval()
{
    if (!children.empty() && children.back()->zindex != static_cast<int>(children.size()))
        numberedInOrder = false;
}

// Takes back what addChild gave the entity, except the renderer and zindex.
void Screen::unlinkEntity(ScreenEntity* entity)
{
    for (int code : kZOrderCodes)
        entity->removeEventListener(this, code);
    entity->screenLinks.removeAll(this);
}

void Screen::forgetLink(ScreenEntity* dying)
{
    dropEntities(DyingSet(dying));
}

void Screen::forgetEntities(const std::vector<ScreenEntity*>& dying)
{
    forgetTogether(this, dying, &ScreenEntity::screenLinks, &Screen::dropEntities);
}

void Screen::dropEntities(const DyingSet& dying)
{
    std::erase_if(children, [&dying](const ScreenEntity* listed) { return dying.has(listed); });
    checkNumberingAfterRemoval();
    if (dying.has(rootEntity))
        rootEntity = nullptr;
}

ScreenEntity* Screen::getEntityAt(Number x, Number y) const
{
    for (size_t i = children.size(); i > 0; --i) {
        if (children[i - 1]->hitTest(x, y))
            return children[i - 1];
    }
    return nullptr;
}

int Screen::getHighestZIndex() const
{
    int highest = 1;
    for (const ScreenEntity* entity : children)
        highest = std::max(highest, entity->zindex);
    return highest;
}

bool Screen::cmpZindex(const ScreenEntity* a, const ScreenEntity* b)
{
    return a->zindex < b->zindex;
}

void Screen::sortChildren()
{
    std::stable_sort(children.begin(), children.end(), cmpZindex);
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->setZIndex(static_cast<int>(i) + 1);
    numberedInOrder = eachHoldsItsPlace();
}

// An entity listed twice keeps the number of its later place.
bool Screen::eachHoldsItsPlace() const
{
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i]->zindex != static_cast<int>(i) + 1)
            return false;
    }
    return true;
}

// The walk goes on after a re-sort at the next position, so a sender moved
// further back in the list is met and moved again.
void Screen::handleEvent(Event* event)
{
    if (!event || !(event->getEventType() == "ScreenEvent"))
        return;
    for (size_t i = 0; i < children.size(); ++i) {
        ScreenEntity* entity = children[i];
        if (event->getDispatcher() == static_cast<EventDispatcher*>(entity))
            applyZOrderRequest(entity, event->getEventCode());
    }
}

void Screen::applyZOrderRequest(ScreenEntity* entity, int code)
{
    switch (code) {
    case ZORDER_FRONT:
        entity->setZIndex(getHighestZIndex() + 1);
        break;
    case ZORDER_BACK:
        entity->setZIndex(0);
        break;
    case ZORDER_UP:
        entity->setZIndex(entity->zindex + 1);
        break;
    case ZORDER_DOWN:
        entity->setZIndex(entity->zindex - 1);
        break;
    default:
        return;
    }
    sortChildren();
}

void Screen::handleInputEvent(InputEvent* event)
{
    if (!event)
        return;
    const Vector2 point = toScreenPoint(event->mousePosition);
    const LifetimeWatch self = watch();
    for (size_t i = children.size(); i > 0;) {
        --i;
        const bool stop = routeInput(children[i], event, point);
        if (!self.alive() || stop)
            return;
        i = std::min(i, children.size());
    }
}

// Drawing undone: the projection spreads the screen's units over the window,
// and Render puts the offset on in those units.
Vector2 Screen::toScreenPoint(Vector2 windowPoint) const
{
    const Renderer* target = CoreServices::getInstance()->getRenderer();
    if (!useNormalizedCoordinates || !target)
        return windowPoint - screenOffset;
    const Number xRes = target->getXRes();
    const Number yRes = target->getYRes();
    const Vector2 size = getOrthoSize(xRes, yRes);
    const Vector2 units(windowPoint.x * unitsPerPixel(size.x, xRes),
                        windowPoint.y * unitsPerPixel(size.y, yRes));
    return units - screenOffset;
}

bool Screen::routeInput(ScreenEntity* entity, InputEvent* event, Vector2 point)
{
    const LifetimeWatch entityLife = entity->watch();
    bool taken = false;
    switch (event->getEventCode()) {
    case INPUT_MOUSE_DOWN:
        taken = entity->_onMouseDown(point.x, point.y, event->mouseButton, event->timestamp,
                                     Vector2(0, 0));
        break;
    case INPUT_MOUSE_UP:
        taken = entity->_onMouseUp(point.x, point.y, event->mouseButton, event->timestamp);
        break;
    case INPUT_MOUSE_MOVE:
        entity->_onMouseMove(point.x, point.y, event->timestamp);
        break;
    case INPUT_WHEEL_UP:
        entity->_onMouseWheelUp(point.x, point.y, event->timestamp);
        break;
    case INPUT_WHEEL_DOWN:
        entity->_onMouseWheelDown(point.x, point.y, event->timestamp);
        break;
    case INPUT_KEY_DOWN:
        entity->_onKeyDown(event->key, event->charCode);
        break;
    case INPUT_KEY_UP:
        entity->_onKeyUp(event->key, event->charCode);
        break;
    default:
        break;
    }
    return taken && entityLife.alive() && entity->blockMouseInput;
}

void Screen::Render()
{
    const LifetimeWatch self = watch();
    Update();
    if (!self.alive() || !renderer)
        return;
    renderer->loadIdentity();
    renderer->translate2D(screenOffset.x, screenOffset.y);
    if (rootEntity)
        renderer->multModelviewMatrix(rootEntity->getConcatenatedMatrix());
    const MaskRunLoop loop(renderer);
    for (size_t i = 0; i < children.size();) {
        ScreenEntity* entity = children[i];
        prefetchAhead(i);
        drawEntity(entity, self);
        if (!self.alive())
            return;
        if (i < children.size() && children[i] == entity)
            ++i;
    }
}

// Drawing a large screen is bound by cache misses on entities scattered over
// the heap: each child's object starts loading some draws ahead, and its draw
// data (which the object points to, so it can be found only once the object
// has arrived) some draws later.
void Screen::prefetchAhead(size_t drawing) const
{
    // As much as a shape, the commonest entity; past a smaller one the hint
    // only loads neighbouring heap memory.
    constexpr size_t kEntityBytes = sizeof(ScreenShape);
    constexpr size_t kObjectsAhead = 6;
    constexpr size_t kDrawDataAhead = 3;
    if (drawing + kObjectsAhead < children.size())
        prefetchBytes(children[drawing + kObjectsAhead], kEntityBytes);
    if (drawing + kDrawDataAhead < children.size()) {
        const ScreenEntity::DrawData& data = children[drawing + kDrawDataAhead]->getDrawData();
        prefetchBytes(data.start, data.bytes);
    }
}

// Focus and update hooks may delete the entity or the whole screen; self
// watches this screen.
void Screen::drawEntity(ScreenEntity* entity, const LifetimeWatch& self)
{
    const LifetimeWatch entityLife = entity->watch();
    handOverFocus(entity);
    if (!self.alive() || !entityLife.alive())
        return;
    entity->doUpdates();
    if (!self.alive() || !entityLife.alive())
        return;
    entity->updateEntityMatrix();
    entity->transformAndRender();
}

bool Screen::focusedChildAlive() const
{
    return focusedChild && focusedLife.alive();
}

void Screen::handOverFocus(ScreenEntity* entity)
{
    if (!entity->hasFocus || entity == focusedChild || !entity->isFocusable())
        return;
    const LifetimeWatch self = watch();
    const LifetimeWatch entityLife = entity->watch();
    ScreenEntity* old = focusedChildAlive() ? focusedChild : nullptr;
    focusedChild = entity;
    focusedLife = entityLife;
    if (old) {
        old->hasFocus = false;
        old->onLoseFocus();
        if (!self.alive() || !entityLife.alive())
            return;
    }
    entity->onGainFocus();
}

void Screen::setRenderer(Renderer* newRenderer)
{
    this->renderer = newRenderer;
}

void Screen::setNormalizedCoordinates(bool on, Number newYCoordinateSize)
{
    useNormalizedCoordinates = on;
    this->yCoordinateSize = newYCoordinateSize;
}

Vector2 Screen::getOrthoSize(Number xRes, Number yRes) const
{
    if (!useNormalizedCoordinates)
        return Vector2(xRes, yRes);
    // A window of no height keeps a square aspect.
    const Number aspect = yRes > 0 ? xRes / yRes : 1.0;
    return Vector2(yCoordinateSize * aspect, yCoordinateSize);
}

void Screen::setScreenOffset(Number x, Number y)
{
    screenOffset = Vector2(x, y);
}

void Screen::setScreenShader(const String& materialName)
{
    CoreServices* services = CoreServices::getInstance();
    // An unknown name changes nothing: a filter that is on keeps its material.
    auto* material = static_cast<Material*>(
        services->getResourceManager()->getResource(RES_MATERIAL, materialName));
    if (!material)
        return;
    screenShaderMaterial = material;
    Renderer* target = services->getRenderer();
    if (!originalSceneTexture && target) {
        // The window's size; without a core, the renderer's resolution.
        const Core* core = services->getCore();
        const int width = core ? static_cast<int>(core->getXRes()) : target->getXRes();
        const int height = core ? static_cast<int>(core->getYRes()) : target->getYRes();
        target->createRenderTextures(&originalSceneTexture, nullptr, width, height,
                                     screenShaderMaterial->fp16RenderTargets);
    }
    // Turned on again, the filter keeps only the new material's bindings.
    localShaderOptions.replace(*screenShaderMaterial);
    if (ShaderBinding* first = localShaderOptions.get(0))
        first->addTexture("screenColorBuffer", originalSceneTexture);
    filterEnabled = true;
}

void Screen::clearScreenShader()
{
    if (!filterEnabled)
        return;
    filterEnabled = false;
    screenShaderMaterial = nullptr;
}

void Screen::drawFilter()
{
    Renderer* target = CoreServices::getInstance()->getRenderer();
    if (!screenShaderMaterial || !target)
        return;
    const LifetimeWatch self = watch();
    target->bindFrameBufferTexture(originalSceneTexture);
    Render();
    target->unbindFramebuffers();
    if (self.alive())
        drawFilterPasses(target);
}

void Screen::drawFilterPasses(Renderer* target)
{
    Material* material = screenShaderMaterial;
    const size_t passes = static_cast<size_t>(material->getNumShaders());
    for (size_t i = 0; i < passes; ++i) {
        target->applyMaterial(material, localShaderOptions.get(static_cast<unsigned int>(i)),
                              static_cast<unsigned int>(i));
        if (i + 1 == passes) {
            target->loadIdentity();
            target->drawScreenQuad(target->getXRes(), target->getYRes());
        } else if (ShaderBinding* own = material->getShaderBinding(static_cast<unsigned int>(i))) {
            for (int j = 0; j < own->getNumOutTargetBindings(); ++j) {
                Texture* texture = own->getOutTargetBinding(static_cast<unsigned int>(j))->texture;
                if (!texture)
                    continue;
                target->bindFrameBufferTexture(texture);
                target->drawScreenQuad(texture->getWidth(), texture->getHeight());
                target->unbindFramebuffers();
            }
        }
        target->clearShader();
        target->loadIdentity();
        target->setOrthoMode(0, 0);
    }
}

}  // namespace Zarnock
