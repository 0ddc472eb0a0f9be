#include "platform/OpenStreamLimit.h"

#include <cstdio>

namespace platform {

namespace {
constexpr int kWantedOpenStreams = 2048;
}

long raiseOpenStreamLimit()
{
    // The C runtime's own limit of open stdio streams (512 at start).
    const int current = _getmaxstdio();
    if (current >= kWantedOpenStreams)
        return current;
    if (_setmaxstdio(kWantedOpenStreams) == -1)
        return current;
    return _getmaxstdio();
}

} // namespace platform
