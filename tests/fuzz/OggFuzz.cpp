// The Ogg Vorbis reader over the file layer's callbacks, on OpenAL's null
// device (scripts/fuzz chooses it): without a current context a sound reads
// nothing.
#include "FuzzInput.h"
#include "ZarnSound.h"
#include "ZarnSoundManager.h"

using namespace Zarnock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SoundManager output;
    Sound sound(fuzz::writeInput("input.ogg", data, size));
    return 0;
}
