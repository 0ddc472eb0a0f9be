#pragma once

#include <cstddef>
#include <vector>

// What the fidelity tests measure of a rendered note.
namespace kovwin::test::fidelity {

struct Span {
    double from = 0.0, to = 0.0; // seconds
};

// Root mean square of both channels over the span, in dB (full scale 1).
double levelDb(const std::vector<float>& left, const std::vector<float>& right, Span span, double rate);

// The strongest frequency of the left and right sum over the span, between
// low and high Hz, to a fraction of a cent; 0 when the span is silent.
double strongestFrequency(const std::vector<float>& left, const std::vector<float>& right, Span span, double rate,
    double lowHz, double highHz);

// Seconds after `from` at which the sound last rises above the level given
// (dB full scale); 0 when it never does.
double lastSoundAfter(const std::vector<float>& left, const std::vector<float>& right, double from, double thresholdDb,
    double rate);

} // namespace kovwin::test::fidelity
