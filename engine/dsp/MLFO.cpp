#include "engine/dsp/MLFO.h"

#include <cmath>

#include "engine/settings/MInstrumentSettings.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void MLFO::tickBlock(float* out, int count)
{
    int i = 0;
#if defined(__SSE2__)
    // Four phases at once, wrapping as the 32-bit phase does. Slow
    // oscillators stay on one table entry for many ticks: when all four
    // share it, its two values are loaded once.
    const std::uint32_t step = increment;
    __m128i at = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(phase)),
                               _mm_set_epi32(static_cast<int>(3u * step), static_cast<int>(2u * step),
                                             static_cast<int>(step), 0));
    const __m128i fourSteps = _mm_set1_epi32(static_cast<int>(4u * step));
    const __m128i fractionBits = _mm_set1_epi32(0xFFFFFF);
    const __m128 fractionScale = _mm_set1_ps(1.0f / 16777216.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    for (; i + 4 <= count; i += 4) {
        const __m128i index = _mm_srli_epi32(at, 24);
        // The fraction's bits are below 2^24: as a signed integer they convert
        // exactly, as the scalar tick's unsigned conversion does.
        const __m128 fraction = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(at, fractionBits)), fractionScale);
        __m128 here;
        __m128 next;
        const __m128i first = _mm_shuffle_epi32(index, 0);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(index, first)) == 0xFFFF) {
            const auto k = static_cast<std::uint32_t>(_mm_cvtsi128_si32(index));
            here = _mm_set1_ps(table[k]);
            next = _mm_set1_ps(table[k + 1]);
        } else {
            alignas(16) std::uint32_t k[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(k), index);
            here = _mm_setr_ps(table[k[0]], table[k[1]], table[k[2]], table[k[3]]);
            next = _mm_setr_ps(table[k[0] + 1], table[k[1] + 1], table[k[2] + 1], table[k[3] + 1]);
        }
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, fraction), here), _mm_mul_ps(fraction, next)));
        at = _mm_add_epi32(at, fourSteps);
    }
    phase += static_cast<std::uint32_t>(i) * step;
#endif
    for (; i < count; ++i)
        out[i] = tick();
}
