/*
 * Builds GLSL shaders for GL tests from source text. Each source is written to a numbered folder
 * of its own under a scratch temp folder, and the resource manager's program pass over that folder
 * registers it under its file name. shaderWithFragment pairs PASS_THROUGH_VERTEX with a fragment
 * source through an XML definition handed to the rig's module, and materialOf wraps the result in
 * a one-pass material. SetUp must run first, since it makes the scratch folder and the engine
 * whose resource manager every helper uses; TearDown removes the folder, then lets the base delete
 * the engine while the context is current.
 */
#include "GLSLTestRig.h"

#include <cstdlib>
#include <fstream>

#include <tinyxml.h>

#include "ZarnCoreServices.h"
#include "ZarnGLSLShader.h"
#include "ZarnMaterial.h"
#include "ZarnResourceManager.h"
#include "ZarnShaderBinding.h"

namespace Zarnock {

namespace fs = std::filesystem;

// ftransform applies the fixed modelview and projection, so whatever the renderer set, such as the
// 2D projection of drawWindowQuad, places the vertex, and the fragment source alone decides the
// colour.
const char* const PASS_THROUGH_VERTEX =
    "void main() {\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    gl_Position = ftransform();\n"
    "}\n";

void GLSLTestRig::SetUp()
{
    GLRendererContext::SetUp();
    // When the base skipped, no folder or engine is made, so scratch stays empty and TearDown
    // removes nothing.
    if (IsSkipped())
        return;
    // mkdtemp rewrites the six X's in place, which is why a mutable copy's buffer is passed.
    std::string pattern = (fs::temp_directory_path() / "zarn-glsl-XXXXXX").string();
    scratch = mkdtemp(pattern.data());
    services = startEngine({.module = &module});
}

void GLSLTestRig::TearDown()
{
    if (!scratch.empty())
        fs::remove_all(scratch);
    // Programs were registered before the shaders linked from them, so the
    // registry deletes the programs first, as it does in the game.
    GLRendererContext::TearDown();
    services = nullptr;
}

ResourceManager* GLSLTestRig::resources() const
{
    return services->getResourceManager();
}

std::string GLSLTestRig::writeSource(const std::string& fileName, const std::string& source)
{
    // Every call gets a new folder (1, 2, ...), so the program pass in addProgram sees only this
    // file and a name written twice never overwrites the earlier source.
    const fs::path folder = scratch / std::to_string(++folderCount);
    fs::create_directories(folder);
    std::ofstream(folder / fileName, std::ios::binary) << source;
    return (folder / fileName).string();
}

GLSLProgram* GLSLTestRig::addProgram(const std::string& fileName, const std::string& source)
{
    const fs::path path = writeSource(fileName, source);
    resources()->parsePrograms(path.parent_path().string(), false);
    // The lookup is by bare file name, the name the pass registered; dynamic_cast answers null
    // when no program, or no GLSL one, was made.
    return dynamic_cast<GLSLProgram*>(resources()->getResource(RES_PROGRAM, fileName));
}

std::string GLSLTestRig::pathOf(const std::string& fileName) const
{
    // Folders are searched in the order written, so a name written more than once answers its
    // first path.
    for (int folder = 1; folder <= folderCount; ++folder) {
        const fs::path path = scratch / std::to_string(folder) / fileName;
        if (fs::exists(path))
            return path.string();
    }
    return "";
}

GLSLShader* GLSLTestRig::addShader(const std::string& definition)
{
    TiXmlDocument document;
    document.Parse(definition.c_str());
    Shader* shader = module.createShader(document.RootElement());
    resources()->addResource(shader);
    return dynamic_cast<GLSLShader*>(shader);
}

GLSLShader* GLSLTestRig::shaderWithFragment(const std::string& name,
                                            const std::string& fragmentSource, int numAreaLights,
                                            int numSpotLights, const std::string& fragmentParams)
{
    addProgram(name + ".vert", PASS_THROUGH_VERTEX);
    addProgram(name + ".frag", fragmentSource);
    // The definition names its sources by file name, matching the names addProgram registered them
    // under.
    GLSLShader* shader =
        addShader("<shader name=\"" + name + "\"><vp source=\"" + name + ".vert\"/><fp source=\"" +
                  name + ".frag\"><params>" + fragmentParams + "</params></fp></shader>");
    if (shader) {
        shader->numAreaLights = numAreaLights;
        shader->numSpotLights = numSpotLights;
    }
    return shader;
}

std::unique_ptr<Material> GLSLTestRig::materialOf(GLSLShader* shader)
{
    auto material = std::make_unique<Material>("test material");
    // The shader is dereferenced here, so it must not be null.
    material->addShader(shader, shader->createBinding());
    return material;
}

void GLSLTestRig::drawWindowQuad()
{
    const Number w = width;
    const Number h = height;
    renderer.setOrthoMode(0, 0);
    // Corners run x, y, z, u, v; with y = h at the bottom edge in the 2D projection, (0, h) takes
    // texture coordinate (0, 0) and (w, 0) takes (1, 1).
    auto quad =
        meshOf(MESH_QUADS, {{0, h, 0, 0, 0}, {w, h, 0, 1, 0}, {w, 0, 0, 1, 1}, {0, 0, 0, 0, 1}});
    renderer.pushDataArrayForMesh(quad.get(), TEXCOORD_ARRAY);
    renderer.pushDataArrayForMesh(quad.get(), POSITION_ARRAY);
    // The quad's unique_ptr keeps it alive until after this draw and deletes it on return.
    renderer.drawArrays(MESH_QUADS);
}

}  // namespace Zarnock
