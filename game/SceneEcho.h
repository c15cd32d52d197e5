// A scene entity that draws another entity at its own place: while the echo
// is drawn, the echoed entity hangs under it. Every exit marker of a level is
// an echo of its room's echo block, and scripts make their own. The echo never
// owns or deletes the echoed entity. Main thread; drawing needs the renderer.
#pragma once

#include "ZarnSceneEntity.h"

namespace Zarnock {

class SceneEcho : public SceneEntity {
public:
    // The unit box gives an echo its collision shape in a collision scene.
    explicit SceneEcho(Entity* echoed);

    Entity* getEntity() const { return echoed; }

    // Draws the echo with the echoed entity among its children, then gives
    // the echoed entity back to the parent it had.
    void transformAndRender() override;

private:
    // Whether hanging the echoed entity under this echo would make a cycle:
    // the echo itself, one of its ancestors, or an entity that draws the echo.
    bool echoesItsOwnLine() const;

    Entity* echoed = nullptr;
};

}  // namespace Zarnock
