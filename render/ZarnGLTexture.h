// The OpenGL texture: a GL texture object built from the CPU copy, and for
// render targets the framebuffer object it is attached to. The colour and
// depth textures of one render target share that framebuffer, which goes with
// the last of them. It tells the renderer that made it, while that lives,
// before its image changes or it goes. Create, upload and destroy with the
// renderer's context current; a render-target shell that never got GL names
// makes no GL call.
#pragma once

#include <memory>

#include "ZarnRenderModes.h"
#include "ZarnTexture.h"

namespace Zarnock {

class OpenGLRenderer;

class OpenGLTexture : public Texture {
public:
    // Stands for "no framebuffer" in getFrameBufferID.
    static constexpr unsigned int NO_FRAMEBUFFER = 999999;

    using RendererLink = std::weak_ptr<OpenGLRenderer>;

    // Uploads at once. The anisotropy amount is the creating renderer's at
    // creation and serves every later upload.
    OpenGLTexture(RendererLink renderer, unsigned int width, unsigned int height, const char* data,
                  bool clamp, bool createMipmaps, int filteringMode, int type,
                  Number anisotropyAmount);
    // A render-target shell: zero pixels, no GL texture until setGLInfo.
    OpenGLTexture(RendererLink renderer, unsigned int width, unsigned int height);
    ~OpenGLTexture() override;

    // A framebuffer name shared by the textures of one render target; when
    // the last holder lets go it deletes the framebuffer and the colour
    // texture given here (the one nobody asked for, if any).
    using SharedFramebuffer = std::shared_ptr<const unsigned int>;
    static SharedFramebuffer shareFramebuffer(unsigned int frameBufferID,
                                              unsigned int unownedColorTexture);

    // Takes both names; the texture alone deletes the framebuffer.
    void setGLInfo(unsigned int textureID, unsigned int frameBufferID);
    void setGLInfo(unsigned int textureID, SharedFramebuffer frameBuffer);
    unsigned int getTextureID() const { return textureID; }
    unsigned int getFrameBufferID() const;
    // Trades GL names, size and CPU copy with another render target, whose
    // destruction then deletes what this one held.
    void swapRenderTarget(OpenGLTexture& other);

    // Both re-specify the image under the same GL name. They do nothing on a
    // render-target texture: its pixels live in the GL texture only, and the
    // zero CPU copy would wipe what was drawn.
    void recreateFromImageData() override;
    void setTextureData(const char* data) override;

private:
    void tellRenderer(bool deleted) const;
    void upload() const;
    void uploadMipmaps() const;

    RendererLink renderer;
    unsigned int glTextureFormat = 0;  // both internal and source format
    int filteringMode = FILTERING_LINEAR;
    Number anisotropyAmount = 0;
    unsigned int textureID = 0;  // 0 until a GL texture exists
    SharedFramebuffer frameBuffer;
};

// Keeps the active texture unit's binding of one target (GL_TEXTURE_2D or
// GL_TEXTURE_CUBE_MAP) across an upload, so that making or re-uploading a
// texture never changes what the renderer believes is bound.
class GLTextureBindingKeeper {
public:
    explicit GLTextureBindingKeeper(unsigned int target);
    ~GLTextureBindingKeeper();
    GLTextureBindingKeeper(const GLTextureBindingKeeper&) = delete;
    GLTextureBindingKeeper& operator=(const GLTextureBindingKeeper&) = delete;

private:
    unsigned int target = 0;
    unsigned int boundName = 0;
};

}  // namespace Zarnock
