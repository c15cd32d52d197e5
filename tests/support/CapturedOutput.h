// GoogleTest's capture of standard output and error, for tests that check the
// exact lines the engine logs.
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

// Standard error from construction on, readable while the run goes on, and
// shown when the test has failed.
class StderrRecord {
public:
    StderrRecord() { CaptureStderr(); }
    ~StderrRecord()
    {
        record += GetCapturedStderr();
        if (testing::Test::HasFailure() && !record.empty())
            std::cout << "standard error of the run:\n" << record;
    }
    StderrRecord(const StderrRecord&) = delete;
    StderrRecord& operator=(const StderrRecord&) = delete;

    const std::string& text()
    {
        record += GetCapturedStderr();
        CaptureStderr();
        return record;
    }

private:
    std::string record;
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
