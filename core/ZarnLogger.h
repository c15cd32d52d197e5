// The engine's log: printf-style lines to standard error, and a one-line
// writer to standard output. Holds no state; a Logger object may be created
// (scripts do) but both operations are static.
#pragma once

namespace Zarnock {

class Logger {
public:
    // No line end is added: formats end with "\n". Text from files or scripts
    // goes in as a "%s" argument, never as the format.
    static void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Writes the text's bytes and "\n" to standard output, then flushes.
    // Standard output stays byte-oriented, so the narrow diagnostics that
    // share it are never lost.
    static void logw(const char* text);
};

}  // namespace Zarnock
