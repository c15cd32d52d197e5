// Drawing a subtree through the renderer, and depth masks.
//
// The state an entity sets (depth, alpha test, colour, blending, culling)
// stays set for whatever is drawn next; only the render mode is restored.
#include "ZarnEntity.h"

#include "ZarnLogger.h"
#include "ZarnMaskRun.h"
#include "ZarnRenderer.h"

namespace Zarnock {

void Entity::transformAndRender()
{
    if (!renderer || !enabled)
        return;
    MaskedDraw maskedDraw(*renderer);
    if (drawsAnything())
        maskedDraw.enter(hasMask ? maskEntity : nullptr);
    // After the mask, which turns colour back on as it ends.
    if (depthOnly)
        renderer->drawToColorBuffer(false);
    renderer->pushMatrix();
    if (ignoreParentMatrix && parentEntity) {
        const Matrix4 worldToParent = parentEntity->getConcatenatedMatrix().inverse();
        renderer->multModelviewMatrix(worldToParent);
        renderer->setCurrentModelMatrix(worldToParent);
    } else {
        renderer->multModelviewMatrix(transformMatrix);
        renderer->setCurrentModelMatrix(transformMatrix);
    }
    if (billboardMode) {
        renderer->billboardMatrixWithScale(getCompoundScale());
        if (billboardRoll)
            renderer->multModelviewMatrix(getConcatenatedRollMatrix());
    }
    applyRenderState();
    const int savedRenderMode = renderer->getRenderMode();
    renderer->setRenderMode(renderWireframe ? RENDER_WIREFRAME : RENDER_FILLED);
    if (visible)
        Render();
    if (visible || !visibilityAffectsChildren) {
        adjustMatrixForChildren();
        if (!drawChildren())
            return;
    }
    restoreAfterDraw(savedRenderMode);
}

bool Entity::drawsAnything() const
{
    return visible || (!visibilityAffectsChildren && !children.empty());
}

bool Entity::drawChildren()
{
    // Most entities drawn are leaves: no loop to open for them.
    if (children.empty())
        return true;
    const MaskRunLoop loop(renderer);
    return visitChildren([](Entity* child) { child->transformAndRender(); });
}

void Entity::applyRenderState()
{
    if (hasMask) {
        renderer->enableDepthWrite(false);
        renderer->enableDepthTest(true);
    } else {
        renderer->enableDepthWrite(depthWrite);
        renderer->enableDepthTest(depthTest);
    }
    renderer->enableAlphaTest(alphaTest);
    const Color combined = getCombinedColor();
    renderer->setVertexColor(combined.r, combined.g, combined.b, combined.a);
    renderer->setBlendingMode(blendingMode);
    renderer->enableBackfaceCulling(backfaceCulled);
}

// Depth writes come back on only after an entity whose own flag is off.
void Entity::restoreAfterDraw(int savedRenderMode)
{
    renderer->setRenderMode(savedRenderMode);
    renderer->popMatrix();
    if (!depthWrite)
        renderer->enableDepthWrite(true);
    if (depthOnly)
        renderer->drawToColorBuffer(true);
}

void Entity::setMask(Entity* mask)
{
    if (takeMask(mask))
        mask->prepareAsMask();
}

bool Entity::takeMask(Entity* mask)
{
    if (!mask)
        return false;
    // Drawing this entity draws its mask first: a mask that draws this
    // entity in turn would recurse forever.
    if (mask->drawsEntity(this)) {
        Logger::log("Refusing a mask that draws the masked entity\n");
        return false;
    }
    setMaskLink(mask);
    hasMask = true;
    return true;
}

void Entity::prepareAsMask()
{
    depthWrite = true;
    depthOnly = true;
    position.z = -1;
    matrixDirty = true;
    isMask = true;
    enabled = false;
}

void Entity::clearMask()
{
    if (maskEntity) {
        maskEntity->depthWrite = false;
        maskEntity->depthOnly = false;
        maskEntity->position.z = 0;
        maskEntity->matrixDirty = true;
        maskEntity->enabled = true;
    }
    setMaskLink(nullptr);
    hasMask = false;
    for (Entity* child : children)
        child->clearMask();
}

}  // namespace Zarnock
