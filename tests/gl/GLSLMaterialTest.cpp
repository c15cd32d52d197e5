// Material passes on a real 16 x 16 context: GLSL passes through the shader
// module (parameters, lights in OpenGL's light state, shadow maps, textures,
// cube maps, render targets), fixed-function passes, and passes without a
// shader, checked by read-back pixels and by GL state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GLSLTestRig.h"
#include "ZarnCubemap.h"
#include "ZarnGLCubemap.h"
#include "ZarnGLSLShader.h"
#include "ZarnGLSLShaderBinding.h"
#include "ZarnGLTexture.h"
#include "ZarnImage.h"
#include "ZarnMaterial.h"
#include "ZarnResourceManager.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"

using namespace Zarnock;

namespace {

// 8-bit channels of a value v come out as v * 255 rounded either way.
constexpr int ROUNDING = 1;
// Tolerance for each float component read back from GL state, as used by near4.
constexpr float STATE = 1e-5f;

using Vector4f = std::array<GLfloat, 4>;

// The arguments of Renderer::addLight with defaults, so each case sets only what it checks: a
// white light of intensity 1 with black specular, constant attenuation 1 and no linear or
// quadratic term, a cutoff of 180 (GL's value for no spot cone), and no shadows.
struct LightSpec {
    int importance = 0;
    Vector3 position;
    Vector3 direction;
    int type = AREA_LIGHT;
    Color color = Color(1.0, 1.0, 1.0, 1.0);
    Color specular = Color(0.0, 0.0, 0.0, 1.0);
    Number constant = 1;
    Number linear = 0;
    Number quadratic = 0;
    Number intensity = 1;
    Number cutoff = 180;
    Number exponent = 0;
    bool shadows = false;
    Matrix4 textureMatrix;
    // May stay null with shadows on, which the shadow-map test uses for a shadow-casting light
    // without a map.
    Texture* shadowMap = nullptr;
};

// Passes the fields positionally in the order Renderer::addLight takes them; the texture matrix
// goes by address.
void addLight(Renderer& renderer, const LightSpec& l)
{
    renderer.addLight(l.importance, l.position, l.direction, l.type, l.color, l.specular,
                      l.constant, l.linear, l.quadratic, l.intensity, l.cutoff, l.exponent,
                      l.shadows, &l.textureMatrix, l.shadowMap);
}

// Reads a four-float parameter of GL light number light, counted from GL_LIGHT0; the zeroed array
// is what comes back if GL writes nothing.
Vector4f lightVector(int light, GLenum name)
{
    Vector4f value{};
    glGetLightfv(GL_LIGHT0 + light, name, value.data());
    return value;
}

// Like lightVector, for the one-float parameters: cutoff, exponent and the attenuation terms.
GLfloat lightValue(int light, GLenum name)
{
    GLfloat value = 0;
    glGetLightfv(GL_LIGHT0 + light, name, &value);
    return value;
}

// Formats a vector for near4's failure message.
std::string describe(const Vector4f& v)
{
    return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
           ", " + std::to_string(v[3]) + ")";
}

// Compares component by component within STATE and stops at the first miss, so the message shows
// the whole actual and expected vectors rather than one index.
testing::AssertionResult near4(const Vector4f& actual, const Vector4f& expected)
{
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(actual[i] - expected[i]) > STATE)
            return testing::AssertionFailure()
                   << describe(actual) << " is not " << describe(expected);
    }
    return testing::AssertionSuccess();
}

// Reads one integer of GL state, such as the current program or a texture binding.
GLint integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Reads an int uniform from the program; for a sampler this is the texture unit it was pointed at.
GLint uniformInteger(GLuint program, const char* name)
{
    GLint value = -1;
    glGetUniformiv(program, glGetUniformLocation(program, name), &value);
    return value;
}

// The texture bound to the target on the unit; the unit is left active.
GLint boundOn(int unit, GLenum binding)
{
    // Switching the unit changes GL_ACTIVE_TEXTURE, so any check of the active unit must come
    // before calling this.
    glActiveTexture(GL_TEXTURE0 + unit);
    return integer(binding);
}

// The cast holds only for textures the OpenGL renderer created, which is every texture in these
// tests.
GLuint nameOf(Texture* texture)
{
    return static_cast<OpenGLTexture*>(texture)->getTextureID();
}

// Writes light 0's diffuse colour with alpha 1, so a drawn pixel shows what the pass put into GL
// light 0.
const char* const LIGHT0_FRAGMENT =
    "void main() { gl_FragColor = vec4(gl_LightSource[0].diffuse.rgb, 1.0); }\n";

}  // namespace

