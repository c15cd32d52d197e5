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

namespace Zarnock {

namespace {

void setCapability(GLenum capability, bool enable)
{
    if (enable)
        glEnable(capability);
    else
        glDisable(capability);
}

void setClearColorGL(const Color& color, Number alpha)
{
    glClearColor(static_cast<GLfloat>(color.r), static_cast<GLfloat>(color.g),
                 static_cast<GLfloat>(color.b), static_cast<GLfloat>(alpha));
}

Matrix4 readMatrix(GLenum which)
{
    Matrix4 m;
    glGetDoublev(which, m.ml);
    return m;
}

}  // namespace

OpenGLRenderer::~OpenGLRenderer() = default;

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

    setClearColorGL(clearColor, clearColor.a);
    glClearDepth(1.0);
    loadPerspective(static_cast<Number>(width) / height);
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
    glMatrixMode(GL_MODELVIEW);

    glLineWidth(1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
    // Picking may run before the first frame (a room's start-up script).
    sceneProjectionMatrix = getProjectionMatrix();
}

void OpenGLRenderer::loadPerspective(Number aspect)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fov, aspect, nearPlane, farPlane);
}

void OpenGLRenderer::BeginRender()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    currentTexture = nullptr;
}

void OpenGLRenderer::EndRender()
{
}

void OpenGLRenderer::resetViewport()
{
    if (viewportWidth > 0 && viewportHeight > 0) {
        // Both sizes are narrowed before the division, as the aspect always was.
        loadPerspective(static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight));
    }
    const GLsizei width = static_cast<GLsizei>(viewportWidth);
    const GLsizei height = static_cast<GLsizei>(viewportHeight);
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
    glMatrixMode(GL_MODELVIEW);
}

void OpenGLRenderer::loadIdentity()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void OpenGLRenderer::setOrthoMode(Number xSize, Number ySize)
{
    if (xSize == 0)
        xSize = xRes;
    if (ySize == 0)
        ySize = yRes;
    setBlendingMode(BLENDING_NORMAL);
    // The first 2D projection of a frame holds until setPerspectiveMode.
    if (!orthoMode) {
        glDisable(GL_LIGHTING);
        glMatrixMode(GL_PROJECTION);
        glDisable(GL_CULL_FACE);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, xSize, ySize, 0, -1, 1);
        orthoMode = true;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void OpenGLRenderer::_setOrthoMode()
{
    if (!orthoMode) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, nearPlane, farPlane);
        orthoMode = true;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void OpenGLRenderer::setPerspectiveMode()
{
    setBlendingMode(BLENDING_NORMAL);
    if (orthoMode) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        orthoMode = false;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    sceneProjectionMatrix = getProjectionMatrix();
    currentTexture = nullptr;
}

void OpenGLRenderer::enableBackfaceCulling(bool enable)
{
    setCapability(GL_CULL_FACE, enable);
}

void OpenGLRenderer::setClearColor(Number r, Number g, Number b)
{
    clearColor = Color(r, g, b, 1.0);
    // The context clears with alpha 0 until fog is switched off.
    setClearColorGL(clearColor, 0.0);
}

void OpenGLRenderer::clearScreen()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void OpenGLRenderer::translate2D(Number x, Number y)
{
    glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), 0.0f);
}

void OpenGLRenderer::rotate2D(Number degrees)
{
    glRotatef(static_cast<GLfloat>(degrees), 0.0f, 0.0f, 1.0f);
}

void OpenGLRenderer::scale2D(const Vector2& scale)
{
    glScalef(static_cast<GLfloat>(scale.x), static_cast<GLfloat>(scale.y), 1.0f);
}

void OpenGLRenderer::setVertexColor(Number r, Number g, Number b, Number a)
{
    glColor4f(static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b),
              static_cast<GLfloat>(a));
}

void OpenGLRenderer::translate3D(const Vector3& position)
{
    translate3D(position.x, position.y, position.z);
}

void OpenGLRenderer::translate3D(Number x, Number y, Number z)
{
    glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}

void OpenGLRenderer::scale3D(const Vector3& scale)
{
    glScalef(static_cast<GLfloat>(scale.x), static_cast<GLfloat>(scale.y),
             static_cast<GLfloat>(scale.z));
}

void OpenGLRenderer::pushMatrix()
{
    glPushMatrix();
}

void OpenGLRenderer::popMatrix()
{
    glPopMatrix();
}

void OpenGLRenderer::setLineSmooth(bool enable)
{
    setCapability(GL_LINE_SMOOTH, enable);
}

