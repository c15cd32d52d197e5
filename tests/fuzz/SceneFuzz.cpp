// The scene file reader, into a virtual scene.
#include "FuzzInput.h"
#include "ZarnScene.h"
#include "ZarnSceneFile.h"

using namespace Zarnock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FakeServices services;
    Scene scene(true);
    scene.ownsChildren = true;
    SceneFile::loadScene(&scene, fuzz::writeInput("input.scene", data, size));
    return 0;
}
