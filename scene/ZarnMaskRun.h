// Entities clipped by one mask and drawn one after another share its set-up:
// the first clears the depth buffer and draws the mask into it, the others
// find it standing there, and it is taken down once (the depth cleared, the
// depth function back to LESS_EQUAL), before anything not under it draws or
// as the drawing loop around them ends. The record of the standing mask is
// the renderer's (Renderer::MaskRun). Engine thread.
#pragma once

#include "ZarnLifetime.h"

namespace Zarnock {

class Entity;
class Renderer;

// Around a loop that draws entities in turn (a screen's, a scene's, an
// entity's children): the mask its entities left standing is taken down as
// the loop ends, however it ends. A null renderer does nothing.
class MaskRunLoop {
public:
    explicit MaskRunLoop(Renderer* loopRenderer);
    ~MaskRunLoop();
    MaskRunLoop(const MaskRunLoop&) = delete;
    MaskRunLoop& operator=(const MaskRunLoop&) = delete;

private:
    Renderer* renderer;
};

// The mask's part of one entity's draw, from before its transform until its
// children are drawn; it outlives the entity when a child deletes it. An
// entity that draws nothing takes no part: it neither draws a mask nor
// takes one down.
class MaskedDraw {
public:
    explicit MaskedDraw(Renderer& drawingRenderer) : renderer(drawingRenderer) {}
    // Leaves the mask standing for the masked entities that follow, unless
    // what drew inside may have written depth of its own, this draw began
    // inside another masked one, or no loop is there to take it down.
    ~MaskedDraw();
    MaskedDraw(const MaskedDraw&) = delete;
    MaskedDraw& operator=(const MaskedDraw&) = delete;

    // Before the entity's transform, in its parent's space. Null for an
    // unmasked entity, which takes down a mask its siblings left standing.
    void enter(Entity* mask);

private:
    enum class Part { None, Joined, Started, StartedInside };

    void drawMask(Entity* mask);

    Renderer& renderer;
    Part part = Part::None;
    LifetimeWatch maskLife;
};

}  // namespace Zarnock
