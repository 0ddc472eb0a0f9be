#pragma once

// Checks that hold for every convolver type alike.

#include "TestSignals.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace kovwin::test {

// A convolver that processed some input and was initialised again behaves
// exactly like a fresh one.
template <typename Conv>
void expectReinitialisingForgetsHistory(std::size_t irLen, std::size_t warmUp, std::size_t length)
{
    const std::vector<float> ir = decayingResponse(irLen, 6);
    const std::vector<float> in = randomSignal(length, 7);
    Conv used, fresh;
    ASSERT_TRUE(used.init(128, ir.data(), ir.size()));
    std::vector<float> scratch(warmUp);
    used.process(in.data(), scratch.data(), scratch.size());
    ASSERT_TRUE(used.init(128, ir.data(), ir.size()));
    ASSERT_TRUE(fresh.init(128, ir.data(), ir.size()));
    std::vector<float> a(in.size()), b(in.size());
    used.process(in.data(), a.data(), a.size());
    fresh.process(in.data(), b.data(), b.size());
    EXPECT_EQ(a, b);
}

// Streams a signal through conv in place, in calls of varied length, and
// returns how many allocations that made.
template <typename Conv>
std::size_t allocationsWhileStreaming(Conv& conv, std::size_t length)
{
    std::vector<float> signal = randomSignal(length, 5);
    ScopedAllocationCounter counter;
    for (std::size_t done = 0, chunk = 1; done + chunk <= signal.size(); done += chunk, chunk = chunk * 5 % 301 + 1)
        conv.process(signal.data() + done, signal.data() + done, chunk);
    return counter.allocations();
}

} // namespace kovwin::test
