// Material definition files: shaders, cube maps and materials from one "mat"
// file, as a resource folder is read.
#include <filesystem>

#include "FuzzInput.h"
#include "ZarnCoreServices.h"
#include "ZarnResourceManager.h"

using namespace Zarnock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::filesystem::create_directories("materials");
    fuzz::writeInput("materials/input.mat", data, size);
    fuzz::FakeServices services;
    ResourceManager* resources = services.services->getResourceManager();
    resources->parseShaders("materials", false);
    resources->parseCubemaps("materials", false);
    resources->parseMaterials("materials", false);
    return 0;
}
