/*
 * Turns the CPU pixel copy kept by Texture into a GL texture object and keeps it in step with that
 * copy. The first constructor uploads at once; setTextureData and recreateFromImageData later
 * re-specify the image under the same GL name. Each re-upload first tells the creating renderer
 * through tellRenderer, if that renderer still lives. It then saves the active 2D binding in a
 * GLTextureBindingKeeper, whose destructor restores the binding at scope end. Render targets get
 * their names through setGLInfo and share a heap-held framebuffer name, which is deleted with its
 * last holder; while one is held, re-uploads are skipped.
 */
#include "ZarnGLTexture.h"

#include <cstring>
#include <utility>

// epoxy first: it stands in for GL/gl.h, which GLU would otherwise include.
#include <epoxy/gl.h>
#include <GL/glu.h>

#include "ZarnGLRenderer.h"
#include "ZarnImage.h"

namespace Zarnock {

namespace {

GLenum formatForPixelSize(int pixelSize)
{
    // Any pixel size but 3 maps to RGBA, so a 4-byte image uploads as GL_RGBA.
    return pixelSize == 3 ? GL_RGB : GL_RGBA;
}

GLenum bindingQueryFor(GLenum target)
{
    // Every target but the cube map is queried as the 2D binding.
    return target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D;
}

// Acts on whatever is bound to GL_TEXTURE_2D on the active unit, so callers bind the texture
// first.
void setMinMagFilters(GLint minFilter, GLint magFilter)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

}  // namespace

GLTextureBindingKeeper::GLTextureBindingKeeper(unsigned int newTarget) : target(newTarget)
{
    GLint name = 0;
    // Records the name bound now, 0 included; the destructor rebinds exactly that name.
    glGetIntegerv(bindingQueryFor(newTarget), &name);
    boundName = static_cast<unsigned int>(name);
}

GLTextureBindingKeeper::~GLTextureBindingKeeper()
{
    glBindTexture(target, boundName);
}

OpenGLTexture::OpenGLTexture(RendererLink madeBy, unsigned int newWidth, unsigned int newHeight,
                             const char* data, bool newClamp, bool newCreateMipmaps,
                             int newFilteringMode, int type, Number newAnisotropyAmount)
    : Texture(newWidth, newHeight, data, newClamp, newCreateMipmaps, type),
      renderer(std::move(madeBy)),
      glTextureFormat(formatForPixelSize(pixelSize)),
      filteringMode(newFilteringMode),
      anisotropyAmount(newAnisotropyAmount)
{
    recreateFromImageData();
}

// No GL call here: textureID stays 0 until setGLInfo, so destroying an unused shell deletes
// nothing.
OpenGLTexture::OpenGLTexture(RendererLink madeBy, unsigned int newWidth, unsigned int newHeight)
    : Texture(newWidth, newHeight, nullptr, true, true, PIXEL_RGBA),
      renderer(std::move(madeBy)),
      glTextureFormat(GL_RGBA)
{
}

OpenGLTexture::~OpenGLTexture()
{
    // Only a texture that got a GL name tells the renderer and deletes it. The framebuffer holder
    // is released afterwards, when the member is destroyed, and frees the framebuffer only if this
    // was its last holder.
    if (textureID != 0) {
        tellRenderer(true);
        glDeleteTextures(1, &textureID);
    }
}

void OpenGLTexture::tellRenderer(bool deleted) const
{
    // A renderer already destroyed makes lock yield null, and it is not told.
    if (const std::shared_ptr<OpenGLRenderer> madeBy = renderer.lock())
        madeBy->textureChanging(textureID, deleted);
}

OpenGLTexture::SharedFramebuffer OpenGLTexture::shareFramebuffer(unsigned int frameBufferID,
                                                                 unsigned int unownedColorTexture)
{
    // The name lives on the heap so the deleter can free it after deleting the framebuffer and,
    // when nonzero, the captured colour texture.
    return SharedFramebuffer(new unsigned int(frameBufferID),
                             [unownedColorTexture](const unsigned int* name) {
                                 glDeleteFramebuffersEXT(1, name);
                                 if (unownedColorTexture != 0)
                                     glDeleteTextures(1, &unownedColorTexture);
                                 delete name;
                             });
}

void OpenGLTexture::setGLInfo(unsigned int newTextureID, unsigned int frameBufferID)
{
    // NO_FRAMEBUFFER maps to an empty holder; any other name gets a fresh holder with no extra
    // colour texture, so this texture is its sole owner.
    setGLInfo(newTextureID,
              frameBufferID == NO_FRAMEBUFFER ? nullptr : shareFramebuffer(frameBufferID, 0));
}

void OpenGLTexture::setGLInfo(unsigned int newTextureID, SharedFramebuffer newFrameBuffer)
{
    this->textureID = newTextureID;
    this->frameBuffer = std::move(newFrameBuffer);
}

void OpenGLTexture::swapRenderTarget(OpenGLTexture& other)
{
    swapImage(other);
    std::swap(textureID, other.textureID);
    std::swap(frameBuffer, other.frameBuffer);
}

unsigned int OpenGLTexture::getFrameBufferID() const
{
    // With no holder, answers NO_FRAMEBUFFER rather than 0.
    return frameBuffer ? *frameBuffer : NO_FRAMEBUFFER;
}

void OpenGLTexture::recreateFromImageData()
{
    if (frameBuffer)
        return;
    // Draws gathered with the old image are made with it.
    tellRenderer(false);
    // The GL name is kept and its image specified anew, so every unit the
    // texture is bound to, and the renderer's record of what is bound, stay
    // true through a re-upload.
    GLTextureBindingKeeper keeper(GL_TEXTURE_2D);
    // Only the first upload creates a name; later ones reuse it.
    if (textureID == 0)
        glGenTextures(1, &textureID);
    glBindTexture(GL_TEXTURE_2D, textureID);

    // Wrap is set on every upload, so a changed clamp flag takes effect on the next recreate.
    const GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);

