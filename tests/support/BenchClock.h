// The clocks of the benchmark programs: wall time since a moment, the CPU time
// of the calling thread alone (the driver's rasterizing threads left out), and
// that of the whole process (with them).
#pragma once

#include <chrono>
#include <ctime>

namespace Zarnock {

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double cpuSecondsOf(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double threadCpuSeconds()
{
    return cpuSecondsOf(CLOCK_THREAD_CPUTIME_ID);
}

inline double processCpuSeconds()
{
    return cpuSecondsOf(CLOCK_PROCESS_CPUTIME_ID);
}

}  // namespace Zarnock
