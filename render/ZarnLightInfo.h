// One light of the scene being drawn, as the renderer collects it for a frame:
// a plain copied value (the shadow-map texture is not owned), and the
// comparator that orders lights for the GLSL shaders, most important and then
// nearest first.
#pragma once

#include "ZarnColor.h"
#include "ZarnMatrix4.h"
#include "ZarnVector3.h"

namespace Zarnock {

class Texture;

// Which of the renderer's light groups a light joins; other values join none.
enum LightType : int {
    AREA_LIGHT = 0,
    SPOT_LIGHT = 1,
};

struct LightInfo {
    Vector3 position;
    Vector3 color;  // red, green and blue; the colour's alpha is dropped
    Color specularColor;
    Vector3 dir;
    Number constantAttenuation = 0;
    Number linearAttenuation = 0;
    Number quadraticAttenuation = 0;
    Number intensity = 0;
    Number spotlightCutoff = 0;  // degrees
    Number spotlightExponent = 0;
    int type = AREA_LIGHT;
    bool shadowsEnabled = false;
    Matrix4 textureMatrix;
    Texture* shadowMapTexture = nullptr;
    int lightImportance = 0;  // higher sorts first
};

// Orders lights by importance, then by distance from `position` after their
// positions pass through `matrix` (as row-vector points).
struct LightSorter {
    bool operator()(const LightInfo& a, const LightInfo& b) const;

    Vector3 position;
    Matrix4 matrix;

private:
    Number distanceTo(const Vector3& lightPosition) const;
};

}  // namespace Zarnock
