// Frame, projections, matrices, fixed-function state and picking. Drawing,
// textures and render targets are in ZarnGLRenderer_draw.cpp.
#include "ZarnGLRenderer.h"

#include <cmath>

// epoxy first: it stands in for GL/gl.h, which GLU would otherwise include.
#include <epoxy/gl.h>
#include <GL/glu.h>

#include "ZarnLogger.h"
#include "ZarnModule.h"
#include "ZarnPolygon.h"
#include "ZarnPrecision.h"

namespace Zarnock {

namespace {

Matrix4 readMatrix(GLenum which)
{
    Matrix4 m;
    glGetDoublev(which, m.ml);
    return m;
}

// The CPU twins of glTranslate, glScale and glRotate about z: the matrix
// applied before the modelview, with arguments narrowed as the GL calls take them.
void translateMatrix(Matrix4& m, float x, float y, float z)
{
    for (int c = 0; c < 4; ++c)
        m.ml[12 + c] += x * m.ml[c] + y * m.ml[4 + c] + z * m.ml[8 + c];
}

void scaleMatrix(Matrix4& m, float x, float y, float z)
{
    const float factors[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            m.ml[4 * r + c] *= factors[r];
    }
}

void rotateMatrixZ(Matrix4& m, float degrees)
{
    const double radians = static_cast<double>(degrees) * (3.14159265358979323846 / 180.0);
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    for (int c = 0; c < 4; ++c) {
        const Number row0 = m.ml[c];
        const Number row1 = m.ml[4 + c];
        m.ml[c] = cosine * row0 + sine * row1;
        m.ml[4 + c] = cosine * row1 - sine * row0;
    }
}

}  // namespace

void OpenGLRenderer::Resize(int width, int height)
{
    if (width < 0 || height < 0) {
        Logger::log("Refusing a window size of %dx%d\n", width, height);
        return;
    }
    // A minimised window reports 0 x 0; the last size stays in force.
    if (width == 0 || height == 0)
        return;

    xRes = width;
    yRes = height;
    viewportWidth = width;
    viewportHeight = height;

    setContextClearColor(clearColor);
    glClearDepth(1.0);
    loadPerspective(static_cast<Number>(width) / height);
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);