    switch (filteringMode) {
    case FILTERING_NEAREST:
        setMinMagFilters(GL_NEAREST, GL_NEAREST);
        upload();
        break;
    case FILTERING_LINEAR:
        // Anisotropy is set only for linear filtering; a non-positive amount leaves the texture's
        // setting untouched.
        if (anisotropyAmount > 0) {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            static_cast<GLfloat>(anisotropyAmount));
        }
        // A mipmap minification filter samples between levels, so the whole chain must exist;
        // uploadMipmaps builds it from the base image.
        if (createMipmaps) {
            setMinMagFilters(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
            uploadMipmaps();
        } else {
            setMinMagFilters(GL_LINEAR, GL_LINEAR);
            upload();
        }
        break;
    default:
        // An unknown mode keeps a texture object with its wrap mode and no image.
        break;
    }
}

void OpenGLTexture::setTextureData(const char* data)
{
    if (frameBuffer)
        return;
    tellRenderer(false);
    // Copies only when both buffers exist and differ; null or the texture's own pointer re-uploads
    // the current copy. The length is width x height x pixelSize, e.g. 4 x 2 RGB pixels give 24
    // bytes.
    if (data && textureData && data != textureData)
        std::memcpy(textureData, data, static_cast<size_t>(width) * height * pixelSize);
    // Recomputed so a pixel size changed since construction uploads in the matching format.
    glTextureFormat = formatForPixelSize(pixelSize);
    recreateFromImageData();
}

void OpenGLTexture::upload() const
{
    // A shell or empty image has no CPU copy, so the texture gets no image.
    if (!textureData)
        return;
    // The CPU copy is tightly packed: RGB rows need not be 4-byte aligned.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glTextureFormat), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, glTextureFormat, GL_UNSIGNED_BYTE, textureData);
}

void OpenGLTexture::uploadMipmaps() const
{
    if (!textureData)
        return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GLU builds every level from the base image in one call, with the same format as upload.
    gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(glTextureFormat), static_cast<GLint>(width),
                      static_cast<GLint>(height), glTextureFormat, GL_UNSIGNED_BYTE, textureData);
}

}  // namespace Zarnock
