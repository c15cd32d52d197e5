// A scene mesh whose geometry is generated once, at construction, from a
// primitive type and up to four numbers. Like every scene mesh it owns its
// mesh. Its bounding radius stays 0, so scenes never cull it. Main thread.
#pragma once

#include "ZarnSceneMesh.h"

namespace Zarnock {

enum PrimitiveType : int {
    PRIMITIVE_BOX = 0,
    PRIMITIVE_PLANE = 1,
    PRIMITIVE_SPHERE = 2,
    PRIMITIVE_CYLINDER = 3,
    PRIMITIVE_CONE = 4,
    PRIMITIVE_VPLANE = 5,
    PRIMITIVE_TORUS = 6,
};

// The whole part of a script's number kept within [lowest, highest]; NaN
// counts as 0. Ring, segment and pixel counts pass through it.
int truncateToRange(Number value, int lowest, int highest);

class ScenePrimitive : public SceneMesh {
public:
    // Box: sizes x, y, z. Plane: width, depth (x-z). Sphere: radius, rings,
    // segments. Cylinder, cone: height, radius, segments. VPlane: width,
    // height (x-y). Torus: radius, tube radius, segments, tube segments.
    // p5 is never read. Any other type leaves the mesh empty.
    ScenePrimitive(int type, Number p1, Number p2, Number p3, Number p4, Number p5);
    ~ScenePrimitive() override;

    // Ring and segment counts above this are taken as this, so a script's
    // number cannot ask for a mesh the memory cannot hold.
    static constexpr int MAX_PRIMITIVE_DIVISIONS = 256;
};

}  // namespace Zarnock