    // The line size and the depth function hold across frames once a script
    // set them: only the first size gives them their start values.
    if (!startStateSet) {
        setLineSize(1);
        setDepthFunction(DEPTH_LESS_EQUAL);
        startStateSet = true;
    }
    setBlendingMode(BLENDING_NORMAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    enableDepthTest(true);
    // Picking may run before the first frame (a room's start-up script).
    sceneProjectionMatrix = getProjectionMatrix();
}

// Gathered draws were made under the old projection.
template <typename Change>
void OpenGLRenderer::changeProjection(Change change)
{
    flushBatch();
    glMatrixMode(GL_PROJECTION);
    change();
    glMatrixMode(GL_MODELVIEW);
}

void OpenGLRenderer::loadPerspective(Number aspect)
{
    changeProjection([&] {
        glLoadIdentity();
        gluPerspective(fov, aspect, nearPlane, farPlane);
    });
}

// A frame still open ends first. The frame starts from what the context holds,
// which GL code between frames may have changed.
void OpenGLRenderer::BeginRender()
{
    sync();
    glLoadIdentity();
    // Read back at the clear's first use of the copy.
    mirror.restartModelviewStack();
    forgetCurrentTexture();
    clearContext(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    batchCounts = BatchCounts();
    inFrame = true;
}

void OpenGLRenderer::EndRender()
{
    sync();
    inFrame = false;
    mirror.forget();
}

void OpenGLRenderer::resetViewport()
{
    if (viewportWidth > 0 && viewportHeight > 0) {
        // Both sizes are narrowed before the division, as the aspect always was.
        loadPerspective(static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight));
    }
    const GLsizei width = static_cast<GLsizei>(viewportWidth);
    const GLsizei height = static_cast<GLsizei>(viewportHeight);
    flushBatch();
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
}

void OpenGLRenderer::loadIdentity()
{
    mirror.changeModelview() = Matrix4();
    settle();
}

void OpenGLRenderer::setOrthoMode(Number xSize, Number ySize)
{
    if (xSize == 0)
        xSize = xRes;
    if (ySize == 0)
        ySize = yRes;
    setBlendingMode(BLENDING_NORMAL);
    // Screens of one frame may count in pixels or in their own units, so
    // every call loads its projection; only the first pushes the perspective
    // one that setPerspectiveMode brings back.
    const bool entering = !orthoMode;
    if (entering) {
        mirror.wanted().setEnabled(GLCapability::Lighting, false);
        enableBackfaceCulling(false);
    }
    changeProjection([&] {
        if (entering)
            glPushMatrix();
        glLoadIdentity();
        glOrtho(0, xSize, ySize, 0, -1, 1);
    });
    orthoMode = true;
    loadIdentity();
}

void OpenGLRenderer::_setOrthoMode()
{
    if (!orthoMode) {
        changeProjection([&] {
            glPushMatrix();
            glLoadIdentity();
            glOrtho(-1, 1, -1, 1, nearPlane, farPlane);
        });
        orthoMode = true;
    }
    loadIdentity();
}

void OpenGLRenderer::setPerspectiveMode()
{
    setBlendingMode(BLENDING_NORMAL);
    if (orthoMode) {
        enableDepthTest(true);
        enableBackfaceCulling(true);
        changeProjection([] { glPopMatrix(); });
        orthoMode = false;
    }
    loadIdentity();
    sceneProjectionMatrix = getProjectionMatrix();
    forgetCurrentTexture();
}

void OpenGLRenderer::enableBackfaceCulling(bool enable)
{
    mirror.wanted().setEnabled(GLCapability::CullFace, enable);
    settle();
}

void OpenGLRenderer::setClearColor(Number r, Number g, Number b)
{
    clearColor = Color(r, g, b, 1.0);
    // The context clears with alpha 0 until fog is switched off.
    setContextClearColor(Color(r, g, b, 0.0));
}

void OpenGLRenderer::setClearColors(const ClearColors& colors)
{
    clearColor = colors.color;
    setContextClearColor(colors.contextColor);
}

void OpenGLRenderer::setContextClearColor(const Color& color)
{
    contextClearColor = color;
    glClearColor(static_cast<GLfloat>(color.r), static_cast<GLfloat>(color.g),
                 static_cast<GLfloat>(color.b), static_cast<GLfloat>(color.a));
}

void OpenGLRenderer::clearScreen()
{
    OpenGLRenderer::clearBuffer(true, true);
}

void OpenGLRenderer::translate2D(Number x, Number y)
{
    translate3D(x, y, 0.0);
}

void OpenGLRenderer::translate3D(const Vector3& position)
{
    translate3D(position.x, position.y, position.z);
}

void OpenGLRenderer::translate3D(Number x, Number y, Number z)
{
    translateMatrix(mirror.changeModelview(), static_cast<float>(x), static_cast<float>(y),
                    static_cast<float>(z));
    settle();
}

void OpenGLRenderer::rotate2D(Number degrees)
{
    rotateMatrixZ(mirror.changeModelview(), static_cast<float>(degrees));
    settle();
}

void OpenGLRenderer::scale2D(const Vector2& scale)
{
    scale3D(Vector3(scale.x, scale.y, 1.0));
}

void OpenGLRenderer::setVertexColor(Number r, Number g, Number b, Number a)
{
    mirror.setColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                    static_cast<float>(a));
    settle();
}

void OpenGLRenderer::scale3D(const Vector3& scale)
{
    scaleMatrix(mirror.changeModelview(), static_cast<float>(scale.x), static_cast<float>(scale.y),
                static_cast<float>(scale.z));
    settle();
}

void OpenGLRenderer::pushMatrix()
{
    mirror.pushModelview();
    settle();
}

void OpenGLRenderer::popMatrix()
{
    mirror.popModelview();
    settle();
}

void OpenGLRenderer::setLineSmooth(bool enable)
{
    mirror.wanted().setEnabled(GLCapability::LineSmooth, enable);
    settle();
}

void OpenGLRenderer::setLineSize(Number width)
{
    mirror.wanted().lineWidth = static_cast<GLfloat>(width);
    settle();
}

void OpenGLRenderer::enableLighting(bool enable)
{
    lightingEnabled = enable;
}

void OpenGLRenderer::enableFog(bool enable)
{
    mirror.wanted().setEnabled(GLCapability::Fog, enable);
    if (!enable)
        setContextClearColor(clearColor);
    settle();
}

