// The base of every 3D entity: an Entity that is also an event dispatcher.
// Entity is the first base and EventDispatcher the second, so a script handle
// to any scene entity is its Entity address; events it sends carry the
// address of its EventDispatcher part. Scenes keep and draw scene entities;
// an entity that dies leaves the lists of every scene holding it.
#pragma once

#include "ZarnEntity.h"
#include "ZarnEventDispatcher.h"

namespace Zarnock {

class Scene;

class SceneEntity : public Entity, public EventDispatcher {
public:
    SceneEntity();
    ~SceneEntity() override;

    // Picking hook of the scene; nothing is hit here.
    virtual bool testMouseCollision(Number x, Number y);

    // Drawn into spot-light shadow maps.
    bool castShadows = true;

    // Kept by Scene: the scenes whose lists hold this entity, or that keep
    // something for it beside them, each once.
    void linkScene(Scene* scene);
    void unlinkScene(Scene* scene);
    // How many scenes still hold it: none once each of them has died.
    size_t getHoldingSceneCount() const { return sceneLinks.getHolders().size(); }

private:
    friend class Scene;
    BackLinks<SceneEntity, Scene> sceneLinks;
};

}  // namespace Zarnock