// Adds to the rig the textures a test creates, so they are destroyed with it, and a helper that
// draws one pass and reads a pixel back.
class GLSLMaterialTest : public GLSLTestRig {
protected:
    void TearDown() override
    {
        // Textures are destroyed before the rig's own teardown runs.
        for (Texture* texture : textures)
            renderer.destroyTexture(texture);
        GLSLTestRig::TearDown();
    }

    // A 1 x 1 opaque texture of the colour, deleted with the test.
    Texture* texture(unsigned char r, unsigned char g, unsigned char b)
    {
        const char pixel[4] = {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b),
                               static_cast<char>(255)};
        // Recorded so TearDown destroys it.
        textures.push_back(renderer.createTexture(1, 1, pixel, true, false, PIXEL_RGBA));
        return textures.back();
    }

    // The window's centre after the pass drew a quad over the window.
    Rgba drawnPixel(Material& material, ShaderBinding* localOptions, int x = 8)
    {
        // Black first, so a pass that draws nothing reads back as black rather than as the
        // previous case's colour.
        clearTo(0, 0, 0);
        renderer.applyMaterial(&material, localOptions, 0);
        drawWindowQuad();
        // Drops the program so the next case or check starts with none.
        renderer.clearShader();
        // Row height / 2 of the window; the default column 8 is the centre of the 16-wide window.
        return pixelAt(x, height / 2);
    }

    // Every texture made through texture() or pushed by a test, destroyed in TearDown.
    std::vector<Texture*> textures;
};

