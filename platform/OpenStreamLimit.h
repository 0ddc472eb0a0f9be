#pragma once

namespace platform {

// Streaming instruments keep one open file per zone: raise the process's
// limit of open files to 2048 (or the hard limit, if lower). Never lowers it.
// Returns the soft limit in force afterwards, or -1 if it cannot be read.
long raiseOpenStreamLimit();

} // namespace platform
