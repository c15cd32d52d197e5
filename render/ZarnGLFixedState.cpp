/*
 * Reads the tracked fixed-function state back from the context and sets in it only what differs
 * between two copies. read queries the capabilities, each unit's GL_TEXTURE_2D enable, and the
 * blend, depth, alpha-test and line-width settings, then selects the original unit again.
 * applyOver compares field by field against the held copy and makes GL calls only for changed
 * fields. Unit switches go through a selector, so each change of unit costs one glActiveTexture.
 */
#include "ZarnGLFixedState.h"

#include <epoxy/gl.h>

#include "ZarnRenderer.h"

namespace Zarnock {

namespace {

// The order matches GLCapability from Blend to ColorMaterial; the texture capabilities that follow
// map to GL_TEXTURE_2D on their own unit.
constexpr GLenum kCapabilityNames[] = {
    GL_BLEND,       GL_DEPTH_TEST, GL_ALPHA_TEST, GL_CULL_FACE,
    GL_LINE_SMOOTH, GL_FOG,        GL_LIGHTING,   GL_COLOR_MATERIAL,
};
constexpr GLfloat kAlphaReference = 0.01f;

constexpr int kFirstTextureCapability = static_cast<int>(GLCapability::Texture0);

// Selects each unit once however often it is asked for.
class TextureUnitSelector {
public:
    explicit TextureUnitSelector(int selectedUnit) : selected(selectedUnit) {}
    void select(int unit)
    {
        if (unit == selected)
            return;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        selected = unit;
    }

private:
    int selected;
};

GLint getInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

int readBlendMode()
{
    const GLint source = getInteger(GL_BLEND_SRC_RGB);
    const GLint destination = getInteger(GL_BLEND_DST_RGB);
    // Only a function with equal colour and alpha factors can match a mode; separate functions
    // read as -1.
    if (source != getInteger(GL_BLEND_SRC_ALPHA) || destination != getInteger(GL_BLEND_DST_ALPHA))
        return -1;
    if (source == GL_SRC_ALPHA && destination == GL_ONE_MINUS_SRC_ALPHA)
        return BLENDING_NORMAL;
    if (source == GL_SRC_ALPHA && destination == GL_ONE)
        return BLENDING_ADDITIVE;
    if (source == GL_SRC_ALPHA_SATURATE && destination == GL_ONE)
        return BLENDING_SATURATE;
    return -1;
}

bool readAlphaFunction()
{
    GLfloat reference = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &reference);
    // The comparison is exact, so only the reference that applyAlphaFunction sets reads as the
    // renderer's function.
    return getInteger(GL_ALPHA_TEST_FUNC) == GL_GREATER && reference == kAlphaReference;
}

// The blend function of a BLENDING_* mode; any other value blends as normal.
void applyBlendMode(int blendingMode)
{
    switch (blendingMode) {
    case BLENDING_ADDITIVE:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case BLENDING_SATURATE:
        glBlendFunc(GL_SRC_ALPHA_SATURATE, GL_ONE);
        break;
    default:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
}

void applyAlphaFunction()
{
    glAlphaFunc(GL_GREATER, kAlphaReference);
}

}  // namespace

GLFixedState GLFixedState::read()
{
    GLFixedState state;
    int i = 0;
    for (GLenum name : kCapabilityNames)
        state.enabled[i++] = glIsEnabled(name);
    const GLint activeUnit = getInteger(GL_ACTIVE_TEXTURE);
    // GL reports the unit as an enum; the copy counts from 0.
    state.activeTexture = activeUnit - GL_TEXTURE0;
    // i carries on past the eight named capabilities, so unit 0 lands at Texture0.
    for (int unit = 0; unit < TEXTURE_UNITS; ++unit, ++i) {
        glActiveTexture(GL_TEXTURE0 + unit);
        state.enabled[i] = glIsEnabled(GL_TEXTURE_2D);
    }
    glActiveTexture(static_cast<GLenum>(activeUnit));
    state.blendMode = readBlendMode();
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    state.depthMask = mask == GL_TRUE;
    state.depthFunction = static_cast<unsigned int>(getInteger(GL_DEPTH_FUNC));
    state.alphaFunctionSet = readAlphaFunction();
    glGetFloatv(GL_LINE_WIDTH, &state.lineWidth);
    return state;
}

void GLFixedState::applyOver(const GLFixedState& held) const
{
    // The selector starts from the held unit, so selecting that unit issues no call.
    TextureUnitSelector units(held.activeTexture);
    for (int i = 0; i < static_cast<int>(GLCapability::Count); ++i) {
        if (enabled[i] == held.enabled[i])
            continue;
        GLenum name = GL_TEXTURE_2D;
        if (i >= kFirstTextureCapability)
            units.select(i - kFirstTextureCapability);
        else
            name = kCapabilityNames[i];
        if (enabled[i])
            glEnable(name);
        else
            glDisable(name);
    }
    if (texture0 != held.texture0) {
        units.select(0);
        glBindTexture(GL_TEXTURE_2D, texture0);
    }
    units.select(activeTexture);
    // A wanted mode of -1 is never applied, so a blend function the renderer did not set stays in
    // the context.
    if (blendMode != held.blendMode && blendMode >= 0)
        applyBlendMode(blendMode);
    if (depthMask != held.depthMask)
        glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
    if (depthFunction != held.depthFunction)
        glDepthFunc(depthFunction);
    // The function is only ever set, never undone: a wanted copy with alphaFunctionSet false
    // issues no call.
    if (alphaFunctionSet && !held.alphaFunctionSet)
        applyAlphaFunction();
    if (lineWidth != held.lineWidth)
        glLineWidth(lineWidth);
}

}  // namespace Zarnock
