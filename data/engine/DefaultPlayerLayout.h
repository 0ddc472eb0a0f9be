#pragma once

#include <cstddef>

// The player layout a new engine holds until an instrument brings its own:
// the instrument and group names, a keyboard, envelope-scale, volume and pan
// knobs, a panic button and a stereo level meter. Exactly 1,036 bytes, no
// final line feed.
extern const char kDefaultPlayerLayout[];
constexpr std::size_t kDefaultPlayerLayoutLength = 1036;
