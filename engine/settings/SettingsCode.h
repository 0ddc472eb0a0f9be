#pragma once

#include <cstdint>

// Settings records keep their codes as raw 32-bit fields, since a file may
// hold any value there; the enumerations name the values the engine knows.
// These two helpers compare and store a code without a cast at every use.
template <typename Code>
constexpr std::int32_t codeOf(Code code)
{
    return static_cast<std::int32_t>(code);
}

template <typename Code>
constexpr bool codeIs(std::int32_t field, Code code)
{
    return field == codeOf(code);
}
