// Writes the engine's mesh, skeleton and animation files field by field:
// little-endian, reals as single-precision floats, in the order the engine's
// readers read them. Whole records make files that read back; the single
// fields make the files that must not (counts that lie, records cut short).
// zarn_assets, the tests and the fuzz seeds all write these files here; the
// header needs nothing of the engine.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zarnock {

// Fields appended in order. A writer derives with its own class as T, so
// field calls chain with its record calls.
template <typename T>
class LittleEndianWriter {
public:
    T& raw(std::string_view more)
    {
        bytes += more;
        return self();
    }
    T& byte(uint8_t value) { return little(value, 1); }
    T& u16(uint16_t value) { return little(value, 2); }
    T& u32(uint32_t value) { return little(value, 4); }
    T& i32(int32_t value) { return u32(static_cast<uint32_t>(value)); }
    T& f32(float value) { return u32(std::bit_cast<uint32_t>(value)); }
    T& f64(double value) { return little(std::bit_cast<uint64_t>(value), 8); }

    // Writes the bytes as the file at the path; false when it cannot.
    bool saveTo(const std::string& path) const
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file.good();
    }

    std::string bytes;

private:
    T& self() { return static_cast<T&>(*this); }
    T& little(uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<char>(value >> (8 * i)));
        return self();
    }
};

// Bytes of a format that has no records here.
class FileBytes : public LittleEndianWriter<FileBytes> {};

// A position as the files hold it. Any vector with x, y and z narrows to it.
struct FileVector {
    FileVector() = default;
    FileVector(float newX, float newY, float newZ) : x(newX), y(newY), z(newZ) {}
    template <typename V>
    requires requires(const V& v) { v.x + v.y + v.z; }
    FileVector(const V& v)
        : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z))
    {
    }

    float x = 0, y = 0, z = 0;
};

// A rotation as the files hold it, w first. Any quaternion with w, x, y and z
// narrows to it.
struct FileQuaternion {
    FileQuaternion() = default;
    FileQuaternion(float newW, float newX, float newY, float newZ)
        : w(newW), x(newX), y(newY), z(newZ)
    {
    }
    template <typename Q>
    requires requires(const Q& q) { q.w + q.x + q.y + q.z; }
    FileQuaternion(const Q& q)
        : w(static_cast<float>(q.w)),
          x(static_cast<float>(q.x)),
          y(static_cast<float>(q.y)),
          z(static_cast<float>(q.z))
    {
    }

    float w = 1, x = 0, y = 0, z = 0;
};

// Mesh file: the mesh type and the face count, then every face's vertex
// records (four a face for type 0, three for type 1, one for the others).
struct MeshFileVertex {
    FileVector position;
    FileVector normal;
    std::array<float, 4> color = {1, 1, 1, 1};
    std::array<float, 2> uv = {0, 0};
    std::vector<std::pair<uint32_t, float>> bones;  // bone id, weight
};

template <typename T>
class MeshFileRecords : public LittleEndianWriter<T> {
public:
    T& header(int32_t meshType, uint32_t faceCount) { return this->i32(meshType).u32(faceCount); }
    T& vertex(const MeshFileVertex& record)
    {
        return vertex(record, static_cast<uint32_t>(record.bones.size()));
    }
    // The record with a bone count of its own before the assignments it has.
    T& vertex(const MeshFileVertex& record, uint32_t boneCount)
    {
        vector3(record.position).vector3(record.normal);
        for (float value : record.color)
            this->f32(value);
        for (float value : record.uv)
            this->f32(value);
        this->u32(boneCount);
        for (const auto& [id, weight] : record.bones)
            this->u32(id).f32(weight);
        return static_cast<T&>(*this);
    }

private:
    MeshFileRecords& vector3(const FileVector& v)
    {
        this->f32(v.x).f32(v.y).f32(v.z);
        return *this;
    }
};

class MeshFileWriter : public MeshFileRecords<MeshFileWriter> {};

// Skeleton file: the bone count, then per bone its name, its parent and its
// bind and rest poses.
template <typename T>
class SkeletonFileRecords : public LittleEndianWriter<T> {
public:
    T& header(uint32_t boneCount) { return this->u32(boneCount); }
    // The length, then the bytes with no terminator.
    T& name(std::string_view text)
    {
        return this->u32(static_cast<uint32_t>(text.size())).raw(text);
    }
    // A bone record; a negative parent writes the root flag 0 and no index.
    T& bone(std::string_view boneName, int32_t parent, FileVector position = {},
            FileVector restPosition = {})
    {
        name(boneName);
        if (parent < 0)
            this->i32(0);
        else
            this->i32(1).i32(parent);
        return pose(position, restPosition);
    }
    // The twenty floats of a record, with unit scales.
    T& pose(FileVector position = {}, FileVector restPosition = {}, FileQuaternion rotation = {},
            FileQuaternion restRotation = {})
    {
        this->f32(position.x).f32(position.y).f32(position.z);
        this->f32(1).f32(1).f32(1);
        quaternion(rotation);
        this->f32(restPosition.x).f32(restPosition.y).f32(restPosition.z);
        this->f32(1).f32(1).f32(1);
        return quaternion(restRotation);
    }
    T& quaternion(const FileQuaternion& q) { return this->f32(q.w).f32(q.x).f32(q.y).f32(q.z); }
    // A whole file of bones that rest with identity poses, one per parent
    // index (negative for a root), every bone named "b".
    T& restingBones(const std::vector<int32_t>& parents)
    {
        header(static_cast<uint32_t>(parents.size()));
        for (int32_t parent : parents)
            bone("b", parent);
        return static_cast<T&>(*this);
    }
};

class SkeletonFileWriter : public SkeletonFileRecords<SkeletonFileWriter> {};

// (time, value) pairs; the file holds each point value first.
using CurvePoints = std::vector<std::pair<float, float>>;

// Animation file: the duration and the track count, then per track its bone
// index and its curves of (value, time) points.
template <typename T>
class AnimationFileRecords : public LittleEndianWriter<T> {
public:
    T& header(float duration, uint32_t trackCount) { return this->f32(duration).u32(trackCount); }
    // Bone index and curve count; the curves follow.
    T& track(int32_t boneIndex, uint32_t curves) { return this->i32(boneIndex).u32(curves); }
    T& curve(uint32_t type, const CurvePoints& points)
    {
        this->u32(type).u32(static_cast<uint32_t>(points.size()));
        for (const auto& [time, value] : points)
            this->f32(value).f32(time);
        return static_cast<T&>(*this);
    }
    // The four quaternion curves, types 3 to 6 for w, x, y and z.
    T& rotation(const std::vector<std::pair<float, FileQuaternion>>& keys)
    {
        for (uint32_t type = 3; type <= 6; ++type) {
            CurvePoints points;
            for (const auto& [time, q] : keys) {
                const float components[] = {q.w, q.x, q.y, q.z};
                points.emplace_back(time, components[type - 3]);
            }
            curve(type, points);
        }
        return static_cast<T&>(*this);
    }
};

class AnimationFileWriter : public AnimationFileRecords<AnimationFileWriter> {};

}  // namespace Zarnock
