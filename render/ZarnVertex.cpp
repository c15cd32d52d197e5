/*
 * Builds mesh vertices and their bone weights. Every constructor chains to the position one, so
 * restPosition always holds the starting position. Bone assignments are clamped when added and can
 * be rescaled by their sum.
 */
#include "ZarnVertex.h"

#include <cmath>

namespace Zarnock {

Vertex::Vertex(Number newX, Number newY, Number newZ)
    : Vector3(newX, newY, newZ), restPosition(newX, newY, newZ)
{
}

Vertex::Vertex(Number newX, Number newY, Number newZ, Number u, Number v) : Vertex(newX, newY, newZ)
{
    // The chained constructor has already set position and restPosition.
    setTexCoord(u, v);
}

Vertex::Vertex(Number newX, Number newY, Number newZ, Number nx, Number ny, Number nz)
    : Vertex(newX, newY, newZ)
{
    setNormal(nx, ny, nz);
}

Vertex::Vertex(Number newX, Number newY, Number newZ, Number nx, Number ny, Number nz, Number u,
               Number v)
    : Vertex(newX, newY, newZ, nx, ny, nz)
{
    setTexCoord(u, v);
}

Vertex::~Vertex() = default;

void Vertex::setNormal(Number nx, Number ny, Number nz)
{
    normal.set(nx, ny, nz);
}

void Vertex::setTexCoord(Number u, Number v)
{
    texCoord.set(u, v);
}

void Vertex::addBoneAssignment(unsigned int boneID, Number weight)
{
    auto assignment = std::make_unique<BoneAssignment>();
    assignment->boneID = boneID;
    if (std::isnan(weight))
        assignment->weight = 0;
    else
        assignment->weight = weight > 1 ? 1 : (weight < 0 ? 0 : weight);
    boneAssignments.push_back(std::move(assignment));
}

int Vertex::getNumBoneAssignments() const
{
    return static_cast<int>(boneAssignments.size());
}

BoneAssignment* Vertex::getBoneAssignment(unsigned int index) const
{
    // The pointer stays valid until the vertex dies, because each assignment is allocated on its
    // own.
    return index < boneAssignments.size() ? boneAssignments[index].get() : nullptr;
}

Number Vertex::getWeightSum() const
{
    Number sum = 0;
    for (const auto& assignment : boneAssignments)
        sum += assignment->weight;
    return sum;
}

void Vertex::normalizeWeights()
{
    const Number sum = getWeightSum();
    if (sum == 0)
        return;
    // Weights 0.2 and 0.6 sum to 0.8, giving a scale of 1.25 and weights of 0.25 and 0.75.
    const Number scale = 1 / sum;
    for (auto& assignment : boneAssignments)
        assignment->weight *= scale;
}

}  // namespace Zarnock
