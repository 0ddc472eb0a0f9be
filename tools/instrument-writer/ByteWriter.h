#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kovwin::writer {

// Appends little-endian values to a growing byte buffer; the instrument and
// WAV encoders share it.
class ByteWriter {
public:
    void u8(std::uint8_t value) { bytes.push_back(value); }
    void i16(std::int16_t value);
    void u16(std::uint16_t value);
    void i32(std::int32_t value);
    void u32(std::uint32_t value);
    void i64(std::int64_t value);
    void f32(float value);
    void raw(const void* data, std::size_t size);
    void tag(const char (&fourCharacters)[5]) { raw(fourCharacters, 4); }
    // The string's bytes and one terminating zero.
    void cString(const std::string& text);

    std::size_t size() const { return bytes.size(); }
    std::vector<std::uint8_t> bytes;
};

// Overwrites a little-endian value in place (record fields, patched sizes).
void putInt32(std::uint8_t* at, std::int32_t value);
void putFloat(std::uint8_t* at, float value);
void putUint64(std::uint8_t* at, std::uint64_t value);

std::int32_t readInt32(const std::uint8_t* at);

} // namespace kovwin::writer
