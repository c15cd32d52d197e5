// The clocks of the benchmark programs: wall time since a moment, and the CPU
// time of the calling thread alone (the driver's rasterizing threads left out).
#pragma once

#include <chrono>
#include <ctime>

namespace Zarnock {

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace Zarnock
