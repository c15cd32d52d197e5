// GoogleTest's capture of standard output and error, for tests that check the
// exact lines the engine logs, and the reports in a log that carry Lua's
// traceback under their line.
#pragma once

#include <sstream>
#include <string>

#include <gtest/gtest.h>

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Each line of the log that starts with `start`, with the traceback under it
// ("stack traceback:" and the lines that start with a tab).
inline std::string reportsStarting(const std::string& log, const std::string& start)
{
    std::istringstream lines(log);
    std::string reports;
    bool inReport = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(start))
            inReport = true;
        else if (line != "stack traceback:" && !line.starts_with('\t'))
            inReport = false;
        if (inReport)
            reports += line + "\n";
    }
    return reports;
}
