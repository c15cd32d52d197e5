// A 3D line segment between two fixed points, or between the world positions
// of two entities, recomputed every time it is drawn. The line owns its
// two-vertex mesh; it does not own the entities it follows, and once either
// of them is deleted it draws its fixed points. Its end points are world
// coordinates whatever its parent. Main thread.
#pragma once

#include "ZarnLifetime.h"
#include "ZarnSceneEntity.h"
#include "ZarnVector3.h"

namespace Zarnock {

class Mesh;

class SceneLine : public SceneEntity {
public:
    // Follows the two entities; with either null, or once either is
    // deleted, it draws its fixed points, both at the origin.
    SceneLine(SceneEntity* entity1, SceneEntity* entity2);
    SceneLine(const Vector3& start, const Vector3& end);
    ~SceneLine() override;

    void Render() override;

private:
    Mesh* mesh = nullptr;
    Vector3 start;
    Vector3 end;
    SceneEntity* entity1 = nullptr;
    SceneEntity* entity2 = nullptr;
    LifetimeWatch entity1Life;
    LifetimeWatch entity2Life;
};

}  // namespace Zarnock
