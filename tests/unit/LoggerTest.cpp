/*
 * Checks the two logger calls against what is captured from their streams. Logger::log formats its
 * arguments as printf does onto standard error and adds no line end. Logger::logw writes its text
 * unformatted onto standard output and adds one line end. Each case captures a single call and
 * compares the whole captured text, so any extra or missing character fails it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "CapturedOutput.h"
#include "ZarnLogger.h"

using namespace Zarnock;

TEST(Logger, LogFormatsToStandardErrorWithoutAddingALineEnd)
{
    struct Case {
        const char* name;
        void (*write)();
        std::string expected;
    };
    // The third case passes format directives as an argument, so they must come out as written
    // rather than be formatted again; the second pins "2.2" for 2.25 under %.1f.
    const Case cases[] = {
        {"plain", [] { Logger::log("plain"); }, "plain"},
        {"arguments", [] { Logger::log("%s=%d %.1f\n", "x", -3, 2.25); }, "x=-3 2.2\n"},
        {"percent in argument stays text", [] { Logger::log("%s", "100%d %s"); }, "100%d %s"},
    };
    for (const Case& c : cases) {
        CaptureStderr();
        c.write();
        EXPECT_EQ(GetCapturedStderr(), c.expected) << c.name;
    }
}

// A single 20000-character line checks that log does not cut its output short at any length, and
// that the newline after it still arrives.
TEST(Logger, LogWritesLongLinesWhole)
{
    const std::string text(20000, 'q');
    CaptureStderr();
    Logger::log("%s\n", text.c_str());
    EXPECT_EQ(GetCapturedStderr(), text + "\n");
}

TEST(Logger, LogwWritesTheBytesAndALineEndToStandardOutput)
{
    struct Case {
        const char* name;
        const char* text;
        std::string expected;
    };
    // The null case expects only the line end, so logw must take a null text as an empty one
    // rather than fail.
    const Case cases[] = {
        {"ascii", "hello", "hello\n"},
        {"utf8 passes unchanged", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC\n"},
        {"percent is not a format", "50%s", "50%s\n"},
        {"empty", "", "\n"},
        {"null", nullptr, "\n"},
    };
    for (const Case& c : cases) {
        CaptureStdout();
        Logger::logw(c.text);
        EXPECT_EQ(GetCapturedStdout(), c.expected) << c.name;
    }
}

// The printf after logw is the narrow write that would be lost if logw left stdout in wide mode.
TEST(Logger, LogwLeavesStandardOutputNarrow)
{
    // Narrow diagnostics written after a logw line must still reach the stream.
    CaptureStdout();
    Logger::logw("first");
    std::printf("Reading xml from %s\n", "save.xml");
    std::fflush(stdout);
    EXPECT_EQ(GetCapturedStdout(), "first\nReading xml from save.xml\n");
    // fwide with 0 only reads the orientation without setting it; a result of 0 or below means
    // logw did not make stdout wide.
    EXPECT_LE(std::fwide(stdout, 0), 0);
}
