// A GL test fixture for GLSL programs, shaders and material passes: a
// renderer on a small real context, core services of the test's own with the
// GLSL module installed, and a scratch folder for shader sources. The services
// (and with them every registered program and shader) are deleted while the
// context is still current.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "GLTestContext.h"
#include "ZarnGLSLShaderModule.h"

namespace Zarnock {

class GLSLShader;
class Material;
class ResourceManager;

// Hands texture coordinates on and places the vertex with the fixed matrices.
extern const char* const PASS_THROUGH_VERTEX;

class GLSLTestRig : public GLRendererContext {
protected:
    explicit GLSLTestRig(int newWidth = 16, int newHeight = 16)
        : GLRendererContext(newWidth, newHeight)
    {
    }
    void SetUp() override;
    void TearDown() override;

    ResourceManager* resources() const;

    // Writes the source into a new folder of its own; answers the file's path.
    std::string writeSource(const std::string& fileName, const std::string& source);
    // Writes the source and runs the resource manager's program pass over its
    // folder, as a content folder would be loaded. Null when the module made
    // no program of it.
    GLSLProgram* addProgram(const std::string& fileName, const std::string& source);
    // The path the file was written to; empty when none was.
    std::string pathOf(const std::string& fileName) const;
    // A shader from the text of a definition element, registered so the
    // registry deletes it; null when the module gives none.
    GLSLShader* addShader(const std::string& definition);
    // A pass-through vertex program and the fragment source, both new files,
    // linked under the name with the "param" elements given for the fragment
    // program; the light counts set as a definition would set them.
    GLSLShader* shaderWithFragment(const std::string& name, const std::string& fragmentSource,
                                   int numAreaLights = 0, int numSpotLights = 0,
                                   const std::string& fragmentParams = "");
    // A material of one pass of the shader, with the shader's own binding.
    static std::unique_ptr<Material> materialOf(GLSLShader* shader);

    // A quad over the whole window in the 2D projection, texture coordinates
    // from 0 to 1 with v = 0 at the bottom.
    void drawWindowQuad();

    GLSLShaderModule module;
    CoreServices* services = nullptr;

private:
    std::filesystem::path scratch;
    int folderCount = 0;
};

}  // namespace Zarnock
