/*
 * Reads the calling thread's own CPU clock and joins seconds and nanoseconds into one double.
 */
#include "platform/ThreadCPU.h"

#include <limits>

#include <time.h>

namespace ThreadCPU {

double seconds()
{
    timespec spent {};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent) != 0)
        return std::numeric_limits<double>::max();
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

} // namespace ThreadCPU
