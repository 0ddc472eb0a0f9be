#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

// A new empty file for a fuzzer to rewrite at every input, in memory when the
// system has /dev/shm: rewriting a file on disk at every input makes the file
// system flush it at every close.
inline std::string makeScratchFile(const std::string& stem)
{
    const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string name = folder + "/" + stem + "-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        std::abort();
    ::close(fd);
    return name;
}
