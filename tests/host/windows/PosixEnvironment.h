#pragma once

// setenv for the host tests' sandbox, on the C runtime's _putenv_s. Forced
// into the Windows build's host test sources.

#include <cstdlib>

inline int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name) != nullptr)
        return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}
