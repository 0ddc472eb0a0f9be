// Synthesises the built-in speaker-cabinet impulse response and writes it as
// a C++ source file of 16-bit taps.
//
// How the response is made (all in double precision, at 44,100 Hz):
//  1. A model of a closed guitar cabinet with one 12-inch driver, miked close:
//     a unit impulse through a cascade of second-order sections: the
//     enclosure's low-end roll-off (high-pass), the box resonance, a
//     cone break-up dip and presence peak, and the steep cone/voice-coil
//     roll-off above 4 kHz (two low-pass sections).
//  2. The microphone and converter are modelled by a short linear-phase
//     windowed-sinc low-pass in series, and the microphone's small negative
//     pre-dip by a Gaussian lobe (497 LSB deep, centred on tap 5).
//  3. The response is aligned so that its largest tap sits at index 16,
//     scaled so that tap is 32,364 / 32,768, and its first three taps are set
//     to the onset values -139, -210, -317 (units of 2^-15).
//  4. After 1,500 taps the tail fades out (raised cosine) into a recording
//     noise floor of a few least significant bits from a fixed-seed generator,
//     and the last 78 of the 4,352 taps are zero (the capture's silent end).
//  5. Every tap is rounded to a multiple of 2^-15.
// The generator prints the figures the engine's test checks (band gains at
// 44,100 Hz, where 99 % of the energy is reached).
//
// Usage: kovwin-generate-cabinet-ir OUTPUT.cpp

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kLength = 4352;
constexpr int kSilentTail = 78;
constexpr int kPeakIndex = 16;
constexpr int kPeakValue = 32364;
constexpr std::array<int, 3> kOnset = {-139, -210, -317};
constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr int kFadeStart = 1500;
constexpr int kFadeEnd = kLength - kSilentTail;
constexpr double kNoiseFloorLsb = 1.5;
constexpr double kOnsetDipDepth = 497.0;
constexpr double kOnsetDipCentre = 5.0;
constexpr double kOnsetDipSpread = 20.0;

struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        return y;
    }
};

enum class Shape { lowPass, highPass, peak, allPass };

Biquad design(Shape shape, double freq, double q, double gainDb = 0.0) {
    const double w0 = 2.0 * kPi * freq / kRate;
    const double c = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    double b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (shape) {
    case Shape::lowPass:
        b0 = b2 = (1 - c) / 2; b1 = 1 - c; a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha;
        break;
    case Shape::highPass:
        b0 = b2 = (1 + c) / 2; b1 = -(1 + c); a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha;
        break;
    case Shape::peak: {
        const double a = std::pow(10.0, gainDb / 40.0);
        b0 = 1 + alpha * a; b1 = -2 * c; b2 = 1 - alpha * a;
        a0 = 1 + alpha / a; a1 = -2 * c; a2 = 1 - alpha / a;
        break;
    }
    case Shape::allPass:
        b0 = 1 - alpha; b1 = -2 * c; b2 = 1 + alpha; a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha;
        break;
    }
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// The cabinet and microphone model, as an impulse response longer than needed.
std::vector<double> modelResponse() {
    std::vector<Biquad> cabinet = {
        design(Shape::highPass, 80.0, 2.3),
        design(Shape::peak, 105.0, 2.0, 1.5),
        design(Shape::peak, 250.0, 1.2, 2.5),
        design(Shape::peak, 560.0, 1.0, 2.0),
        design(Shape::peak, 680.0, 4.0, 2.0),
        design(Shape::peak, 1100.0, 1.5, 3.5),
        design(Shape::lowPass, 1700.0, 0.6),
        design(Shape::peak, 2600.0, 3.0, 3.0),
        design(Shape::lowPass, 12500.0, 0.8),
    };
    constexpr int kModelLength = kLength * 2;
    std::vector<double> h(kModelLength, 0.0);
    for (int n = 0; n < kModelLength; ++n) {
        double v = n == 0 ? 1.0 : 0.0;
        for (auto& section : cabinet)
            v = section.step(v);
        h[n] = v;
    }
    // Microphone/converter: Blackman-windowed sinc, 21 taps, cutoff 17.5 kHz.
    constexpr int kMicTaps = 21;
    constexpr double kMicCutoff = 17500.0 / kRate;
    std::vector<double> mic(kMicTaps);
    for (int k = 0; k < kMicTaps; ++k) {
        const double m = k - (kMicTaps - 1) / 2.0;
        const double sinc = m == 0 ? 2 * kMicCutoff : std::sin(2 * kPi * kMicCutoff * m) / (kPi * m);
        const double window = 0.42 - 0.5 * std::cos(2 * kPi * k / (kMicTaps - 1)) + 0.08 * std::cos(4 * kPi * k / (kMicTaps - 1));
        mic[k] = sinc * window;
    }
    std::vector<double> out(kModelLength, 0.0);
    for (int n = 0; n < kModelLength; ++n)
        for (int k = 0; k < kMicTaps && k <= n; ++k)
            out[n] += mic[k] * h[n - k];
    return out;
}

std::vector<int> quantisedResponse() {
    const std::vector<double> model = modelResponse();
    int peakAt = 0;
    for (int n = 1; n < static_cast<int>(model.size()); ++n)
        if (std::fabs(model[n]) > std::fabs(model[peakAt]))
            peakAt = n;
    const int shift = peakAt - kPeakIndex;
    const double scale = kPeakValue / model[peakAt];

    std::vector<double> taps(kLength, 0.0);
    for (int n = 0; n < kLength; ++n)
        taps[n] = model[n + shift] * scale;
    // The microphone's small negative pre-dip before the main pressure peak.
    for (int n = 0; n < kPeakIndex; ++n)
        taps[n] -= kOnsetDipDepth * std::exp(-(n - kOnsetDipCentre) * (n - kOnsetDipCentre) / kOnsetDipSpread);
    for (int n = kFadeStart; n < kLength; ++n) {
        const double t = n >= kFadeEnd ? 1.0 : double(n - kFadeStart) / (kFadeEnd - kFadeStart);
        taps[n] *= 0.5 * (1.0 + std::cos(kPi * t));
    }

    std::vector<int> q(kLength, 0);
    uint32_t seed = 0x4b6f7657u;
    for (int n = 0; n < kLength; ++n) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = n >= kFadeStart ? ((seed >> 8) / double(1u << 24) * 2.0 - 1.0) * kNoiseFloorLsb : 0.0;
        q[n] = static_cast<int>(std::lround(taps[n] + noise));
    }
    for (int n = 0; n < static_cast<int>(kOnset.size()); ++n)
        q[n] = kOnset[n];
    q[kPeakIndex] = kPeakValue;
    for (int n = 0; n < kLength; ++n)
        if (n != kPeakIndex)
            q[n] = std::clamp(q[n], -kPeakValue + 1, kPeakValue - 1);
    // The capture ends with a sample of the noise floor, then silence.
    if (q[kFadeEnd - 1] == 0)
        q[kFadeEnd - 1] = 1;
    for (int n = kFadeEnd; n < kLength; ++n)
        q[n] = 0;
    return q;
}

