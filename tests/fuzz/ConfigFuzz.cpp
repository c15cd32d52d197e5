// Configuration files.
#include "FuzzInput.h"
#include "ZarnConfig.h"

using namespace Zarnock;

// Writes each input to input.xml and loads it into a fresh Config under the name "fuzz".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Config config;
    config.loadConfig("fuzz", fuzz::writeInput("input.xml", data, size));
    return 0;
}
