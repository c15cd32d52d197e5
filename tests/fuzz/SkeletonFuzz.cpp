// The skeleton file reader.
#include "FuzzInput.h"
#include "ZarnSkeleton.h"

using namespace Zarnock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FakeServices services;
    // Constructing the skeleton reads the file; it is destroyed before the fake services.
    Skeleton skeleton(fuzz::writeInput("input.skeleton", data, size));
    return 0;
}
