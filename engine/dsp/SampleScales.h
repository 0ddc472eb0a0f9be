#pragma once

// Integer samples as floats: a value times its format's scale lies in
// [-1, 1). The scales are powers of two, so multiplying by one and dividing
// by its full-scale value give the same bits.
constexpr float kInt8FullScale = 128.0f;
constexpr float kInt16FullScale = 32768.0f;
constexpr float kInt16Scale = 1.0f / kInt16FullScale;
constexpr float kInt24FullScale = 8388608.0f;
constexpr double kInt32FullScale = 2147483648.0;
