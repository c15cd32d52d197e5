#include "ZarnSceneEntity.h"

namespace Zarnock {

SceneEntity::SceneEntity() = default;

SceneEntity::~SceneEntity() = default;

bool SceneEntity::testMouseCollision(Number, Number)
{
    return false;
}

}  // namespace Zarnock
