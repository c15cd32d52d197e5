// GoogleTest's capture of standard output and error, for tests that check the
// exact lines the engine logs.
#pragma once

#include <gtest/gtest.h>

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