// Precedence of a Number parameter: a value the caller hands over beats one set on the material's
// binding, which beats the declared default of 0.5.
TEST_F(GLSLMaterialTest, TheCallersValueBeatsTheMaterialsWhichBeatsTheDefault)
{
    GLSLShader* shader =
        shaderWithFragment("level",
                           "uniform float level;\n"
                           "void main() { gl_FragColor = vec4(level, 0.0, 0.0, 1.0); }\n",
                           0, 0, R"(<param name="level" type="Number" default="0.5"/>)");
    ASSERT_NE(shader, nullptr);
    struct Case {
        const char* name;
        const char* materialValue;  // null: the material's binding has none
        bool callerValue;
        int expectedRed;
    };
    // Red is level * 255: the default 0.5 gives 127.5, read as 128 within ROUNDING; 0.8 gives 204;
    // the caller's 0.2 gives 51 whether or not the material has a value.
    const Case cases[] = {
        {"the default", nullptr, false, 128},
        {"the material's value", "0.8", false, 204},
        {"the caller's value over the material's", "0.8", true, 51},
        {"the caller's value alone", nullptr, true, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new material per case, so a value set on one case's binding cannot reach the next.
        std::unique_ptr<Material> material = materialOf(shader);
        if (c.materialValue)
            material->getShaderBinding(0)->addParam("Number", "level", c.materialValue);
        // The local binding is passed even when it holds no value, so the empty binding must leave
        // the material's value or the default in force.
        std::unique_ptr<ShaderBinding> local(shader->createBinding());
        // The caller's value is read where it lives, when the pass is applied.
        Number callerLevel = 0.9;
        if (c.callerValue)
            local->addLocalParam("level", &callerLevel);
        // Registered as 0.9 (red 230) but changed to 0.2 before the pass; an expected 51 means the
        // value was read through the pointer at apply time.
        callerLevel = 0.2;
        const Rgba expected{c.expectedRed, 0, 0, 255};
        EXPECT_TRUE(pixelNear(drawnPixel(*material, local.get()), expected, ROUNDING));
    }
}

// A Number3 parameter and the current model matrix both reach the shader, which adds the tint to
// the matrix's fourth column.
TEST_F(GLSLMaterialTest, ThreeNumberParametersAndTheModelMatrixReachTheShader)
{
    GLSLShader* shader =
        shaderWithFragment("tinted",
                           "uniform vec3 tint;\n"
                           "uniform mat4 modelMatrix;\n"
                           "void main() { gl_FragColor = vec4(tint + modelMatrix[3].xyz, 1.0); }\n",
                           0, 0, R"(<param name="tint" type="Number3" default="0.25 0 0"/>)");
    ASSERT_NE(shader, nullptr);
    std::unique_ptr<Material> material = materialOf(shader);
    // Row-major with the translation in the fourth row: handed over as it is
    // stored, the translation is the shader's fourth column.
    Matrix4 model;
    model.setPosition(0, 0.5, 0.75);
    renderer.setCurrentModelMatrix(model);

    // Red 0.25 + 0 = 0.25 gives 63.75, read as 64; green 0.5 gives 127.5, read as 128; blue 0.75
    // gives 191.25, read as 191.
    EXPECT_TRUE(pixelNear(drawnPixel(*material, nullptr), Rgba{64, 128, 191, 255}, ROUNDING));
}

// Light 0's GL diffuse, seen through LIGHT0_FRAGMENT, is the colour times the intensity unless the
// shader declares the automatic colour parameter for that light, which leaves the raw colour.
TEST_F(GLSLMaterialTest, AnAreaLightColoursThePixelsThroughTheLightState)
{
    GLSLShader* plain = shaderWithFragment("light0", LIGHT0_FRAGMENT, 1, 0);
    GLSLShader* rawColour =
        shaderWithFragment("light0raw", LIGHT0_FRAGMENT, 1, 0,
                           R"(<param name="c" type="auto" id="ZARN_AREA_LIGHT_COLOR_0"/>)");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(rawColour, nullptr);
    struct Case {
        const char* name;
        GLSLShader* shader;
        bool lit;
        Rgba expected;
    };
    // Colour (1, 0.5, 0.25) at intensity 0.5 gives (0.5, 0.25, 0.125), read as (128, 64, 32);
    // without the intensity it gives (255, 127.5, 63.75), read as (255, 128, 64).
    const Case cases[] = {
        {"no light leaves the light dark", plain, false, Rgba{0, 0, 0, 255}},
        {"the colour times the intensity", plain, true, Rgba{128, 64, 32, 255}},
        {"the automatic colour drops the intensity", rawColour, true, Rgba{255, 128, 64, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lights from the previous case would otherwise stay in the renderer.
        renderer.clearLights();
        if (c.lit) {
            LightSpec light;
            light.color = Color(1.0, 0.5, 0.25, 1.0);
            light.intensity = 0.5;
            addLight(renderer, light);
        }
        std::unique_ptr<Material> material = materialOf(c.shader);
        EXPECT_TRUE(pixelNear(drawnPixel(*material, nullptr), c.expected, ROUNDING));
    }
}

// A shader taking two area lights and one spot light, given one area and three spots: GL light 0
// gets the area light, light 1 is the empty second area slot, light 2 gets the most important
// spot, and light 3 is left alone.
TEST_F(GLSLMaterialTest, AreaLightsComeFirstAndSpotLightsFollowInEyeSpace)
{
    // As the shader names here and below suggest, the two numbers are the area and spot light
    // counts the shader takes.
    GLSLShader* shader = shaderWithFragment("twoAreasOneSpot", LIGHT0_FRAGMENT, 2, 1);
    ASSERT_NE(shader, nullptr);
    // The camera turned 90 degrees about z and moved to (1, 2, 3): a world
    // point p is seen at ((p - t).y, -(p - t).x, (p - t).z).
    Matrix4 camera;
    camera.ml[0] = 0;
    camera.ml[1] = 1;
    camera.ml[4] = -1;
    camera.ml[5] = 0;
    camera.setPosition(1, 2, 3);
    renderer.setCameraMatrix(camera);
    // Ends up as light 0's ambient, checked below.
    renderer.setAmbientColor(0.1, 0.2, 0.3);

    LightSpec area;
    // (4, 6, 3) minus the camera's (1, 2, 3) is (3, 4, 0), seen at (4, -3, 0), with w 1 for a
    // point.
    area.position = Vector3(4, 6, 3);
    area.color = Color(1.0, 0.0, 0.0, 1.0);
    area.specular = Color(0.5, 0.5, 0.5, 1.0);
    area.constant = 1;
    area.linear = 0.5;
    area.quadratic = 0.25;
    addLight(renderer, area);
    // Added out of importance order: importance 5 must win the one spot slot, and its intensity
    // 0.5 gives green 0.5 on light 2.
    for (int importance : {1, 5, 3}) {
        LightSpec spot;
        spot.type = SPOT_LIGHT;
        spot.importance = importance;
        // (1, 2, 13) minus (1, 2, 3) is (0, 0, 10); the direction (1, 0, 0) is only turned, not
        // moved, giving (0, -1, 0).
        spot.position = Vector3(1, 2, 13);
        spot.direction = Vector3(1, 0, 0);
        spot.color = Color(0.0, 1.0, 0.0, 1.0);
        spot.intensity = 0.1 * importance;
        spot.cutoff = 30;
        spot.exponent = 4;
        addLight(renderer, spot);
    }
    // Left-over state that the pass must reset, or leave alone past its lights.
    const Vector4f leftOver{0.7f, 0.7f, 0.7f, 1.0f};
    // Light 1 is the area slot the scene cannot fill and must be reset; light 3 lies past the
    // shader's one spot and must keep this value.
    glLightfv(GL_LIGHT1, GL_DIFFUSE, leftOver.data());
    glLightfv(GL_LIGHT3, GL_DIFFUSE, leftOver.data());

    std::unique_ptr<Material> material = materialOf(shader);
    renderer.applyMaterial(material.get(), nullptr, 0);

    EXPECT_TRUE(near4(lightVector(0, GL_DIFFUSE), {1, 0, 0, 1}));
    EXPECT_TRUE(near4(lightVector(0, GL_SPECULAR), {0.5f, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(near4(lightVector(0, GL_AMBIENT), {0.1f, 0.2f, 0.3f, 1}));
    EXPECT_TRUE(near4(lightVector(0, GL_POSITION), {4, -3, 0, 1}));
    EXPECT_EQ(lightValue(0, GL_SPOT_CUTOFF), 180.0f);
    EXPECT_EQ(lightValue(0, GL_LINEAR_ATTENUATION), 0.5f);
    EXPECT_EQ(lightValue(0, GL_QUADRATIC_ATTENUATION), 0.25f);

    EXPECT_TRUE(near4(lightVector(1, GL_DIFFUSE), {0, 0, 0, 0})) << "taken but unlit";
    EXPECT_TRUE(near4(lightVector(1, GL_POSITION), {0, 0, 0, 0}));
    // The 0.7 diffuse written before the pass is gone and the constant term is 1, so the slot was
    // reset even though no light fills it.
    EXPECT_EQ(lightValue(1, GL_CONSTANT_ATTENUATION), 1.0f);

    EXPECT_TRUE(near4(lightVector(2, GL_DIFFUSE), {0, 0.5f, 0, 1}))
        << "the most important spot light";
    EXPECT_EQ(lightValue(2, GL_SPOT_CUTOFF), 30.0f);
    EXPECT_EQ(lightValue(2, GL_SPOT_EXPONENT), 4.0f);
    EXPECT_TRUE(near4(lightVector(2, GL_POSITION), {0, 0, 10, 1}));
    Vector4f direction{};
    glGetLightfv(GL_LIGHT2, GL_SPOT_DIRECTION, direction.data());
    EXPECT_TRUE(near4({direction[0], direction[1], direction[2], 0}, {0, -1, 0, 0}));

    EXPECT_TRUE(near4(lightVector(3, GL_DIFFUSE), leftOver))
        << "spot lights past the shader's are unused";
}

// A shader that takes no area lights puts its spot lights on GL lights 0 and 1 in importance
// order, and the scene's red area light goes nowhere.
TEST_F(GLSLMaterialTest, WithoutAreaLightsTheSpotLightsStartAtLightZero)
{
    GLSLShader* shader = shaderWithFragment("twoSpots", LIGHT0_FRAGMENT, 0, 2);
    ASSERT_NE(shader, nullptr);
    LightSpec area;
    area.color = Color(1.0, 0.0, 0.0, 1.0);
    addLight(renderer, area);
    for (int importance : {1, 2}) {
        LightSpec spot;
        spot.type = SPOT_LIGHT;
        spot.importance = importance;
        spot.color = Color(0.0, 0.25 * importance, 0.0, 1.0);
        spot.cutoff = 45;
        addLight(renderer, spot);
    }
    std::unique_ptr<Material> material = materialOf(shader);

    // Importance 2 (green 0.5, read as 128) comes first, on light 0; importance 1 (green 0.25)
    // follows on light 1.
    EXPECT_TRUE(pixelNear(drawnPixel(*material, nullptr), Rgba{0, 128, 0, 255}, ROUNDING));
    EXPECT_TRUE(near4(lightVector(0, GL_DIFFUSE), {0, 0.5f, 0, 1}));
    EXPECT_TRUE(near4(lightVector(1, GL_DIFFUSE), {0, 0.25f, 0, 1}));
}

// With none declared, light 0 gets its position in eye space and colour times intensity; declaring
// an automatic parameter changes only the value it names, for the area light it names.
TEST_F(GLSLMaterialTest, AutomaticParametersChangeOnlyTheAreaLightTheyName)
{
    struct Case {
        const char* name;
        const char* params;
        Vector4f position;
        Vector4f diffuse;
    };
    // The caller's modelview moves by (10, 0, 0); the camera stays put.
    const Case cases[] = {
        {"none declared: eye space, colour times intensity", "", {1, 2, 3, 1}, {0.5f, 0.25f, 0, 1}},
        {"the position as stored, through the caller's modelview",
         R"(<param name="p" type="auto" id="ZARN_AREA_LIGHT_POSITION_0"/>)",
         {11, 2, 3, 1},
         {0.5f, 0.25f, 0, 1}},
        {"the colour without the intensity",
         R"(<param name="c" type="auto" id="ZARN_AREA_LIGHT_COLOR_0"/>)",
         {1, 2, 3, 1},
         {1, 0.5f, 0, 1}},
        {"matrices and spot lights deliver nothing",
         R"(<param name="m" type="auto" id="ZARN_MODELVIEWPROJ_MATRIX"/>
            <param name="s" type="auto" id="ZARN_SPOT_LIGHT_POSITION_0"/>)",
         {1, 2, 3, 1},
         {0.5f, 0.25f, 0, 1}},
        {"a light the scene does not have",
         R"(<param name="c" type="auto" id="ZARN_AREA_LIGHT_COLOR_1"/>)",
         {1, 2, 3, 1},
         {0.5f, 0.25f, 0, 1}},
    };
    // Position (1, 2, 3), colour (1, 0.5, 0) at intensity 0.5, so (0.5, 0.25, 0) with the
    // intensity and (1, 0.5, 0) without.
    LightSpec light;
    light.position = Vector3(1, 2, 3);
    light.color = Color(1.0, 0.5, 0.0, 1.0);
    light.intensity = 0.5;
    addLight(renderer, light);
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own shader, named auto0 to auto4.
        const std::string name = "auto" + std::to_string(row++);
        GLSLShader* shader = shaderWithFragment(name, LIGHT0_FRAGMENT, 1, 0, c.params);
        ASSERT_NE(shader, nullptr);
        std::unique_ptr<Material> material = materialOf(shader);
        // Reset first, so every case sees exactly the one translation by (10, 0, 0) rather than a
        // sum over earlier cases.
        renderer.loadIdentity();
        renderer.translate3D(10, 0, 0);
        renderer.applyMaterial(material.get(), nullptr, 0);
        EXPECT_TRUE(near4(lightVector(0, GL_POSITION), c.position));
        EXPECT_TRUE(near4(lightVector(0, GL_DIFFUSE), c.diffuse));
        renderer.clearShader();
    }
}

// With four shadow-map samplers declared, the first four shadow-casting spot lights take units 0
// upward, each with its matrix, and the material's own texture takes the next free unit.
TEST_F(GLSLMaterialTest, ShadowMapsTakeTheFirstUnitsAndTheMaterialsTexturesFollow)
{
    GLSLShader* shader = shaderWithFragment(
        "shadowed",
        "uniform sampler2D shadowMap0, shadowMap1, shadowMap2, shadowMap3, diffuse;\n"
        "uniform mat4 shadowMatrix0, shadowMatrix1, shadowMatrix2, shadowMatrix3;\n"
        "void main() {\n"
        "    vec2 uv = gl_TexCoord[0].xy;\n"
        "    vec4 maps = texture2D(shadowMap0, uv) + texture2D(shadowMap1, uv) + "
        "texture2D(shadowMap2, uv)\n"
        "              + texture2D(shadowMap3, uv);\n"
        "    float m = shadowMatrix0[0][0] + shadowMatrix1[0][0] + shadowMatrix2[0][0] + "
        "shadowMatrix3[0][0];\n"
        "    gl_FragColor = texture2D(diffuse, uv) + 0.01 * maps + vec4(0.001 * m);\n"
        "}\n",
        0, 5);
    ASSERT_NE(shader, nullptr);
    struct Case {
        const char* name;
        int lights;
        bool withMaps;
        int diffuseUnit;
    };
    // Two lights: maps on units 0 and 1, diffuse on 2. Five: maps on 0 to 3 only, diffuse on 4.
    // One light without a map: unit 0 is still taken, so diffuse goes on 1.
    const Case cases[] = {
        {"two shadow-casting spot lights", 2, true, 2},
        {"five: only the first four get a map", 5, true, 4},
        {"a shadow-casting light without a map still takes its unit", 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.clearLights();
        std::vector<Texture*> maps;
        for (int i = 0; i < c.lights; ++i) {
            LightSpec spot;
            spot.type = SPOT_LIGHT;
            spot.importance = c.lights - i;  // keeps the order of addition
            // Red 0.1 * (i + 1), so the last light, index lights - 1, has red 0.1 * lights, as
            // checked after the unit loop.
            spot.color = Color(0.1 * (i + 1), 0.0, 0.0, 1.0);
            spot.cutoff = 45;
            spot.shadows = true;
            spot.textureMatrix.ml[0] = 2 + i;
            // Each map gets its own colour so each is a separate texture; without maps the null is
            // recorded so unit i is expected to hold no texture.
            spot.shadowMap = c.withMaps ? texture(10 * i, 0, 0) : nullptr;
            maps.push_back(spot.shadowMap);
            addLight(renderer, spot);
        }
        std::unique_ptr<Material> material = materialOf(shader);
        Texture* diffuse = texture(0, 255, 0);
        material->getShaderBinding(0)->addTexture("diffuse", diffuse);
        renderer.applyMaterial(material.get(), nullptr, 0);

        const GLuint program = shader->programID;
        // At most four, the number of shadow samplers the shader declares.
        for (int i = 0; i < std::min(c.lights, 4); ++i) {
            const std::string digit = std::to_string(i);
            EXPECT_EQ(uniformInteger(program, ("shadowMap" + digit).c_str()), i);
            const GLuint mapName = maps[i] ? nameOf(maps[i]) : 0;
            EXPECT_EQ(boundOn(i, GL_TEXTURE_BINDING_2D), static_cast<GLint>(mapName));
            const std::string matrixName = "shadowMatrix" + digit;
            GLfloat matrix[16] = {};
            glGetUniformfv(program, glGetUniformLocation(program, matrixName.c_str()), matrix);
            // The matrix's first entry is 2 + i, as set on the light, so each matrix went to its
            // own uniform.
            EXPECT_EQ(matrix[0], 2.0f + i);
            // Entry 5 was never set on the light, so this checks that the rest of its texture
            // matrix came through unchanged.
            EXPECT_EQ(matrix[5], 1.0f);
        }
        EXPECT_EQ(uniformInteger(program, "diffuse"), c.diffuseUnit);
        EXPECT_EQ(boundOn(c.diffuseUnit, GL_TEXTURE_BINDING_2D),
                  static_cast<GLint>(nameOf(diffuse)));
        // With five lights this is light 4 at red 0.5: a spot light without a shadow map still
        // gets its GL light.
        EXPECT_TRUE(near4(lightVector(c.lights - 1, GL_DIFFUSE), {0.1f * c.lights, 0, 0, 1}))
            << "every spot light the shader takes is set";
        renderer.clearShader();
    }
}

// Textures and cube maps of the material's binding and of the caller's share one unit count in the
// order diffuse, materialSky, overlay; the caller's cube map is bound on none of units 0 to 3.
TEST_F(GLSLMaterialTest, TheMaterialsCubeMapsAreBoundButNotTheCallers)
{
    GLSLShader* shader = shaderWithFragment(
        "cubes",
        "uniform sampler2D diffuse, overlay;\n"
        "uniform samplerCube materialSky, callerSky;\n"
        "void main() {\n"
        "    vec3 d = vec3(1.0, 0.0, 0.0);\n"
        "    gl_FragColor = texture2D(diffuse, gl_TexCoord[0].xy) + texture2D(overlay, "
        "gl_TexCoord[0].xy)\n"
        "                 + textureCube(materialSky, d) + textureCube(callerSky, d);\n"
        "}\n");
    ASSERT_NE(shader, nullptr);
    Texture* face = texture(0, 0, 255);
    // All six faces are the same blue texture; the test owns both cube maps.
    std::unique_ptr<Cubemap> materialSky(
        renderer.createCubemap(face, face, face, face, face, face));
    std::unique_ptr<Cubemap> callerSky(renderer.createCubemap(face, face, face, face, face, face));
    std::unique_ptr<Material> material = materialOf(shader);
    Texture* diffuse = texture(255, 0, 0);
    Texture* overlay = texture(0, 255, 0);
    material->getShaderBinding(0)->addCubemap("materialSky", materialSky.get());
    material->getShaderBinding(0)->addTexture("diffuse", diffuse);
    std::unique_ptr<ShaderBinding> local(shader->createBinding());
    local->addCubemap("callerSky", callerSky.get());
    local->addTexture("overlay", overlay);

    renderer.applyMaterial(material.get(), local.get(), 0);

    const GLuint program = shader->programID;
    // Checked before any boundOn call, since boundOn changes the active unit.
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE2) << "the last unit used stays active";
    EXPECT_EQ(uniformInteger(program, "diffuse"), 0);
    EXPECT_EQ(uniformInteger(program, "materialSky"), 1);
    EXPECT_EQ(uniformInteger(program, "overlay"), 2);
    EXPECT_EQ(boundOn(0, GL_TEXTURE_BINDING_2D), static_cast<GLint>(nameOf(diffuse)));
    // Casts to the OpenGL cube map, as nameOf does for textures.
    const auto cubemapName = [](const std::unique_ptr<Cubemap>& cubemap) {
        return static_cast<GLint>(static_cast<OpenGLCubemap*>(cubemap.get())->getTextureID());
    };
    const GLint materialSkyName = cubemapName(materialSky);
    const GLint callerSkyName = cubemapName(callerSky);
    EXPECT_EQ(boundOn(1, GL_TEXTURE_BINDING_CUBE_MAP), materialSkyName);
    EXPECT_EQ(boundOn(2, GL_TEXTURE_BINDING_2D), static_cast<GLint>(nameOf(overlay)));
    for (int unit = 0; unit < 4; ++unit)
        EXPECT_NE(boundOn(unit, GL_TEXTURE_BINDING_CUBE_MAP), callerSkyName) << "unit " << unit;
    renderer.clearShader();
}

TEST_F(GLSLMaterialTest, ARenderTargetDrawnIntoIsSampledByALaterPass)
{
    Texture* target = nullptr;
    // The target is pushed onto textures below so TearDown destroys it.
    renderer.createRenderTextures(&target, nullptr, width, height, false);
    ASSERT_NE(target, nullptr);
    textures.push_back(target);

    // Into the target: its left half blue-green, the rest its clear colour.
    clearTo(0, 0, 0);
    renderer.bindFrameBufferTexture(target);
    renderer.setTexture(nullptr);
    // (0, 0.5, 1) reads back as (0, 128, 255), since 0.5 * 255 = 127.5 rounds either way.
    renderer.setVertexColor(0, 0.5, 1, 1);
    renderer.setOrthoMode(0, 0);
    // A quad over columns 0 to 8 of the 16-wide target, its left half.
    auto leftHalf =
        meshOf(MESH_QUADS, {{0, 16, 0, 0, 0}, {8, 16, 0, 1, 0}, {8, 0, 0, 1, 1}, {0, 0, 0, 0, 1}});
    renderer.pushDataArrayForMesh(leftHalf.get(), POSITION_ARRAY);
    renderer.drawArrays(MESH_QUADS);
    // Later draws go to the window again, where drawnPixel reads.
    renderer.unbindFramebuffers();

    GLSLShader* shader =
        shaderWithFragment("sampled",
                           "uniform sampler2D scene;\n"
                           "void main() { gl_FragColor = texture2D(scene, gl_TexCoord[0].xy); }\n");
    ASSERT_NE(shader, nullptr);
    std::unique_ptr<Material> material = materialOf(shader);
    // As a material definition reads a "targettexture" of mode "in".
    auto* input = new RenderTargetBinding;
    input->id = "screen";
    input->name = "scene";
    input->mode = TARGET_MODE_IN;
    input->texture = target;
    ShaderBinding* own = material->getShaderBinding(0);
    own->addRenderTargetBinding(input);
    // The target is also added as an ordinary texture under the sampler's name, scene.
    own->addTexture(input->name, input->texture);

    // Column 3 lies in the left half drawn blue-green; column 12 lies in the right half, left
    // black.
    EXPECT_TRUE(pixelNear(drawnPixel(*material, nullptr, 3), Rgba{0, 128, 255, 255}, ROUNDING));
    EXPECT_TRUE(pixelNear(drawnPixel(*material, nullptr, 12), Rgba{0, 0, 0, 255}, ROUNDING));
}

// A fixed-function pass writes the material's colours into GL's front material state and binds the
// material's own diffuse texture over the caller's.
TEST_F(GLSLMaterialTest, AFixedPassTakesTheMaterialsColoursAndItsOwnDiffuseTexture)
{
    // Declared before the material and the caller's binding, so as locals both are destroyed
    // before it.
    FixedShader shader;
    Material material("fixed");
    material.diffuseColor = Color(0.5, 0.25, 1.0, 0.75);
    material.specularColor = Color(0.2, 0.4, 0.6, 1.0);
    material.specularStrength = 0.3;
    material.specularValue = 20;
    auto* own = new FixedShaderBinding(&shader);
    Texture* ownTexture = texture(255, 0, 0);
    own->addTexture("diffuse", ownTexture);
    material.addShader(&shader, own);
    FixedShaderBinding caller(&shader);
    caller.addTexture("diffuse", texture(0, 255, 0));
    renderer.setAmbientColor(0.1, 0.2, 0.3);

    renderer.applyMaterial(&material, &caller, 0);

    Vector4f value{};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, value.data());
    EXPECT_TRUE(near4(value, {0.5f, 0.25f, 1, 0.75f}));
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, value.data());
    // The fourth component is specularStrength 0.3, not specularColor's alpha of 1.
    EXPECT_TRUE(near4(value, {0.2f, 0.4f, 0.6f, 0.3f}));
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, value.data());
    // Ambient is the renderer's ambient colour, not a material value.
    EXPECT_TRUE(near4(value, {0.1f, 0.2f, 0.3f, 1}));
    GLfloat shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 20.0f);
    // Red, the material binding's texture, rather than the caller's green one.
    EXPECT_EQ(boundOn(0, GL_TEXTURE_BINDING_2D), static_cast<GLint>(nameOf(ownTexture)));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

// A pass index past the material's one pass, a null material, or shaders switched off each leave
// no program current and 2D texturing off on unit 0.
TEST_F(GLSLMaterialTest, PassesWithoutAUsableShaderDrawUntextured)
{
    GLSLShader* shader =
        shaderWithFragment("unused", "void main() { gl_FragColor = vec4(1.0); }\n");
    ASSERT_NE(shader, nullptr);
    std::unique_ptr<Material> material = materialOf(shader);
    struct Case {
        const char* name;
        Material* material;
        unsigned int pass;
        bool shadersEnabled;
    };
    const Case cases[] = {
        {"a pass index beyond the passes", material.get(), 1, true},
        {"no material", nullptr, 0, true},
        {"shaders switched off", material.get(), 0, false},
    };
    // Bound again before every case, so each case has to undo it.
    Texture* before = texture(255, 255, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.setTexture(before);
        renderer.enableShaders(c.shadersEnabled);
        renderer.applyMaterial(c.material, nullptr, c.pass);
        // GL_TEXTURE_2D is enabled per texture unit, so unit 0 is made active before the query.
        glActiveTexture(GL_TEXTURE0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
    }
}

// After a GLSL pass binds its own texture on unit 0, setTexture with the texture that was set
// before the pass binds it again, and the program stays current until clearShader.
TEST_F(GLSLMaterialTest, AfterAGLSLPassTheRendererBindsItsTextureAgain)
{
    GLSLShader* shader = shaderWithFragment(
        "cached",
        "uniform sampler2D diffuse;\n"
        "void main() { gl_FragColor = texture2D(diffuse, gl_TexCoord[0].xy); }\n");
    ASSERT_NE(shader, nullptr);
    std::unique_ptr<Material> material = materialOf(shader);
    Texture* passTexture = texture(255, 0, 0);
    material->getShaderBinding(0)->addTexture("diffuse", passTexture);
    Texture* entityTexture = texture(0, 0, 255);

    renderer.setTexture(entityTexture);
    renderer.applyMaterial(material.get(), nullptr, 0);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(shader->programID));
    // A hard stop: if the pass texture were not bound, the rebinding below would prove nothing.
    ASSERT_EQ(boundOn(0, GL_TEXTURE_BINDING_2D), static_cast<GLint>(nameOf(passTexture)));

    // The same texture as before the pass; the check below shows it was bound again rather than
    // skipped.
    renderer.setTexture(entityTexture);
    EXPECT_EQ(boundOn(0, GL_TEXTURE_BINDING_2D), static_cast<GLint>(nameOf(entityTexture)));
    renderer.clearShader();
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0) << "the module's program is released";
}

// A GLSLShader built from another shader's vertex and fragment programs and only added to the
// resources, not made by the module, is not applied: no program becomes current.
TEST_F(GLSLMaterialTest, AShaderNoModuleMadeIsNotApplied)
{
    GLSLShader* made = shaderWithFragment("stray", "void main() { gl_FragColor = vec4(1.0); }\n");
    ASSERT_NE(made, nullptr);
    auto* stray = new GLSLShader(made->vp, made->fp);
    resources()->addResource(stray);
    std::unique_ptr<Material> material = materialOf(stray);

    renderer.applyMaterial(material.get(), nullptr, 0);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
}
