// Types and constants shared by the whole engine.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace Zarnock {

// The engine's real type. Values narrow to float only where they reach
// OpenGL, OpenAL, Bullet or a binary file.
typedef double Number;

// One UTF-16 code unit; wide text is a sequence of these.
typedef char16_t wchar16;
typedef std::u16string WideString;

// The C library's random draw narrowed to 0..32767, the range every
// "random in 0..1" divides by; glibc's own rand() reaches 2^31 - 1.
inline int randomDraw()
{
    return std::rand() & 0x7FFF;
}

// A random Number in [0, 1].
inline Number randomUnit()
{
    return randomDraw() / 32767.0;
}

}  // namespace Zarnock
