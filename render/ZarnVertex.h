// One vertex of a mesh polygon: its current position (the Vector3 base) with
// normal, tangent, colour, texture coordinate, the bind-pose copies that CPU
// skinning reads, and the bones that deform it. A vertex belongs to exactly one
// polygon, which deletes it; the vertex owns its bone assignments, which stay
// at stable addresses (scripts hold them) until the vertex dies.
#pragma once

#include <memory>
#include <vector>

#include "ZarnColor.h"
#include "ZarnVector2.h"
#include "ZarnVector3.h"

namespace Zarnock {

class Bone;

class BoneAssignment {
public:
    unsigned int boneID = 0;
    Number weight = 0;     // 0..1
    Bone* bone = nullptr;  // bound by the scene mesh that sets a skeleton
};

class Vertex : public Vector3 {
public:
    // Each constructor copies the position into restPosition; restNormal
    // stays zero.
    Vertex() = default;
    Vertex(Number x, Number y, Number z);
    Vertex(Number x, Number y, Number z, Number u, Number v);
    Vertex(Number x, Number y, Number z, Number nx, Number ny, Number nz);
    Vertex(Number x, Number y, Number z, Number nx, Number ny, Number nz, Number u, Number v);
    virtual ~Vertex();
    Vertex(const Vertex&) = delete;
    Vertex& operator=(const Vertex&) = delete;

    void setNormal(Number nx, Number ny, Number nz);
    Vector2 getTexCoord() const { return texCoord; }
    void setTexCoord(Number u, Number v);

    // The weight is clamped to 0..1; NaN counts as 0.
    void addBoneAssignment(unsigned int boneID, Number weight);
    int getNumBoneAssignments() const;
    // Null for an index outside the list.
    BoneAssignment* getBoneAssignment(unsigned int index) const;
    // Scales the weights by 1 / their sum; weights summing to 0 stay as they
    // are, since no scale makes them sum to 1.
    void normalizeWeights();
    Number getWeightSum() const;

    Vector3 restNormal;
    Vector3 restPosition;
    Vector3 normal;
    Vector3 tangent;
    Color vertexColor;
    Vector2 texCoord;
    bool useVertexColor = false;  // kept for scripts; the engine never reads it

private:
    std::vector<std::unique_ptr<BoneAssignment>> boneAssignments;
};

}  // namespace Zarnock
