#pragma once

#include <array>

// The built-in speaker-cabinet impulse response: 4,352 taps at 44,100 Hz,
// each a multiple of 2^-15, peak 32,364 / 32,768 at tap 16, the last 78 taps
// zero. Synthesised by tools/cabinet-ir-generator (see there for how); used
// unchanged at every sample rate.
constexpr int kCabinetImpulseResponseLength = 4352;

extern const std::array<float, kCabinetImpulseResponseLength> kCabinetImpulseResponse;
