#include "engine/dsp/MDelayLine.h"

#include <algorithm>
#include <cmath>

namespace {
// Fractions this small read the stored sample without interpolating.
constexpr float kSmallestFraction = 1.0f / 8388608.0f; // 2^-23
} // namespace

float MDelayLine::read(float delay) const noexcept
{
    const int n = length();
    if (n == 0)
        return 0.0f;
    const float size = static_cast<float>(n);
    float p = static_cast<float>(writePosition) - delay;
    if (p >= size || p < 0.0f || !std::isfinite(p)) {
        // fmod is exact, so within one length of the line this is the plain
        // subtraction or addition of the length.
        p = std::isfinite(p) ? std::fmod(p, size) : 0.0f;
        if (p < 0.0f)
            p += size;
    }
    const int i = std::clamp(static_cast<int>(p), 0, n - 1);
    const float f = p - static_cast<float>(i);
    if (f == 0.0f || std::fabs(f) < kSmallestFraction)
        return data[i];
    const float next = i + 1 == n ? data[0] : data[i + 1];
    return data[i] + (next - data[i]) * f;
}

void MDelayLine::prepare(const MStageSetup& setup)
{
    const double samples = static_cast<double>(static_cast<float>(setup.sampleRate)) * seconds;
    int n = 1; // also for NaN: a line needs one element
    if (samples >= 1.0)
        n = static_cast<int>(std::min(samples, static_cast<double>(maxLength)));
    data.assign(static_cast<std::size_t>(n), 0.0f);
    data.shrink_to_fit();
}

void MDelayLine::reset() noexcept
{
    std::fill(data.begin(), data.end(), 0.0f);
    writePosition = 0;
}