double gainDb(const std::vector<int>& q, double freq) {
    double re = 0, im = 0;
    for (int n = 0; n < static_cast<int>(q.size()); ++n) {
        const double w = 2 * kPi * freq * n / kRate;
        re += q[n] / 32768.0 * std::cos(w);
        im -= q[n] / 32768.0 * std::sin(w);
    }
    return 10 * std::log10(re * re + im * im);
}

void printFigures(const std::vector<int>& q) {
    double total = 0;
    for (int v : q)
        total += double(v) * v;
    double sum = 0;
    int energyIndex = 0;
    for (int n = 0; n < kLength; ++n) {
        sum += double(q[n]) * q[n];
        if (sum >= 0.99 * total) {
            energyIndex = n + 1;
            break;
        }
    }
    double low = 1e9, high = -1e9;
    for (double f = 100; f <= 1000.0001; f *= 1.02) {
        low = std::min(low, gainDb(q, f));
        high = std::max(high, gainDb(q, f));
    }
    std::fprintf(stderr, "onset %d %d %d, peak %d at %d\n", q[0], q[1], q[2], q[kPeakIndex], kPeakIndex);
    std::fprintf(stderr, "99%% of the energy in the first %d taps\n", energyIndex);
    std::fprintf(stderr, "100 Hz..1 kHz: %.2f .. %.2f dB; 10 kHz: %.2f dB; 15 kHz: %.2f dB\n", low, high,
                 gainDb(q, 10000), gainDb(q, 15000));
    for (double f : {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 3000.0, 4000.0, 5000.0, 7000.0, 20000.0})
        std::fprintf(stderr, "  %6.0f Hz: %6.2f dB\n", f, gainDb(q, f));
}

bool writeSource(const std::vector<int>& q, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return false;
    std::fprintf(f,
                 "// Generated by tools/cabinet-ir-generator (kovwin-generate-cabinet-ir); do not edit.\n"
                 "// A synthesised closed-back guitar cabinet, 16-bit taps at 44,100 Hz.\n\n"
                 "#include \"data/engine/CabinetImpulseResponse.h\"\n\n"
                 "#include <cstdint>\n\n"
                 "namespace {\n\n"
                 "constexpr int16_t kTaps[kCabinetImpulseResponseLength] = {\n");
    for (int n = 0; n < kLength; ++n)
        std::fprintf(f, "%s%d,%s", n % 12 == 0 ? "    " : "", q[n], n % 12 == 11 || n + 1 == kLength ? "\n" : " ");
    std::fprintf(f,
                 "};\n\n"
                 "constexpr std::array<float, kCabinetImpulseResponseLength> toFloat() {\n"
                 "    std::array<float, kCabinetImpulseResponseLength> result{};\n"
                 "    for (int n = 0; n < kCabinetImpulseResponseLength; ++n)\n"
                 "        result[n] = static_cast<float>(kTaps[n]) / 32768.0f;\n"
                 "    return result;\n"
                 "}\n\n"
                 "} // namespace\n\n"
                 "constexpr std::array<float, kCabinetImpulseResponseLength> kCabinetImpulseResponse = toFloat();\n");
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<int> q = quantisedResponse();
    printFigures(q);
    if (argc < 2)
        return 0;
    if (!writeSource(q, argv[1])) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
