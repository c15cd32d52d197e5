// Font files, and a line of text rendered with whatever face they give.
#include "FuzzInput.h"
#include "ZarnFont.h"
#include "ZarnLabel.h"

using namespace Zarnock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Font font(fuzz::writeInput("input.ttf", data, size));
    if (font.isValid())
        Label label(&font, "Harrowmede", 12, ANTIALIAS_LIGHT);
    return 0;
}
