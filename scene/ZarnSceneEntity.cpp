/*
 * Scene entities are never hit by mouse picking here; each linking scene is recorded once, and the
 * destructor notifies every scene still linked.
 */
#include "ZarnSceneEntity.h"

#include "ZarnScene.h"

namespace Zarnock {

SceneEntity::SceneEntity() = default;

SceneEntity::~SceneEntity()
{
    sceneLinks.tellHolders(this);
}

bool SceneEntity::testMouseCollision(Number, Number)
{
    return false;
}

void SceneEntity::linkScene(Scene* scene)
{
    if (!sceneLinks.has(scene))
        sceneLinks.add(scene);
}

void SceneEntity::unlinkScene(Scene* scene)
{
    sceneLinks.removeAll(scene);
}

}  // namespace Zarnock
