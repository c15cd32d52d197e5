#include "ZarnLogger.h"

#include <cstdarg>
#include <cstdio>

namespace Zarnock {

void Logger::log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void Logger::logw(const char* text)
{
    // Narrow output on purpose: a stream takes its orientation from its first
    // write, and a wide write would silence every later narrow diagnostic on
    // standard output (or be silenced by them). UTF-8 bytes pass unchanged.
    if (text) {
        std::fputs(text, stdout);
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace Zarnock
