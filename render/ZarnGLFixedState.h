// The part of the fixed-function GL state that the renderer sets per entity:
// capabilities, blend mode, depth mask and function, line width, the selected
// texture unit and the texture bound on unit 0. The renderer keeps two copies,
// what was asked for and what the context holds, and applies the difference
// only when a draw needs it. Reading and applying need the renderer's context
// current.
#pragma once

#include <array>

namespace Zarnock {

enum class GLCapability : int {
    Blend,
    DepthTest,
    AlphaTest,
    CullFace,
    LineSmooth,
    Fog,
    Lighting,
    ColorMaterial,
    Texture0,
    Texture1,
    Texture2,
    Texture3,
    Count,
};

struct GLFixedState {
    static constexpr int TEXTURE_UNITS = 4;
    // Held: the renderer must bind on unit 0 again. Wanted: no texture is
    // asked for; it never is while the held binding is known.
    static constexpr unsigned int UNKNOWN_TEXTURE = ~0u;

    // What the context holds now, but for the binding on unit 0, which is
    // UNKNOWN_TEXTURE: the renderer keeps its own record of what it bound.
    static GLFixedState read();
    // Sets in the context what differs from `held`, which the context holds,
    // and leaves activeTexture selected.
    void applyOver(const GLFixedState& held) const;

    bool isEnabled(GLCapability capability) const { return enabled[index(capability)]; }
    void setEnabled(GLCapability capability, bool on) { enabled[index(capability)] = on; }
    bool operator==(const GLFixedState&) const = default;

    std::array<bool, static_cast<int>(GLCapability::Count)> enabled{};
    // BLENDING_* of the blend function; -1 for a function the renderer never sets.
    int blendMode = -1;
    bool depthMask = true;
    unsigned int depthFunction = 0;
    // The renderer's alpha function (greater than 0.01) is in force.
    bool alphaFunctionSet = false;
    float lineWidth = 1.0f;
    // The selected texture unit, counted from 0.
    int activeTexture = 0;
    unsigned int texture0 = UNKNOWN_TEXTURE;

private:
    static int index(GLCapability capability) { return static_cast<int>(capability); }
};

}  // namespace Zarnock