// Gathered draws may be fogged.
void OpenGLRenderer::setFogProperties(int fogMode, Color fogColor, Number density,
                                      Number startDepth, Number endDepth)
{
    flushBatch();
    GLint mode = GL_LINEAR;
    if (fogMode == FOG_EXP)
        mode = GL_EXP;
    else if (fogMode == FOG_EXP2)
        mode = GL_EXP2;
    const GLfloat color[4] = {static_cast<GLfloat>(fogColor.r), static_cast<GLfloat>(fogColor.g),
                              static_cast<GLfloat>(fogColor.b), static_cast<GLfloat>(fogColor.a)};
    glFogi(GL_FOG_MODE, mode);
    glFogfv(GL_FOG_COLOR, color);
    glFogf(GL_FOG_DENSITY, static_cast<GLfloat>(density));
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogf(GL_FOG_START, static_cast<GLfloat>(startDepth));
    glFogf(GL_FOG_END, static_cast<GLfloat>(endDepth));
}

void OpenGLRenderer::multModelviewMatrix(const Matrix4& m)
{
    Matrix4& modelview = mirror.changeModelview();
    modelview = m * modelview;
    settle();
}

void OpenGLRenderer::setModelviewMatrix(const Matrix4& m)
{
    mirror.changeModelview() = m;
    settle();
}

void OpenGLRenderer::setBlendingMode(int blendingMode)
{
    GLFixedState& state = mirror.wanted();
    const bool named = blendingMode == BLENDING_ADDITIVE || blendingMode == BLENDING_SATURATE;
    state.blendMode = named ? blendingMode : BLENDING_NORMAL;
    state.setEnabled(GLCapability::Blend, true);
    settle();
}

void OpenGLRenderer::setDepthFunction(int depthFunction)
{
    GLenum function = 0;
    if (depthFunction == DEPTH_GREATER)
        function = GL_GREATER;
    else if (depthFunction == DEPTH_LESS_EQUAL)
        function = GL_LEQUAL;
    else
        return;
    mirror.wanted().depthFunction = function;
    settle();
}

void OpenGLRenderer::enableDepthTest(bool enable)
{
    mirror.wanted().setEnabled(GLCapability::DepthTest, enable);
    settle();
}

void OpenGLRenderer::enableDepthWrite(bool enable)
{
    mirror.wanted().depthMask = enable;
    settle();
}

void OpenGLRenderer::setClippingPlanes(Number newNearPlane, Number newFarPlane)
{
    this->nearPlane = newNearPlane;
    this->farPlane = newFarPlane;
    Resize(xRes, yRes);
}

void OpenGLRenderer::enableAlphaTest(bool enable)
{
    GLFixedState& state = mirror.wanted();
    state.alphaFunctionSet = state.alphaFunctionSet || enable;
    state.setEnabled(GLCapability::AlphaTest, enable);
    settle();
}

// What was drawn before is drawn first.
void OpenGLRenderer::clearBuffer(bool colorBuffer, bool depthBuffer)
{
    sync();
    const GLbitfield mask =
        (colorBuffer ? GL_COLOR_BUFFER_BIT : 0) | (depthBuffer ? GL_DEPTH_BUFFER_BIT : 0);
    if (mask != 0)
        clearContext(mask);
}

// A clear honours the depth mask, which drawing may have left off (a masked
// entity's drawing does): it is on for the clear alone.
void OpenGLRenderer::clearContext(unsigned int buffers)
{
    GLFixedState& state = mirror.wanted();
    const bool depthMaskOff = (buffers & GL_DEPTH_BUFFER_BIT) != 0 && !state.depthMask;
    if (depthMaskOff) {
        state.depthMask = true;
        mirror.syncState();
    }
    glClear(buffers);
    if (depthMaskOff) {
        state.depthMask = false;
        mirror.syncState();
    }
    if (!colorTargetUndrawn)
        return;
    GLint colorTarget = GL_NONE;
    glGetIntegerv(GL_DRAW_BUFFER, &colorTarget);
    glDrawBuffer(GL_NONE);
    glDrawBuffer(static_cast<GLenum>(colorTarget));
}

void OpenGLRenderer::drawToColorBuffer(bool enable)
{
    // A render texture has no back buffer: its colour goes to attachment 0.
    flushBatch();
    const GLenum colorTarget = currentFrameBufferTexture ? GL_COLOR_ATTACHMENT0_EXT : GL_BACK;
    glDrawBuffer(enable ? colorTarget : GL_NONE);
    colorTargetUndrawn = enable;
}

void OpenGLRenderer::cullFrontFaces(bool enable)
{
    flushBatch();
    glCullFace(enable ? GL_FRONT : GL_BACK);
    cullingFrontFaces = enable;
}

