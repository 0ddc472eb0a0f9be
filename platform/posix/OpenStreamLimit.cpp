/*
 * Raises the soft limit of open file descriptors toward 2048, capped by the hard limit, and
 * reports the limit in force, or -1 on failure or when unlimited.
 */
#include "platform/OpenStreamLimit.h"

#include <sys/resource.h>

namespace platform {

namespace {
constexpr rlim_t kWantedOpenStreams = 2048;
}

long raiseOpenStreamLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    rlim_t wanted = kWantedOpenStreams;
    // A hard limit of 1024 caps the request at 1024.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        wanted = limit.rlim_max;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
        return limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long>(limit.rlim_cur);
    limit.rlim_cur = wanted;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    return static_cast<long>(wanted);
}

} // namespace platform
