#pragma once

#include <cstdint>

namespace platform {

// Bytes of physical memory in the machine; 0 when it cannot be read.
std::uint64_t physicalMemoryBytes();

} // namespace platform
