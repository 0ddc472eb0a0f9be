#pragma once

#include <cstdint>

// The numbers of RIFF files (WAV, SoundFont) are little-endian whatever the
// machine; read byte by byte, so neither alignment nor the machine's order
// matters.
namespace platform {

inline std::uint16_t littleEndian16(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t littleEndian32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8)
        | (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

} // namespace platform
