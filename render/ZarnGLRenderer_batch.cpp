// The copy of the context kept in step with the context, the gathering of
// draws into a batch, and the points where the context catches up.
#include "ZarnGLRenderer.h"

namespace Zarnock {

void OpenGLRenderer::setBatching(bool on)
{
    flushBatch();
    batchingEnabled = on;
}

void OpenGLRenderer::textureChanging(unsigned int textureID, bool deleted)
{
    flushBatch();
    if (deleted)
        mirror.textureDeleted(textureID);
}

void OpenGLRenderer::sync()
{
    flushBatch();
    mirror.sync();
}

void OpenGLRenderer::syncAndLapse()
{
    mirror.sync();
    mirror.forget();
}

void OpenGLRenderer::forgetCurrentTexture()
{
    currentTexture = nullptr;
    mirror.forgetBinding();
}

// The batch was gathered under the state the context holds.
void OpenGLRenderer::flushBatch()
{
    if (batch.isEmpty())
        return;
    mirror.loadIdentityForBatch();
    batch.flush(mirror.held().isEnabled(GLCapability::Texture0));
    colorTargetDrawn();
    ++batchCounts.batchesDrawn;
    mirror.forgetContextColor();
}

// Lit or shaded draws need the modelview in the context (normals, light
// positions, the shader's matrices); a texture on a further unit would read
// a current texture coordinate the batch does not know.
bool OpenGLRenderer::drawBatched(const GLDrawBatch::Source& source)
{
    if (!gathering() || !GLDrawBatch::gathers(source.glPrimitive))
        return false;
    const GLFixedState& wanted = mirror.wanted();
    const Matrix4& modelview = mirror.modelview();
    if (currentShaderModule || wanted.isEnabled(GLCapability::Lighting) ||
        !GLDrawBatch::isAffine(modelview))
        return false;
    for (GLCapability unit :
         {GLCapability::Texture1, GLCapability::Texture2, GLCapability::Texture3}) {
        if (wanted.isEnabled(unit))
            return false;
    }
    if (wanted.isEnabled(GLCapability::Texture0) && !source.texCoords)
        return false;
    if (source.count <= 0 || !source.positions)
        return true;
    if (!mirror.isStateSynced() || batch.isFull()) {
        flushBatch();
        mirror.syncState();
    }
    batch.add(source, modelview, mirror.color());
    ++batchCounts.gatheredDraws;
    return true;
}

}  // namespace Zarnock
