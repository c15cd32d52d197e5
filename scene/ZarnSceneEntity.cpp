#include "ZarnSceneEntity.h"

#include <algorithm>

#include "ZarnScene.h"

namespace Zarnock {

SceneEntity::SceneEntity() = default;

SceneEntity::~SceneEntity()
{
    // Each scene unlinks itself while it forgets this entity.
    while (!holdingScenes.empty())
        holdingScenes.back()->forgetEntity(this);
}

bool SceneEntity::testMouseCollision(Number, Number)
{
    return false;
}

void SceneEntity::linkScene(Scene* scene)
{
    if (std::find(holdingScenes.begin(), holdingScenes.end(), scene) == holdingScenes.end())
        holdingScenes.push_back(scene);
}

void SceneEntity::unlinkScene(Scene* scene)
{
    std::erase(holdingScenes, scene);
}

}  // namespace Zarnock
