/*
 * Measures a rendered stereo note in three ways: its mean power in dB over a span, the strongest
 * frequency of its Hann-windowed left-plus-right sum, and the time of the last sample above a
 * threshold. The frequency comes from a coarse Goertzel scan followed by a fine one. Span bounds
 * in seconds become frame indices through the rate and are clipped to the signal length.
 */
#include "import/fidelity/SignalMeasures.h"

#include <algorithm>
#include <cmath>

namespace kovwin::test::fidelity {
namespace {

// Frequency steps of the coarse search and the fine one, in cents.
constexpr double kCoarseStepCents = 12.5;
constexpr double kFineStepCents = 0.2;
// The level returned for an empty or all-zero span, where log10 would be undefined.
constexpr double kSilentDb = -200.0;

// A span shorter than two frames gives an empty vector, because the window divides by the frame
// count minus one.
std::vector<double> windowedSum(const std::vector<float>& left, const std::vector<float>& right, Span span, double rate)
{
    const auto begin = static_cast<std::size_t>(std::max(0.0, span.from * rate));
    const auto end = std::min(left.size(), static_cast<std::size_t>(span.to * rate));
    std::vector<double> out;
    if (end <= begin + 1)
        return out;
    const double length = static_cast<double>(end - begin - 1);
    for (std::size_t i = begin; i < end; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i - begin) / length);
        out.push_back(hann * (static_cast<double>(left[i]) + right[i]));
    }
    return out;
}

// Goertzel: the power of one frequency in the signal.
double power(const std::vector<double>& x, double hz, double rate)
{
    // The result is the squared magnitude at hz, unnormalised, so it only ranks frequencies within
    // one signal.
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (double v : x) {
        const double s = v + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// 1200 cents doubles a frequency, so 440 Hz raised by 12.5 cents is about 443.2 Hz.
double centsAbove(double hz, double cents) { return hz * std::exp2(cents / 1200.0); }

} // namespace

double levelDb(const std::vector<float>& left, const std::vector<float>& right, Span span, double rate)
{
    const auto begin = static_cast<std::size_t>(std::max(0.0, span.from * rate));
    const auto end = std::min(left.size(), static_cast<std::size_t>(span.to * rate));
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i)
        sum += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
    // Power is averaged over both channels, hence twice the frame count: a constant 1.0 on both
    // channels gives 2N/2N, that is 0 dB.
    if (end <= begin || sum <= 0.0)
        return kSilentDb;
    return 10.0 * std::log10(sum / (2.0 * static_cast<double>(end - begin)));
}

double strongestFrequency(const std::vector<float>& left, const std::vector<float>& right, Span span, double rate,
    double lowHz, double highHz)
{
    const std::vector<double> x = windowedSum(left, right, span, rate);
    if (x.empty())
        return 0.0;
    double best = 0.0, bestPower = 0.0;
    // The coarse pass steps geometrically from lowHz. From 20 to 8000 Hz is about 8.6 octaves,
    // roughly 830 probes.
    for (double hz = lowHz; hz <= highHz; hz = centsAbove(hz, kCoarseStepCents)) {
        const double p = power(x, hz, rate);
        if (p > bestPower) {
            bestPower = p;
            best = hz;
        }
    }
    if (bestPower <= 0.0)
        return 0.0;
    const double centre = best;
    double fineBest = centre, finePower = 0.0;
    // The fine pass rescans one coarse step either side of the coarse peak in 0.2-cent steps,
    // about 125 probes.
    for (double cents = -kCoarseStepCents; cents <= kCoarseStepCents; cents += kFineStepCents) {
        const double p = power(x, centsAbove(centre, cents), rate);
        if (p > finePower) {
            finePower = p;
            fineBest = centsAbove(centre, cents);
        }
    }
    return fineBest;
}

double lastSoundAfter(const std::vector<float>& left, const std::vector<float>& right, double from, double thresholdDb,
    double rate)
{
    const double threshold = std::pow(10.0, thresholdDb / 20.0);
    // The scan runs backwards from the end, so the first loud sample it meets is the last one. For
    // example, from 2 s at 44100 Hz with the last loud sample at index 92610, i is 92611 and the
    // result is 4411/44100, about 0.1 s.
    const auto begin = static_cast<std::size_t>(from * rate);
    for (std::size_t i = left.size(); i > begin; --i)
        if (std::fabs(left[i - 1]) > threshold || std::fabs(right[i - 1]) > threshold)
            return static_cast<double>(i - begin) / rate;
    return 0.0;
}

} // namespace kovwin::test::fidelity
