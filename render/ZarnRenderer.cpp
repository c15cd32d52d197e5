/*
 * Implements the state-keeping part of the renderer: setters that store viewport size or field of
 * view and then rerun resetViewport, camera and billboard edits of the modelview, the per-mesh
 * cache of render data arrays, the lights collected for the scene and their order, and a one-sided
 * ray/triangle test. Every light goes into one full list, and area and spot lights are also copied
 * into their own lists. sortLights orders only those copies, using the current modelview position
 * and the inverse camera matrix, so it belongs after the lights are added and the matrices are
 * set.
 */
#include "ZarnRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ZarnMesh.h"

namespace Zarnock {

namespace {

// The single-precision tolerances of the ray test.
constexpr Number PARALLEL_EPSILON = -0.00001f;
// The u and v weights are accepted up to a thousandth beyond the triangle's edges, so a hit lying
// right on an edge is not lost to rounding.
constexpr Number EDGE_LOW = -0.001f;
constexpr Number EDGE_HIGH = 1.001f;

// Overwrites the upper-left 3x3 block of the flat 16-entry matrix with a diagonal, leaving every
// other entry, the translation among them, as it was.
void resetUpperBlock(Matrix4& m, const Vector3& diagonal)
{
    m.ml[0] = diagonal.x;
    m.ml[1] = 0;
    m.ml[2] = 0;
    m.ml[4] = 0;
    m.ml[5] = diagonal.y;
    m.ml[6] = 0;
    m.ml[8] = 0;
    m.ml[9] = 0;
    m.ml[10] = diagonal.z;
}

}  // namespace

bool LightSorter::operator()(const LightInfo& a, const LightInfo& b) const
{
    // Higher importance comes first and distance only breaks ties: a light of importance 2 sorts
    // before one of importance 1, however far away it is.
    if (a.lightImportance != b.lightImportance)
        return a.lightImportance > b.lightImportance;
    return distanceTo(a.position) < distanceTo(b.position);
}

Number LightSorter::distanceTo(const Vector3& lightPosition) const
{
    // The light's position is taken through matrix, which sortLights sets to the inverse camera
    // matrix, and then measured from position.
    const Number distance = ((matrix * lightPosition) - position).length();
    // A NaN distance would break the strict ordering the sort relies on: such
    // a light counts as infinitely far.
    return std::isnan(distance) ? std::numeric_limits<Number>::infinity() : distance;
}

Renderer::~Renderer() = default;

void Renderer::setClearColor(const Color& color)
{
    setClearColor(color.r, color.g, color.b);
}

void Renderer::setAmbientColor(Number r, Number g, Number b)
{
    ambientColor = Color(r, g, b, 1.0);
}

void Renderer::setViewportSize(int width, int height)
{
    viewportWidth = width;
    viewportHeight = height;
    resetViewport();
}

void Renderer::setViewportSizeAndFOV(int width, int height, Number newFov)
{
    // fov is stored before the viewport is reset, so the reset already uses the new value.
    this->fov = newFov;
    setViewportSize(width, height);
}

void Renderer::setFOV(Number newFov)
{
    this->fov = newFov;
    resetViewport();
}

void Renderer::addShaderModule(ZarnockShaderModule* module)
{
    shaderModules.push_back(module);
}

void Renderer::setCameraPosition(const Vector3& position)
{
    cameraPosition = position;
    translate3D(Vector3(-position.x, -position.y, -position.z));
}

void Renderer::billboardMatrix()
{
    billboardMatrixWithScale(Vector3(1, 1, 1));
}

void Renderer::billboardMatrixWithScale(const Vector3& scale)
{
    Matrix4 m = getModelviewMatrix();
    resetUpperBlock(m, scale);
    setModelviewMatrix(m);
}

void Renderer::pushDataArrayForMesh(Mesh* mesh, int arrayType)
{
    // arrayType indexes the mesh's fixed arrays of RENDER_ARRAY_SLOTS entries, so a value outside
    // them would reach past their ends.
    if (!mesh || arrayType < 0 || arrayType >= RENDER_ARRAY_SLOTS)
        return;
    std::unique_ptr<RenderDataArray>& slot = mesh->renderArrays[arrayType];
    if (mesh->arrayDirty[arrayType] || !slot) {
        slot.reset();
        slot.reset(createRenderDataArrayForMesh(mesh, arrayType));
        // The flag is cleared only after the rebuild, so later pushes reuse the cached array until
        // the mesh marks it dirty again.
        mesh->arrayDirty[arrayType] = false;
    }
    pushRenderDataArray(slot.get());
}

void Renderer::clearLights()
{
    numLights = 0;
    numAreaLights = 0;
    numSpotLights = 0;
    lights.clear();
    areaLights.clear();
    spotLights.clear();
}

void Renderer::forgetShadowMap(const Texture* texture)
{
    for (std::vector<LightInfo>* list : {&lights, &areaLights, &spotLights}) {
        for (LightInfo& info : *list) {
            // Only pointers are compared and the texture is never read, so this also works while
            // that texture is being destroyed.
            if (info.shadowMapTexture == texture)
                info.shadowMapTexture = nullptr;
        }
    }
}

void Renderer::addLight(int lightImportance, const Vector3& position, const Vector3& direction,
                        int type, const Color& color, const Color& specularColor,
                        Number constantAttenuation, Number linearAttenuation,
                        Number quadraticAttenuation, Number intensity, Number spotlightCutoff,
                        Number spotlightExponent, bool shadowsEnabled, const Matrix4* textureMatrix,
                        Texture* shadowMapTexture)
{
    // numLights counts every light, while the area and spot counters count only their own type, so
    // each counter matches the size of its list.
    ++numLights;
    LightInfo info;
    info.position = position;
    info.color = Vector3(color.r, color.g, color.b);
    info.specularColor = specularColor;
    info.dir = direction;
    info.constantAttenuation = constantAttenuation;
    info.linearAttenuation = linearAttenuation;
    info.quadraticAttenuation = quadraticAttenuation;
    info.intensity = intensity;
    info.spotlightCutoff = spotlightCutoff;
    info.spotlightExponent = spotlightExponent;
    info.type = type;
    info.shadowsEnabled = shadowsEnabled;
    if (textureMatrix)
        info.textureMatrix = *textureMatrix;
    info.shadowMapTexture = shadowMapTexture;
    info.lightImportance = lightImportance;

    // Each list holds copies, so sorting the area and spot lists leaves lights in the order the
    // lights were added.
    lights.push_back(info);
    if (type == AREA_LIGHT) {
        areaLights.push_back(info);
        ++numAreaLights;
    } else if (type == SPOT_LIGHT) {
        spotLights.push_back(info);
        ++numSpotLights;
    }
}

void Renderer::sortLights()
{
    lightSorter.position = getModelviewMatrix().getPosition();
    lightSorter.matrix = cameraMatrix.inverse();
    std::sort(areaLights.begin(), areaLights.end(), lightSorter);
    std::sort(spotLights.begin(), spotLights.end(), lightSorter);
}

bool Renderer::rayTriangleIntersect(const Vector3& rayOrigin, const Vector3& rayDirection,
                                    const Vector3& vertex0, const Vector3& vertex1,
                                    const Vector3& vertex2, Vector3* hitPoint) const
{
    const Vector3 edge1 = vertex1 - vertex0;
    const Vector3 edge2 = vertex2 - vertex0;
    const Vector3 p = rayDirection.crossProduct(edge2);
    // det is negative only when the triangle faces the ray as the one-sided rule needs. Because
    // the threshold is below zero, back faces are rejected, and so is a ray lying in the
    // triangle's plane: with det = 0, 0 <= -0.00001 fails and the test misses.
    const Number det = edge1.dot(p);
    // Written so that a NaN anywhere also misses.
    if (!(det <= PARALLEL_EPSILON))
        return false;

    const Vector3 t = rayOrigin - vertex0;
    const Number u = t.dot(p) / det;
    if (!(u >= EDGE_LOW && u <= EDGE_HIGH))
        return false;

    const Vector3 q = t.crossProduct(edge1);
    const Number v = rayDirection.dot(q) / det;
    // The sum limits the third edge: u = 0.6 with v = 0.5 gives 1.1, which is above 1.001, so it
    // misses.
    if (!(v >= EDGE_LOW && u + v <= EDGE_HIGH))
        return false;

    // The distance is measured in lengths of rayDirection. Only positive values count, so a
    // triangle at or behind the origin is missed.
    const Number distance = edge2.dot(q) / det;
    if (!(distance > 0))
        return false;

    if (hitPoint)
        *hitPoint = rayOrigin + rayDirection * distance;
    return true;
}

}  // namespace Zarnock
