// The animation file reader, on a skeleton of a root and a child.
#include "FuzzInput.h"
#include "ZarnAssetWriter.h"
#include "ZarnSkeleton.h"

using namespace Zarnock;

// Each input gets fresh fake services and a skeleton built from a two-bone file, which the static
// initialiser writes once and every input reuses; the input is then written as an animation file,
// added to the skeleton, played and stepped through one Update.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string skeletonFile = [] {
        const std::string bytes = SkeletonFileWriter().restingBones({-1, 0}).bytes;
        return fuzz::writeInput("two.skeleton", reinterpret_cast<const uint8_t*>(bytes.data()),
                                bytes.size());
    }();
    fuzz::FakeServices services;
    Skeleton skeleton(skeletonFile);
    skeleton.addAnimation("fuzzed", fuzz::writeInput("input.animation", data, size));
    skeleton.playAnimation("fuzzed", false);
    skeleton.Update();
    return 0;
}