void OpenGLRenderer::setLineSize(Number width)
{
    glLineWidth(static_cast<GLfloat>(width));
}

void OpenGLRenderer::enableLighting(bool enable)
{
    lightingEnabled = enable;
}

void OpenGLRenderer::enableFog(bool enable)
{
    setCapability(GL_FOG, enable);
    if (!enable)
        setClearColorGL(clearColor, clearColor.a);
}

void OpenGLRenderer::setFogProperties(int fogMode, Color fogColor, Number density,
                                      Number startDepth, Number endDepth)
{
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
    glMultMatrixd(m.ml);
}

void OpenGLRenderer::setModelviewMatrix(const Matrix4& m)
{
    glLoadMatrixd(m.ml);
}

void OpenGLRenderer::setBlendingMode(int blendingMode)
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
    glEnable(GL_BLEND);
}

void OpenGLRenderer::setDepthFunction(int depthFunction)
{
    if (depthFunction == DEPTH_GREATER)
        glDepthFunc(GL_GREATER);
    else if (depthFunction == DEPTH_LESS_EQUAL)
        glDepthFunc(GL_LEQUAL);
}

void OpenGLRenderer::enableDepthTest(bool enable)
{
    setCapability(GL_DEPTH_TEST, enable);
}

void OpenGLRenderer::enableDepthWrite(bool enable)
{
    glDepthMask(enable ? GL_TRUE : GL_FALSE);
}

void OpenGLRenderer::setClippingPlanes(Number newNearPlane, Number newFarPlane)
{
    this->nearPlane = newNearPlane;
    this->farPlane = newFarPlane;
    Resize(xRes, yRes);
}

void OpenGLRenderer::enableAlphaTest(bool enable)
{
    if (enable) {
        glAlphaFunc(GL_GREATER, 0.01f);
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
}

void OpenGLRenderer::clearBuffer(bool colorBuffer, bool depthBuffer)
{
    const GLbitfield mask = (colorBuffer ? GL_COLOR_BUFFER_BIT : 0)
                          | (depthBuffer ? GL_DEPTH_BUFFER_BIT : 0);
    if (mask != 0)
        glClear(mask);
}

void OpenGLRenderer::drawToColorBuffer(bool enable)
{
    // A render texture has no back buffer: its colour goes to attachment 0.
    const GLenum colorTarget = currentFrameBufferTexture ? GL_COLOR_ATTACHMENT0_EXT : GL_BACK;
    glDrawBuffer(enable ? colorTarget : GL_NONE);
}

void OpenGLRenderer::cullFrontFaces(bool enable)
{
    glCullFace(enable ? GL_FRONT : GL_BACK);
    cullingFrontFaces = enable;
}

void OpenGLRenderer::clearShader()
{
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    for (GLenum unit = GL_TEXTURE0; unit <= GL_TEXTURE3; ++unit) {
        glActiveTexture(unit);
        glDisable(GL_TEXTURE_2D);
    }
    if (currentShaderModule) {
        currentShaderModule->clearShader();
        currentShaderModule = nullptr;
        // The module bound its textures from unit 0 up.
        currentTexture = nullptr;
    }
    currentMaterial = nullptr;
}

Matrix4 OpenGLRenderer::getProjectionMatrix()
{
    return readMatrix(GL_PROJECTION_MATRIX);
}

Matrix4 OpenGLRenderer::getModelviewMatrix()
{
    return readMatrix(GL_MODELVIEW_MATRIX);
}

Vector3 OpenGLRenderer::Unproject(Number x, Number y)
{
    const Matrix4 modelview = getModelviewMatrix();
    const Matrix4 projection = getProjectionMatrix();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLfloat winX = static_cast<GLfloat>(x);
    const GLfloat winY = static_cast<GLfloat>(viewport[3] - y);
    if (!std::isfinite(winX) || !std::isfinite(winY))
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

bool OpenGLRenderer::test2DCoordinate(Number x, Number y, Polygon* polygon,
                                      const Matrix4& matrix, bool)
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
    return rayTriangleIntersect(origin, direction, corner(2), corner(1), corner(0), nullptr)
        || rayTriangleIntersect(origin, direction, corner(0), corner(3), corner(2), nullptr);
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
        framebufferSupport = epoxy_has_gl_extension("GL_EXT_framebuffer_object")
                               ? Support::Present
                               : Support::Missing;
    }
    return framebufferSupport == Support::Present;
}

}  // namespace Zarnock
