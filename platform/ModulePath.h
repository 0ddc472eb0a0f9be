#pragma once

#include <string>

namespace platform {

// The full path (UTF-8) of the shared object or executable this code was
// linked into; empty when it cannot be found.
std::string modulePath();

} // namespace platform
