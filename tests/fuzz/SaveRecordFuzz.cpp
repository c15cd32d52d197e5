// The save record, "save.xml" in the working folder.
#include "FuzzInput.h"
#include "save_file.h"

using namespace Zarnock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::writeInput(save_file::FILE_NAME, data, size);
    save_file record;
    record.load();
    return 0;
}