// The units are cleared in turn, so the last one stays selected.
void OpenGLRenderer::clearShader()
{
    GLFixedState& state = mirror.wanted();
    for (GLCapability capability :
         {GLCapability::ColorMaterial, GLCapability::Lighting, GLCapability::Fog,
          GLCapability::Texture0, GLCapability::Texture1, GLCapability::Texture2,
          GLCapability::Texture3}) {
        state.setEnabled(capability, false);
    }
    state.activeTexture = GLFixedState::TEXTURE_UNITS - 1;
    if (currentShaderModule) {
        currentShaderModule->clearShader();
        currentShaderModule = nullptr;
        // The module bound its textures from unit 0 up.
        forgetCurrentTexture();
    }
    currentMaterial = nullptr;
    settle();
}

Matrix4 OpenGLRenderer::getProjectionMatrix()
{
    return readMatrix(GL_PROJECTION_MATRIX);
}

Matrix4 OpenGLRenderer::getModelviewMatrix()
{
    const Matrix4 modelview = mirror.modelview();
    settle();
    return modelview;
}

Vector3 OpenGLRenderer::Unproject(Number x, Number y)
{
    flushBatch();
    const Matrix4 modelview = getModelviewMatrix();
    const Matrix4 projection = getProjectionMatrix();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLfloat winX = static_cast<GLfloat>(x);
    const GLfloat winY = static_cast<GLfloat>(viewport[3] - y);
    // A point with no integer pixel (NaN, infinite, beyond the int range)
    // lies in no window: there is no depth to read under it.
    if (!fitsInt(winX) || !fitsInt(winY))
        return Vector3();

    GLfloat depth = 0;
    glReadPixels(static_cast<GLint>(winX), static_cast<GLint>(winY), 1, 1, GL_DEPTH_COMPONENT,
                 GL_FLOAT, &depth);
    GLdouble point[3] = {};
    gluUnProject(winX, winY, depth, modelview.ml, projection.ml, viewport, &point[0], &point[1],
                 &point[2]);
    return Vector3(point[0], point[1], point[2]);
}

Vector3 OpenGLRenderer::projectRayFrom2DCoordinate(Number x, Number y)
{
    const Matrix4 modelview = cameraMatrix.inverse();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const Number winY = yRes - y;
    GLdouble nearPoint[3] = {};
    GLdouble farPoint[3] = {};
    gluUnProject(x, winY, 0, modelview.ml, sceneProjectionMatrix.ml, viewport, &nearPoint[0],
                 &nearPoint[1], &nearPoint[2]);
    gluUnProject(x, winY, 1, modelview.ml, sceneProjectionMatrix.ml, viewport, &farPoint[0],
                 &farPoint[1], &farPoint[2]);
    Vector3 direction(farPoint[0] - nearPoint[0], farPoint[1] - nearPoint[1],
                      farPoint[2] - nearPoint[2]);
    direction.Normalize();
    return direction;
}

bool OpenGLRenderer::test2DCoordinate(Number x, Number y, Polygon* polygon, const Matrix4& matrix,
                                      bool)
{
    if (!polygon)
        return false;
    const unsigned int count = polygon->getVertexCount();
    if (count != 3 && count != 4)
        return false;

    const Vector3 direction = projectRayFrom2DCoordinate(x, y);
    const Vector3 origin;
    auto corner = [&](unsigned int i) {
        return matrix * static_cast<const Vector3&>(*polygon->getVertex(i));
    };
    if (count == 3)
        return rayTriangleIntersect(origin, direction, corner(0), corner(1), corner(2), nullptr);
    // The test is one-sided, so a quad is hit from the side opposite to a
    // triangle listed in the same order.
    return rayTriangleIntersect(origin, direction, corner(2), corner(1), corner(0), nullptr) ||
           rayTriangleIntersect(origin, direction, corner(0), corner(3), corner(2), nullptr);
}

void OpenGLRenderer::initOSSpecific()
{
    const int version = epoxy_gl_version();
    if (version < 20)
        Logger::log("OpenGL 2.0 is needed; the context offers %d.%d\n", version / 10, version % 10);
    if (!hasFramebuffers())
        Logger::log("The context has no framebuffer objects: render textures are off\n");
}

bool OpenGLRenderer::hasFramebuffers()
{
    if (framebufferSupport == Support::Unknown) {
        framebufferSupport = epoxy_has_gl_extension("GL_EXT_framebuffer_object") ? Support::Present
                                                                                 : Support::Missing;
    }
    return framebufferSupport == Support::Present;
}

}  // namespace Zarnock
