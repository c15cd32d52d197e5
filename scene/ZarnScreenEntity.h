// The base of every 2D entity: an Entity placed in a screen's orthographic
// space that is also an event dispatcher. Entity is the first base and
// EventDispatcher the second, so a script handle to any screen entity is its
// Entity address; events it sends carry the address of its EventDispatcher part.
#pragma once

#include "ZarnEntity.h"
#include "ZarnEventDispatcher.h"

namespace Zarnock {

class ScreenEntity : public Entity, public EventDispatcher {
public:
    // Drawn without culling and without depth.
    ScreenEntity();
    ~ScreenEntity() override;
};

}  // namespace Zarnock
