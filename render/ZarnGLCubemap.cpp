/*
 * Builds one GL cube-map texture from six face textures' CPU pixel data and deletes it with the
 * object. The constructor generates a texture name and binds it while a GLTextureBindingKeeper for
 * GL_TEXTURE_CUBE_MAP lives. It then uploads each face to its GL face target and sets edge
 * clamping and linear filtering. The destructor frees the name.
 */
#include "ZarnGLCubemap.h"

#include <epoxy/gl.h>

#include "ZarnGLTexture.h"

namespace Zarnock {

namespace {

void uploadFace(GLenum face, const Texture* texture)
{
    // A null face, or one without pixel data, gets no image; the other faces still upload.
    if (!texture || !texture->getTextureData())
        return;
    // A face keeps its own pixel layout; RGB rows are tightly packed.
    const GLenum format = texture->getPixelSize() == 3 ? GL_RGB : GL_RGBA;
    // Alignment 1 lets rows whose byte length is not a multiple of four upload unpadded: for
    // example, a 5-pixel-wide RGB face has 15 bytes a row. Any pixel size other than 3 is uploaded
    // as RGBA. The alignment setting stays in the context afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(face, 0, static_cast<GLint>(format), static_cast<GLsizei>(texture->getWidth()),
                 static_cast<GLsizei>(texture->getHeight()), 0, format, GL_UNSIGNED_BYTE,
                 texture->getTextureData());
}

}  // namespace

OpenGLCubemap::OpenGLCubemap(Texture* xPositive, Texture* xNegative, Texture* yPositive,
                             Texture* yNegative, Texture* zPositive, Texture* zNegative)
    : Cubemap(xPositive, xNegative, yPositive, yNegative, zPositive, zNegative)
{
    GLTextureBindingKeeper keeper(GL_TEXTURE_CUBE_MAP);
    glGenTextures(1, &textureID);
    glBindTexture(GL_TEXTURE_CUBE_MAP, textureID);
    uploadFace(GL_TEXTURE_CUBE_MAP_POSITIVE_X, xPositive);
    uploadFace(GL_TEXTURE_CUBE_MAP_NEGATIVE_X, xNegative);
    uploadFace(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, yPositive);
    uploadFace(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, yNegative);
    uploadFace(GL_TEXTURE_CUBE_MAP_POSITIVE_Z, zPositive);
    uploadFace(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, zNegative);
    // No mipmap levels are uploaded, so both filters must stay non-mipmap ones or the texture is
    // incomplete.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

OpenGLCubemap::~OpenGLCubemap()
{
    glDeleteTextures(1, &textureID);
}

}  // namespace Zarnock
