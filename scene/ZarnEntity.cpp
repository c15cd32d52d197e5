#include "ZarnEntity.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "ZarnLogger.h"

namespace Zarnock {

namespace {

// The longest of the three axis rows: for scale x rotation, as an entity's
// matrix is built, its largest scale.
Number largestAxisScale(const Matrix4& m)
{
    Number longestSquared = 0;
    for (int row = 0; row < 3; ++row)
        longestSquared = std::max(
            longestSquared, m[row][0] * m[row][0] + m[row][1] * m[row][1] + m[row][2] * m[row][2]);
    return std::sqrt(longestSquared);
}

}  // namespace

Entity::Entity() = default;

// Clears every link other entities hold to this one (parent's child entries,
// children's parent links, mask users), then releases its own.
Entity::~Entity()
{
    lifetime.end();
    linkedFrom.tellHolders(this);
    for (Entity* child : children) {
        dropLinkTo(child);
        --child->timesListed;
    }
    children.clear();
    setParentLink(nullptr);
    setMaskLink(nullptr);
}

void Entity::addChild(Entity* child)
{
    if (!child)
        return;
    // The parent chain and the drawing walk must both stay free of cycles,
    // or every walk over them would recurse forever.
    if (hasAncestor(child) || child->drawsEntity(this)) {
        Logger::log("Refusing to add an entity as a child of itself or of its own descendant\n");
        return;
    }
    child->setRenderer(renderer);
    child->setParentLink(this);
    children.push_back(child);
    ++child->timesListed;
    child->listedByParent = true;
    noteLinkTo(child);
    // The mask as it stands: preparing it again would undo what the author
    // did to it since, such as standing it in front on a screen.
    if (hasMask)
        child->takeMask(maskEntity);
}

void Entity::removeChild(Entity* child)
{
    const auto removed = std::erase(children, child);
    if (removed == 0)
        return;
    for (size_t i = 0; i < removed; ++i)
        dropLinkTo(child);
    child->timesListed -= static_cast<int>(removed);
    if (child->parentEntity == this)
        child->listedByParent = false;
}

void Entity::setParentEntity(Entity* parent)
{
    if (parent && (parent == this || parent->hasAncestor(this))) {
        Logger::log("Refusing to make an entity its own ancestor\n");
        return;
    }
    setParentLink(parent);
    listedByParent = parent && std::find(parent->children.begin(), parent->children.end(), this) !=
                                   parent->children.end();
}

// Every entity that lists this one holds a link to it. Only an entity listed
// by some other than its linked parent is searched for: most are not.
Entity* Entity::findListingEntity() const
{
    for (Entity* holder : linkedFrom.getHolders()) {
        if (std::find(holder->children.begin(), holder->children.end(), this) !=
            holder->children.end())
            return holder;
    }
    return nullptr;
}

Entity* Entity::getChildAtIndex(unsigned int index) const
{
    return index < children.size() ? children[index] : nullptr;
}

void Entity::setRenderer(Renderer* newRenderer)
{
    this->renderer = newRenderer;
    for (Entity* child : children)
        child->setRenderer(newRenderer);
}

void Entity::renderChildren()
{
    drawChildren();
}

void Entity::doUpdates()
{
    const LifetimeWatch self = lifetime.watch();
    Update();
    if (self.alive())
        visitChildren([](Entity* child) { child->doUpdates(); });
}

void Entity::updateEntityMatrix()
{
    refreshTransformMatrix();
    visitChildren([](Entity* child) { child->updateEntityMatrix(); });
}

bool Entity::hasAncestor(const Entity* entity) const
{
    for (const Entity* up = parentEntity; up; up = up->parentEntity) {
        if (up == entity)
            return true;
    }
    return false;
}

// Depth first over children and masks, each entity once: shared subtrees
// would otherwise be walked once per path.
bool Entity::drawsEntity(const Entity* target) const
{
    std::vector<const Entity*> pending = {this};
    std::unordered_set<const Entity*> seen;
    while (!pending.empty()) {
        const Entity* entity = pending.back();
        pending.pop_back();
        if (entity == target)
            return true;
        if (!seen.insert(entity).second)
            continue;
        pending.insert(pending.end(), entity->children.begin(), entity->children.end());
        if (entity->maskEntity)
            pending.push_back(entity->maskEntity);
    }
    return false;
}

void Entity::setParentLink(Entity* parent)
{
    dropLinkTo(parentEntity);
    parentEntity = parent;
    listedByParent = false;
    noteLinkTo(parent);
}

void Entity::setMaskLink(Entity* mask)
{
    dropLinkTo(maskEntity);
    maskEntity = mask;
    noteLinkTo(mask);
}

void Entity::noteLinkTo(Entity* target)
{
    if (target)
        target->linkedFrom.add(this);
}

void Entity::dropLinkTo(Entity* target)
{
    if (target)
        target->linkedFrom.remove(this);
}

void Entity::forgetLink(Entity* dying)
{
    removeChild(dying);
    if (parentEntity == dying)
        setParentLink(nullptr);
    if (maskEntity == dying) {
        setMaskLink(nullptr);
        hasMask = false;
    }
}

void Entity::setColor(Number r, Number g, Number b, Number a)
{
    color.setColor(r, g, b, a);
}

void Entity::setColor(Color newColor)
{
    this->color = newColor;
}

void Entity::setColorInt(int r, int g, int b, int a)
{
    color.setColorRGBA(r, g, b, a);
}

Color Entity::getCombinedColor() const
{
    if (parentEntity && parentEntity->colorAffectsChildren)
        return color * parentEntity->getCombinedColor();
    return color;
}

void Entity::setBlendingMode(int mode)
{
    blendingMode = mode;
}

void Entity::setBBoxRadius(Number radius)
{
    bBoxRadius = radius;
}

Number Entity::getBBoxRadius()
{
    Number radius = bBoxRadius;
    for (Entity* child : children) {
        const Number childRadius = child->getCompoundBBoxRadius();
        if (childRadius > radius)
            radius = childRadius;
    }
    return radius;
}

Number Entity::getCompoundBBoxRadius()
{
    refreshTransformMatrix();
    return transformMatrix.getPosition().length() +
           getBBoxRadius() * largestAxisScale(transformMatrix);
}

Number Entity::getLargestWorldScale()
{
    Number scaleFactor = 1;
    bool drawnChain = false;
    for (Entity* up = this; up;) {
        up->refreshTransformMatrix();
        scaleFactor *= largestAxisScale(up->transformMatrix);
        // From an entity moved by physics on, the parents that draw each.
        drawnChain = drawnChain || up->isMovedByPhysics();
        up = drawnChain ? up->getDrawingParent() : up->parentEntity;
    }
    return scaleFactor;
}

String Entity::getEntityProp(const String& name) const
{
    for (const EntityProp& prop : entityProps) {
        if (prop.name == name)
            return prop.value;
    }
    return "null";
}

}  // namespace Zarnock
