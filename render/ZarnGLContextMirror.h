// The OpenGL renderer's copy of the context it draws with: the modelview
// stack, the current colour and the per-entity fixed-function state, both as
// asked for and as the context holds it. The renderer's setters change only
// the copy; sync makes the context hold what was asked for. When GL code
// other than the renderer's may have changed the context, forget lets the
// copy lapse, and its next use reads the context back first. Owned by the
// renderer; every call but forget and forgetBinding needs its context current.
#pragma once

#include <vector>

#include "ZarnGLFixedState.h"
#include "ZarnMatrix4.h"

namespace Zarnock {

class GLContextMirror {
public:
    // The state asked for, to change.
    GLFixedState& wanted();
    // The state the context holds.
    const GLFixedState& held();
    bool isStateSynced();
    // Sets in the context the state asked for, and nothing else.
    void syncState();

    const Matrix4& modelview();
    // The top of the stack, to change.
    Matrix4& changeModelview();
    void pushModelview();
    // Popping the last matrix does nothing, as the context's underflow does.
    void popModelview();
    // One matrix left, the context's, read at the next use.
    void restartModelviewStack();

    const float* color();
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
    bool isKnown() const { return known; }
    // The next texture asked for on unit 0 is bound, whatever is bound now.
    void forgetBinding();
    // Deleting a texture unbinds it.
    void textureDeleted(unsigned int name);

private:
    void readIfLapsed();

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
