// Skeleton and animation files written field by field, for the readers'
// tests, the skinned-mesh picture and the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LittleEndianBytes.h"
#include "ZarnQuaternion.h"
#include "ZarnVector3.h"

namespace Zarnock {

class SkeletonBytes : public LittleEndianBytes<SkeletonBytes> {
public:
    SkeletonBytes& name(const std::string& text)
    {
        u32(static_cast<uint32_t>(text.size()));
        bytes += text;
        return *this;
    }
    // A bone record; parent -1 writes the root flag 0 and no index.
    SkeletonBytes& bone(const std::string& boneName, int32_t parent, Vector3 position = Vector3(),
                        Vector3 restPosition = Vector3())
    {
        name(boneName);
        if (parent == -1)
            i32(0);
        else
            i32(1).i32(parent);
        return pose(position, restPosition);
    }
    // The twenty floats of a record, with unit scales.
    SkeletonBytes& pose(Vector3 position = Vector3(), Vector3 restPosition = Vector3(),
                        Quaternion rotation = Quaternion(), Quaternion restRotation = Quaternion())
    {
        f32(position.x).f32(position.y).f32(position.z);
        f32(1).f32(1).f32(1);
        quaternion(rotation);
        f32(restPosition.x).f32(restPosition.y).f32(restPosition.z);
        f32(1).f32(1).f32(1);
        return quaternion(restRotation);
    }
    // w first.
    SkeletonBytes& quaternion(const Quaternion& q) { return f32(q.w).f32(q.x).f32(q.y).f32(q.z); }
};

// (time, value) pairs; the file holds each point value first.
using CurvePoints = std::vector<std::pair<float, float>>;

class AnimationBytes : public LittleEndianBytes<AnimationBytes> {
public:
    // Bone index and curve count; the curves follow.
    AnimationBytes& track(int32_t boneIndex, uint32_t curves) { return i32(boneIndex).u32(curves); }
    AnimationBytes& curve(uint32_t type, const CurvePoints& points)
    {
        u32(type).u32(static_cast<uint32_t>(points.size()));
        for (const auto& [time, value] : points)
            f32(value).f32(time);
        return *this;
    }
    // The four quaternion curves, types 3 to 6, from keys given w first.
    AnimationBytes& rotation(const std::vector<std::pair<float, Quaternion>>& keys)
    {
        for (uint32_t type = 3; type <= 6; ++type) {
            CurvePoints points;
            for (const auto& [time, q] : keys) {
                const Number components[] = {q.w, q.x, q.y, q.z};
                points.emplace_back(time, static_cast<float>(components[type - 3]));
            }
            curve(type, points);
        }
        return *this;
    }
};

}  // namespace Zarnock
