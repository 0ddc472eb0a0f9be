#pragma once

#include <array>

// Divisors of one bar for the delay's tempo-sync items 1 to 13 (item 0 uses
// the free time). They divide the bar, not the beat: "1/4" is a quarter of a
// bar of n beats, which is what saved sync items have always meant.
constexpr int kDelaySyncItemCount = 13;
constexpr std::array<float, kDelaySyncItemCount> kDelayDivisions = {
    1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f, 64.0f, // straight: 1/1 .. 1/64
    3.0f, 6.0f, 12.0f, 24.0f, 48.0f, 96.0f,      // triplets: 1/2T .. 1/64T
};
