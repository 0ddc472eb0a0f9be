#include "engine/dsp/MLFO.h"

#include <cmath>

#include "engine/settings/MInstrumentSettings.h"

MLFO::MLFO()
    : rateBase(kDefaultRate), phase(0), increment(0), table{}, value(0.0f)
{
    setWaveform(codeOf(LfoWaveform::triangle));
    setFrequency(kDefaultFrequency);
}

void MLFO::setWaveform(int type)
{
    constexpr int n = kTableLength;
    switch (type) {
    case codeOf(LfoWaveform::triangle):  // 0, up to +1 at 64, 0 at 128, -1 at 192, back to 0
        for (int k = 0; k < n; ++k) {
            if (k < 64)
                table[k] = static_cast<float>(k) / 64.0f;
            else if (k < 192)
                table[k] = static_cast<float>(128 - k) / 64.0f;
            else
                table[k] = static_cast<float>(k - 256) / 64.0f;
        }
        table[n] = 0.0f;
        break;
    case codeOf(LfoWaveform::sine): {  // the argument in single precision, the sine in double
        const float twoPi = 2.0f * static_cast<float>(M_PI);
        for (int k = 0; k <= n; ++k)
            table[k] = static_cast<float>(std::sin(static_cast<double>(twoPi * static_cast<float>(k) / 256.0f)));
        break;
    }
    case codeOf(LfoWaveform::saw):  // -1 to +1
        for (int k = 0; k < n; ++k)
            table[k] = static_cast<float>(k) / 255.0f * 2.0f - 1.0f;
        table[n] = -1.0f;
        break;
    case codeOf(LfoWaveform::square):
        for (int k = 0; k < n; ++k)
            table[k] = k < 128 ? 1.0f : -1.0f;
        table[n] = 1.0f;
        break;
    case codeOf(LfoWaveform::exponential): {  // rise over the first half, fall over the second
        const double e = static_cast<double>(static_cast<float>(M_E));
        for (int b = 0; b < 128; ++b) {
            table[b] = static_cast<float>((std::exp(b / 128.0) - 1.0) / (e - 1.0) * 2.0 - 1.0);
            table[128 + b] = static_cast<float>((std::exp((128 - b) / 128.0) - 1.0) / (e - 1.0) * 2.0 - 1.0);
        }
        table[n] = -1.0f;
        break;
    }
    default:
        break;
    }
}

void MLFO::setSampleRate(float rate)
{
    rateBase = rate > 0.0f ? rate : kDefaultRate;
}

void MLFO::setFrequency(float hz)
{
    // One cycle is 256 table entries of 2^24 phase steps each.
    const float steps = hz * 256.0f / rateBase * 16777216.0f;
    constexpr float kInt64Limit = 9.2233720368547758e18f;  // 2^63
    if (!(steps > -kInt64Limit && steps < kInt64Limit)) {
        increment = 0;
        return;
    }
    increment = static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(steps)));
}
