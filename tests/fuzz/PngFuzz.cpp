// The PNG reader of images.
#include "FuzzInput.h"
#include "ZarnImage.h"

using namespace Zarnock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Image image;
    image.loadPNG(fuzz::writeInput("input.png", data, size));
    return 0;
}
