// Pauses batching while a renderer operation talks to the context directly:
// on entry the context catches up with everything asked for, on leaving the
// renderer reads back what the operation changed. Nests.
#pragma once

#include "ZarnGLRenderer.h"

namespace Zarnock {

class OpenGLRenderer::ImmediateScope {
public:
    explicit ImmediateScope(OpenGLRenderer& drawing);
    ~ImmediateScope();
    ImmediateScope(const ImmediateScope&) = delete;
    ImmediateScope& operator=(const ImmediateScope&) = delete;

private:
    OpenGLRenderer& renderer;
    const bool wasDeferring;
};

}  // namespace Zarnock
