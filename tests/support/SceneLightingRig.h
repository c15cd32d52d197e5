// A GL fixture for lit, shadowed and filtered scenes: the GLSL rig's 32 x 32
// context, services and shader module, plus a content folder written by the
// test and loaded as a game folder is (programs, shaders, then materials),
// frames drawn by the services' scene manager, and a 128 x 128 picture of a
// scene drawn through a render texture and saved for a person to look at.
#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GLSLTestRig.h"
#include "ZarnCoreServices.h"
#include "ZarnGLTexture.h"
#include "ZarnImage.h"
#include "ZarnResourceManager.h"
#include "ZarnSceneManager.h"
#include "ZarnSceneRenderTexture.h"

namespace Zarnock {

class SceneLightingRig : public GLSLTestRig {
protected:
    explicit SceneLightingRig(int side = 32) : GLSLTestRig(side, side) {}

    // Writes the named files into one new folder and loads it.
    void loadContent(std::initializer_list<std::pair<const char*, const char*>> files)
    {
        std::filesystem::path folder;
        for (const auto& [name, text] : files) {
            if (folder.empty())
                folder = std::filesystem::path(writeSource(name, text)).parent_path();
            else
                std::ofstream(folder / name, std::ios::binary) << text;
        }
        resources()->addDirResource(folder.string(), false);
    }

    SceneManager* sceneManager() const { return services->getSceneManager(); }

    // One frame of the scene passes over a clear of the colour.
    void drawFrame(Number r, Number g, Number b)
    {
        renderer.setPerspectiveMode();
        sceneManager()->UpdateVirtual();
        clearTo(r, g, b);
        sceneManager()->Update();
    }

    // The scene through the camera at 128 x 128, saved upright under the
    // build folder; the picture is for a person, nothing is asserted on it.
    void savePicture(Scene* scene, Camera* camera, const std::string& name)
    {
        const char* binaryFolder = std::getenv("ZARN_BINARY_DIR");
        if (!binaryFolder)
            return;
        constexpr int SIDE = 128;
        auto picture = std::make_unique<SceneRenderTexture>(scene, camera, SIDE, SIDE);
        renderer.setPerspectiveMode();
        sceneManager()->UpdateVirtual();
        auto* target = static_cast<OpenGLTexture*>(picture->getTargetTexture());
        if (!target)
            return;
        const std::vector<uint8_t> pixels = texelsOf(target->getTextureID(), SIDE, SIDE);
        std::vector<char> upright(pixels.size());
        const size_t row = static_cast<size_t>(SIDE) * 4;
        for (size_t y = 0; y < SIDE; ++y)
            std::copy_n(&pixels[(SIDE - 1 - y) * row], row, &upright[y * row]);
        Image image(upright.data(), SIDE, SIDE, PIXEL_RGBA);
        savePictureForReview(image, name);
    }

private:
    // Level 0 of a 2D texture of the size as RGBA bytes, bottom row first.
    static std::vector<uint8_t> texelsOf(GLuint textureID, int width, int height)
    {
        std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, textureID);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        return texels;
    }
};

}  // namespace Zarnock
