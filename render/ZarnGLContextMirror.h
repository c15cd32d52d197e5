// The OpenGL renderer's copy of its context: the modelview stack, the current
// colour and the fixed-function state as asked for and as held. Setters change
// the copy, sync brings the context up to it; forget lets the copy lapse when
// other GL code may have changed the context, and its next use reads the
// context back. Needs the context current, but for forget and forgetBinding.
#pragma once

#include <vector>

#include "ZarnGLFixedState.h"
#include "ZarnMatrix4.h"

namespace Zarnock {

class GLContextMirror {
public:
    // The state asked for, to change.
    GLFixedState& wanted()
    {
        readIfLapsed();
        return wantedState;
    }
    // The state the context holds.
    const GLFixedState& held()
    {
        readIfLapsed();
        return heldState;
    }
    bool isStateSynced() { return wanted() == heldState; }
    // Sets in the context the state asked for, and nothing else.
    void syncState();

    const Matrix4& modelview()
    {
        readIfLapsed();
        return modelviewStack.back();
    }
    // The top of the stack, to change.
    Matrix4& changeModelview()
    {
        readIfLapsed();
        modelviewStale = true;
        return modelviewStack.back();
    }
    void pushModelview();
    // Popping the last matrix does nothing, as the context's underflow does.
    void popModelview();
    // One matrix left, the context's, read at the next use.
    void restartModelviewStack();

    const float* color()
    {
        readIfLapsed();
        return currentColor;
    }
    void setColor(float r, float g, float b, float a);

    // The context gets what differs from the copy: the state, the top of the
    // stack and the colour.
    void sync();
    // The context's modelview becomes the identity, as a batch of eye-space
    // positions needs it.
    void loadIdentityForBatch();
    // After a draw with a colour array, which leaves the current colour undefined.
    void forgetContextColor() { colorStale = true; }

    void forget() { known = false; }
    // The next texture asked for on unit 0 is bound, whatever is bound now.
    void forgetBinding();
    // Deleting a texture unbinds it.
    void textureDeleted(unsigned int name);

private:
    void readIfLapsed()
    {
        if (!known)
            read();
    }
    void read();

    GLFixedState wantedState;
    GLFixedState heldState;
    std::vector<Matrix4> modelviewStack = std::vector<Matrix4>(1);
    float currentColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool known = false;
    // The context's modelview or colour differs from the copy.
    bool modelviewStale = false;
    bool colorStale = false;
};

}  // namespace Zarnock
