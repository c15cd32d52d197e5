// Batching: the CPU copies of the modelview, colour and state kept within a
// frame, the gathering of draws and the points where the context catches up.
#include "ZarnGLRenderer.h"

#include <epoxy/gl.h>

#include "ZarnGLRendererScope.h"

namespace Zarnock {

namespace {

// The renderer whose frame is open with batching on; textures tell it before
// they change under its gathered draws.
OpenGLRenderer* framingRenderer = nullptr;

}  // namespace

// The context may be gone already: a frame still open is dropped, not drawn.
OpenGLRenderer::~OpenGLRenderer()
{
    if (framingRenderer == this)
        framingRenderer = nullptr;
}

OpenGLRenderer::ImmediateScope::ImmediateScope(OpenGLRenderer& drawing)
    : renderer(drawing), wasDeferring(drawing.deferring())
{
    if (wasDeferring)
        renderer.prepareImmediate();
    ++renderer.immediateDepth;
}

OpenGLRenderer::ImmediateScope::~ImmediateScope()
{
    --renderer.immediateDepth;
    if (wasDeferring)
        renderer.rereadState();
}

void OpenGLRenderer::setBatching(bool on)
{
    if (on == batchingEnabled)
        return;
    if (deferring())
        prepareImmediate();
    batchingEnabled = on;
    if (deferring()) {
        modelviewStack.assign(1, Matrix4());
        rereadState();
    }
    framingRenderer = deferring() ? this : nullptr;
}

void OpenGLRenderer::textureChanging(unsigned int textureID, bool deleted)
{
    OpenGLRenderer* renderer = framingRenderer;
    if (!renderer)
        return;
    renderer->flushBatch();
    if (deleted)
        renderer->forgetTextureID(textureID);
}

// Deleting a bound texture leaves unit 0 with texture 0.
void OpenGLRenderer::forgetTextureID(unsigned int textureID)
{
    if (heldState.texture0 == textureID)
        heldState.texture0 = 0;
    if (wantedState.texture0 == textureID)
        wantedState.texture0 = 0;
}

void OpenGLRenderer::beginDeferredFrame()
{
    inFrame = true;
    modelviewStack.assign(1, Matrix4());
    rereadState();
    framingRenderer = this;
}

void OpenGLRenderer::endDeferredFrame()
{
    if (deferring())
        prepareImmediate();
    inFrame = false;
    if (framingRenderer == this)
        framingRenderer = nullptr;
}

void OpenGLRenderer::prepareImmediate()
{
    flushBatch();
    applyState();
    if (modelviewStale) {
        glLoadMatrixd(modelview().ml);
        modelviewStale = false;
        contextModelviewIdentity = false;
    }
    if (colorStale) {
        glColor4fv(currentColor);
        colorStale = false;
    }
}

void OpenGLRenderer::rereadState()
{
    heldState = GLFixedState::read();
    wantedState = heldState;
    GLdouble matrix[16] = {};
    glGetDoublev(GL_MODELVIEW_MATRIX, matrix);
    modelview() = Matrix4(matrix);
    modelviewStale = false;
    contextModelviewIdentity = false;
    glGetFloatv(GL_CURRENT_COLOR, currentColor);
    colorStale = false;
}

void OpenGLRenderer::flushBatch()
{
    if (batch.isEmpty())
        return;
    // The gathered positions are in eye space already.
    if (!contextModelviewIdentity) {
        glLoadIdentity();
        contextModelviewIdentity = true;
    }
    modelviewStale = true;
    batch.flush(heldState.isEnabled(GLCapability::Texture0));
    ++batchCounts.batchesDrawn;
    // The colour array leaves the context's current colour undefined.
    colorStale = true;
}

void OpenGLRenderer::applyState()
{
    if (wantedState == heldState)
        return;
    wantedState.applyOver(heldState);
    heldState = wantedState;
}

void OpenGLRenderer::setCapabilityState(GLCapability capability, unsigned int name, bool enable)
{
    if (deferring())
        wantedState.setEnabled(capability, enable);
    else if (enable)
        glEnable(name);
    else
        glDisable(name);
}

// Lit or shaded draws need the modelview in the context (normals, light
// positions, the shader's matrices); a texture on a further unit would read
// a current texture coordinate the batch does not know.
bool OpenGLRenderer::drawBatched(const GLDrawBatch::Source& source)
{
    if (!GLDrawBatch::gathers(source.glPrimitive))
        return false;
    if (currentShaderModule || wantedState.isEnabled(GLCapability::Lighting) ||
        !GLDrawBatch::isAffine(modelview()))
        return false;
    for (GLCapability unit :
         {GLCapability::Texture1, GLCapability::Texture2, GLCapability::Texture3}) {
        if (wantedState.isEnabled(unit))
            return false;
    }
    if (wantedState.isEnabled(GLCapability::Texture0) && !source.texCoords)
        return false;
    if (source.count <= 0 || !source.positions)
        return true;
    if (!(wantedState == heldState) || batch.isFull()) {
        flushBatch();
        applyState();
    }
    batch.add(source, modelview(), currentColor);
    ++batchCounts.gatheredDraws;
    return true;
}

}  // namespace Zarnock
