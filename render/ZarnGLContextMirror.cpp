#include "ZarnGLContextMirror.h"

#include <algorithm>

#include <epoxy/gl.h>

namespace Zarnock {

// The binding on unit 0 is not read back: it stays the renderer's record.
void GLContextMirror::read()
{
    const unsigned int bound = heldState.texture0;
    heldState = GLFixedState::read();
    heldState.texture0 = bound;
    wantedState = heldState;
    glGetDoublev(GL_MODELVIEW_MATRIX, modelviewStack.back().ml);
    modelviewStale = false;
    glGetFloatv(GL_CURRENT_COLOR, currentColor);
    colorStale = false;
    known = true;
}

void GLContextMirror::syncState()
{
    if (!known || wantedState == heldState)
        return;
    wantedState.applyOver(heldState);
    heldState = wantedState;
}

void GLContextMirror::pushModelview()
{
    readIfLapsed();
    modelviewStack.push_back(modelviewStack.back());
}

void GLContextMirror::popModelview()
{
    readIfLapsed();
    if (modelviewStack.size() > 1) {
        modelviewStack.pop_back();
        modelviewStale = true;
    }
}

void GLContextMirror::restartModelviewStack()
{
    modelviewStack.assign(1, Matrix4());
    known = false;
}

void GLContextMirror::setColor(float r, float g, float b, float a)
{
    readIfLapsed();
    const float rgba[4] = {r, g, b, a};
    std::copy(rgba, rgba + 4, currentColor);
    colorStale = true;
}

// A lapsed copy has nothing to give: nothing was asked for since it lapsed.
void GLContextMirror::sync()
{
    if (!known)
        return;
    syncState();
    if (modelviewStale) {
        glLoadMatrixd(modelviewStack.back().ml);
        modelviewStale = false;
    }
    if (colorStale) {
        glColor4fv(currentColor);
        colorStale = false;
    }
}

void GLContextMirror::loadIdentityForBatch()
{
    glLoadIdentity();
    modelviewStale = true;
}

// A binding asked for and not yet made is still made; one made is not made
// again until a texture is asked for anew.
void GLContextMirror::forgetBinding()
{
    if (wantedState.texture0 == heldState.texture0)
        wantedState.texture0 = GLFixedState::UNKNOWN_TEXTURE;
    heldState.texture0 = GLFixedState::UNKNOWN_TEXTURE;
}

void GLContextMirror::textureDeleted(unsigned int name)
{
    if (heldState.texture0 == name)
        heldState.texture0 = 0;
    if (wantedState.texture0 == name)
        wantedState.texture0 = 0;
}

}  // namespace Zarnock
