#pragma once

#include <algorithm>
#include <vector>

namespace kovwin::bench {

// On a busy machine single runs come out slow; with --benchmark_repetitions
// the fastest repetition ("_min") is the closest to the code's own cost.
inline double fastestRepetition(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

} // namespace kovwin::bench
