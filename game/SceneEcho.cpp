#include "SceneEcho.h"

namespace Zarnock {

SceneEcho::SceneEcho(Entity* newEchoed) : echoed(newEchoed)
{
    bBox = Vector3(1, 1, 1);
}

bool SceneEcho::echoesItsOwnLine() const
{
    for (const Entity* up = this; up; up = up->getParentEntity()) {
        if (up == echoed)
            return true;
    }
    return false;
}

// Removing a child keeps its parent link, so an echoed entity without a
// parent ends up linked to, and between drawings listed by, the echo that
// drew it last; what is drawn is the same either way.
void SceneEcho::transformAndRender()
{
    // An entity of the echo's own line cannot hang under it; borrowing it
    // would only move it to the end of its parent's list, where it is drawn
    // a second time.
    if (!echoed || echoesItsOwnLine()) {
        Entity::transformAndRender();
        return;
    }
    Entity* parent = echoed->getParentEntity();
    if (parent)
        parent->removeChild(echoed);
    addChild(echoed);
    Entity::transformAndRender();
    removeChild(echoed);
    if (parent)
        parent->addChild(echoed);
}

}  // namespace Zarnock
