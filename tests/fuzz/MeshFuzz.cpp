// The binary mesh reader.
#include "FuzzInput.h"
#include "ZarnMesh.h"

using namespace Zarnock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mesh mesh(MESH_TRIANGLES);
    // writeInput saves the fuzz bytes as a file, and its result is what loadMesh reads.
    mesh.loadMesh(fuzz::writeInput("input.mesh", data, size));
    return 0;
}
