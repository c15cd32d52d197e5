// The codes of the renderer's state switches (fill, filtering, blending,
// depth test, fog), apart from the renderer itself so that classes that
// only store a code need not see the whole drawing interface.
#pragma once

namespace Zarnock {

enum RenderMode : int {
    RENDER_FILLED = 0,
    RENDER_WIREFRAME = 1,
};

enum TextureFilteringMode : int {
    FILTERING_NEAREST = 0,
    FILTERING_LINEAR = 1,
};

// Every value other than 1 and 2 blends as BLENDING_NORMAL.
enum BlendingMode : int {
    BLENDING_NORMAL = 0,
    BLENDING_ADDITIVE = 1,
    BLENDING_SATURATE = 2,
};

// Other values leave the depth function unchanged.
enum DepthFunction : int {
    DEPTH_GREATER = 0,
    DEPTH_LESS_EQUAL = 1,
};

// Every value other than 1 and 2 is linear fog.
enum FogMode : int {
    FOG_LINEAR = 0,
    FOG_EXP = 1,
    FOG_EXP2 = 2,
};

}  // namespace Zarnock
