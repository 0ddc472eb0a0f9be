#pragma once

// Signals and reference results for the convolution tests, generated at test
// time from fixed seeds.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace kovwin::test {

inline std::vector<float> randomSignal(std::size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> signal(n);
    for (float& x : signal)
        x = value(generator);
    return signal;
}

// A response shaped like a cabinet's: random taps under a decaying envelope,
// the last tap loud enough that trimming keeps every tap.
inline std::vector<float> decayingResponse(std::size_t n, unsigned seed)
{
    std::vector<float> response = randomSignal(n, seed);
    for (std::size_t i = 0; i < n; ++i)
        response[i] *= static_cast<float>(std::exp(-3.0 * static_cast<double>(i) / static_cast<double>(n)));
    if (n > 0)
        response[n - 1] = 0.01f;
    return response;
}

// Direct convolution in double precision, over the first out.size() samples;
// skips silent input samples, so sparse inputs are cheap.
inline std::vector<double> directConvolution(const std::vector<float>& input, const std::vector<float>& response,
                                             std::size_t outputLength)
{
    std::vector<double> out(outputLength, 0.0);
    for (std::size_t j = 0; j < input.size() && j < outputLength; ++j) {
        if (input[j] == 0.0f)
            continue;
        const std::size_t end = std::min(response.size(), outputLength - j);
        for (std::size_t k = 0; k < end; ++k)
            out[j + k] += static_cast<double>(input[j]) * static_cast<double>(response[k]);
    }
    return out;
}

inline double maxAbsDifference(const std::vector<float>& actual, const std::vector<double>& expected)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(actual[i]) - expected[i]));
    return worst;
}

} // namespace kovwin::test
