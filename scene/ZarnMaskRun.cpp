#include "ZarnMaskRun.h"

#include "ZarnEntity.h"
#include "ZarnRenderer.h"

namespace Zarnock {

namespace {

// Left standing by draws that have all ended.
bool isPending(const Renderer::MaskRun& run)
{
    return run.standing && run.openDraws == 0;
}

void takeDown(Renderer& renderer)
{
    Renderer::MaskRun& run = renderer.getMaskRun();
    run.standing = false;
    run.mask = LifetimeWatch();
    run.depthTouched = false;
    renderer.clearBuffer(false, true);
    renderer.setDepthFunction(DEPTH_LESS_EQUAL);
}

}  // namespace

MaskRunLoop::MaskRunLoop(Renderer* loopRenderer) : renderer(loopRenderer)
{
    if (renderer)
        ++renderer->getMaskRun().openLoops;
}

MaskRunLoop::~MaskRunLoop()
{
    if (!renderer)
        return;
    --renderer->getMaskRun().openLoops;
    if (isPending(renderer->getMaskRun()))
        takeDown(*renderer);
}

// The mask is identified by its life, not its address: it may have died
// between two draws and another entity taken its place. An update between
// two draws may also have moved it.
void MaskedDraw::enter(Entity* mask)
{
    Renderer::MaskRun& run = renderer.getMaskRun();
    if (!mask) {
        if (isPending(run))
            takeDown(renderer);
        else if (run.standing)
            run.depthTouched = true;
        return;
    }
    maskLife = mask->watchLife();
    if (run.standing && run.mask.watchesSameLifeAs(maskLife) &&
        run.maskMatrix == mask->getTransformMatrix()) {
        part = Part::Joined;
    } else {
        if (isPending(run))
            takeDown(renderer);
        part = run.openDraws > 0 ? Part::StartedInside : Part::Started;
        drawMask(mask);
        run.standing = true;
        run.mask = maskLife;
        run.maskMatrix = mask->getTransformMatrix();
        run.depthTouched = false;
    }
    ++run.openDraws;
}

// A mask started inside another's draw clears the other's depth away.
void MaskedDraw::drawMask(Entity* mask)
{
    renderer.getMaskRun().standing = false;
    renderer.clearBuffer(false, true);
    mask->enabled = true;
    mask->transformAndRender();
    mask->enabled = false;
    renderer.setDepthFunction(DEPTH_GREATER);
}

MaskedDraw::~MaskedDraw()
{
    if (part == Part::None)
        return;
    Renderer::MaskRun& run = renderer.getMaskRun();
    --run.openDraws;
    // Taken down, or replaced by a mask started inside this draw, which
    // took itself down.
    if (!run.standing || !run.mask.watchesSameLifeAs(maskLife))
        return;
    const bool lastOpen = run.openDraws == 0;
    if (part == Part::StartedInside || (lastOpen && (run.depthTouched || run.openLoops == 0)))
        takeDown(renderer);
}

}  // namespace Zarnock
