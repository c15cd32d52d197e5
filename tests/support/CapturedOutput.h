// GoogleTest's capture of standard output and error, for tests that check the
// exact lines the engine logs, and the reports in a log that carry Lua's
// traceback under their line.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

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

// Standard output and error from construction on, readable while the run
// goes on. Standard output is written out again at the end (it holds the
// test's own failure messages too); standard error is shown when the test
// has failed.
class OutputRecord {
public:
    OutputRecord()
    {
        CaptureStdout();
        CaptureStderr();
    }
    ~OutputRecord()
    {
        errRecord += GetCapturedStderr();
        outRecord += GetCapturedStdout();
        std::cout << outRecord;
        if (testing::Test::HasFailure() && !errRecord.empty())
            std::cout << "standard error of the run:\n" << errRecord;
    }
    OutputRecord(const OutputRecord&) = delete;
    OutputRecord& operator=(const OutputRecord&) = delete;

    const std::string& err()
    {
        errRecord += GetCapturedStderr();
        CaptureStderr();
        return errRecord;
    }

    const std::string& out()
    {
        outRecord += GetCapturedStdout();
        CaptureStdout();
        return outRecord;
    }

private:
    std::string errRecord;
    std::string outRecord;
};

// The lines that contain any of the marks.
inline std::vector<std::string> linesWith(const std::string& text,
                                          std::initializer_list<const char*> marks)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (std::any_of(marks.begin(), marks.end(),
                        [&](const char* mark) { return line.find(mark) != std::string::npos; }))
            found.push_back(line);
    }
    return found;
}
