// The animation file: little-endian, no header. A float32 duration and a
// uint32 track count; per track an int32 bone index and a uint32 curve count;
// per curve a uint32 type and a uint32 point count; per point a float32 value,
// then a float32 time.
#include <memory>

#include "OSBasics.h"
#include "ZarnBezierCurve.h"
#include "ZarnBoneTrack.h"
#include "ZarnLogger.h"
#include "ZarnSceneFile.h"
#include "ZarnSkeleton.h"
#include "ZarnSkeletonAnimation.h"

namespace Zarnock {

namespace {

// Bone index and curve count; curve type and point count.
constexpr uint64_t TRACK_HEADER_BYTES = 8;
constexpr uint64_t CURVE_HEADER_BYTES = 8;
constexpr uint64_t POINT_BYTES = 8;

std::unique_ptr<BezierCurve> readCurve(BinaryFileReader& reader, uint32_t& type)
{
    uint32_t points = 0;
    if (!reader.readUInt32(type) || !reader.readUInt32(points) || !reader.fits(points, POINT_BYTES))
        return nullptr;
    auto curve = std::make_unique<BezierCurve>();
    for (uint32_t i = 0; i < points; ++i) {
        Number value = 0;
        Number time = 0;
        if (!reader.readFloat(value) || !reader.readFloat(time))
            return nullptr;
        curve->addControlPoint2d(time, value);
    }
    return curve;
}

bool readCurves(BinaryFileReader& reader, BoneTrack& track)
{
    uint32_t count = 0;
    if (!reader.readUInt32(count) || !reader.fits(count, CURVE_HEADER_BYTES))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t type = 0;
        std::unique_ptr<BezierCurve> curve = readCurve(reader, type);
        if (!curve)
            return false;
        // Types past the last slot, read as negative ints too, are dropped.
        track.setCurve(static_cast<int>(type), std::move(curve));
    }
    return true;
}

// Appends the tracks read whole; false when one did not fit.
bool readTracks(BinaryFileReader& reader, const Skeleton& skeleton, SkeletonAnimation& animation,
                const String& fileName)
{
    uint32_t count = 0;
    if (!reader.readUInt32(count) || !reader.fits(count, TRACK_HEADER_BYTES))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t boneIndex = 0;
        if (!reader.readInt32(boneIndex))
            return false;
        Bone* bone = skeleton.getBone(boneIndex);
        auto track = std::make_unique<BoneTrack>(bone, animation.getDuration());
        if (!readCurves(reader, *track))
            return false;
        if (!bone) {
            Logger::log("Track %u of animation file %s names no bone (%d), dropped\n", i,
                        fileName.c_str(), boneIndex);
            continue;
        }
        animation.addBoneTrack(track.release());
    }
    return true;
}

}  // namespace

void Skeleton::addAnimation(const String& name, const String& fileName)
{
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file)
        return;
    BinaryFileReader reader(file);
    Number duration = 0;
    std::unique_ptr<SkeletonAnimation> animation;
    bool whole = reader.readFloat(duration);
    if (whole) {
        animation = std::make_unique<SkeletonAnimation>(name, duration);
        whole = readTracks(reader, *this, *animation, fileName);
    }
    OSBasics::close(file);
    if (!whole)
        Logger::log("Error reading animation file %s\n", fileName.c_str());
    if (!animation)
        return;
    animations.add(animation.release());
}

}  // namespace Zarnock
