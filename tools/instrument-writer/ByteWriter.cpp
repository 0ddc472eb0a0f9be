/*
 * Implements ByteWriter's appends and the free helpers that overwrite or read little-endian values
 * inside an existing buffer. Integers are written lowest byte first by shifting an unsigned copy,
 * and floats are written as their raw 32-bit pattern. The put and read helpers work on raw
 * pointers, so the caller must supply 4 or 8 valid bytes.
 */
#include "tools/instrument-writer/ByteWriter.h"

#include <cstring>

namespace kovwin::writer {

namespace {
template <typename T>
void appendLittleEndian(std::vector<std::uint8_t>& bytes, T value)
{
    using U = std::make_unsigned_t<T>;
    // Shifting an unsigned copy keeps negative values well defined: i16(-2) becomes 0xFFFE and is
    // written as FE FF.
    const U bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}
} // namespace

void ByteWriter::i16(std::int16_t value) { appendLittleEndian(bytes, value); }
void ByteWriter::u16(std::uint16_t value) { appendLittleEndian(bytes, value); }
void ByteWriter::i32(std::int32_t value) { appendLittleEndian(bytes, value); }
void ByteWriter::u32(std::uint32_t value) { appendLittleEndian(bytes, value); }
void ByteWriter::i64(std::int64_t value) { appendLittleEndian(bytes, value); }

void ByteWriter::f32(float value)
{
    std::uint32_t bits = 0;
    // memcpy takes the float's bit pattern without breaking aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
}

void ByteWriter::raw(const void* data, std::size_t size)
{
    const auto* first = static_cast<const std::uint8_t*>(data);
    // Appends exactly size bytes; a size of 0 appends nothing.
    bytes.insert(bytes.end(), first, first + size);
}

void ByteWriter::cString(const std::string& text)
{
    raw(text.data(), text.size());
    u8(0);
}

void putInt32(std::uint8_t* at, std::int32_t value)
{
    // Overwrites 4 bytes at at, lowest byte first, the same order as i32.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void putFloat(std::uint8_t* at, float value)
{
    std::int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putInt32(at, bits);
}

void putUint64(std::uint8_t* at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::int32_t readInt32(const std::uint8_t* at)
{
    // Reassembles the bytes lowest first; casting back to signed turns bytes FE FF FF FF into -2.
    const std::uint32_t bits = std::uint32_t { at[0] } | std::uint32_t { at[1] } << 8
        | std::uint32_t { at[2] } << 16 | std::uint32_t { at[3] } << 24;
    return static_cast<std::int32_t>(bits);
}

} // namespace kovwin::writer
