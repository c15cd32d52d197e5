// Voxel level images, read and merged into boxes.
#include "FuzzInput.h"
#include "voxel_loader.h"

using namespace Zarnock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    voxel_loader loader;
    loader.loadFromMemory(fuzz::bytesOf(data, size), "input.png");
    return 0;
}
