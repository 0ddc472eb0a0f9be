/*
 * Pins the byte layout of the settings records. A new engine's MInstrumentSettings and a new
 * group's MGroupSettings are compared byte for byte with tables built by little-endian writers.
 * Records must survive memcpy and plain copy with every byte intact, and named fields are read
 * back from bytes written at known offsets. The tables fix the record sizes at 592 and 580 bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/model/MGroup.h"
#include "engine/instrument/MInstrument.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void putInt(Bytes& bytes, std::size_t offset, std::int32_t value)
{
    // Writes the value low byte first: 0x01020304 at offset 0 puts 0x04 there and 0x01 at offset
    // 3.
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

void putFloat(Bytes& bytes, std::size_t offset, float value)
{
    std::uint32_t u;
    std::memcpy(&u, &value, 4);
    // The float's bit pattern goes through the integer writer, so floats are stored little-endian
    // too.
    putInt(bytes, offset, static_cast<std::int32_t>(u));
}

template <typename Record>
Bytes bytesOf(const Record& record)
{
    Bytes bytes(sizeof(Record));
    std::memcpy(bytes.data(), &record, sizeof(Record));
    return bytes;
}

// The whole record, filled with a pattern that differs at every byte
// position, so a field that moved or a byte that was dropped shows.
Bytes patterned(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return bytes;
}

} // namespace

TEST(SettingsRecords, NewEngineSettingsMatchTheDefaultBytesExactly)
{
    // Every byte not written below must stay zero.
    Bytes expected(592, 0);
    putInt(expected, 0, 44100);
    putInt(expected, 4, 44100);
    for (std::size_t offset : {8, 12, 16, 20})
        putInt(expected, offset, 1);
    putInt(expected, 24, 32);
    putInt(expected, 28, 32);
    putInt(expected, 32, 2);
    putInt(expected, 60, 1);
    putInt(expected, 64, 1);
    putFloat(expected, 68, 3.0f);
    putInt(expected, 80, -48);
    putInt(expected, 104, 1);
    putFloat(expected, 112, 1.0f);
    putFloat(expected, 116, 0.7f);
    putFloat(expected, 120, 0.5f);
    putFloat(expected, 140, 0.25f);
    putFloat(expected, 148, 0.01f);
    for (std::size_t offset : {152, 160, 164, 168, 188})
        putFloat(expected, offset, 0.5f);
    putFloat(expected, 176, 0.6f);
    putFloat(expected, 180, 1.0f);
    putFloat(expected, 184, 0.7f);

    auto engine = std::make_unique<MInstrument>();
    EXPECT_EQ(bytesOf(engine->settings()), expected);
}

TEST(SettingsRecords, NewGroupSettingsAreZeroApartFromRangesTriggerControllerAndScales)
{
    Bytes expected(580, 0);
    putInt(expected, 12, 1);
    for (std::size_t offset : {32, 36, 40, 44})
        putFloat(expected, offset, 1.0f);
    putInt(expected, 52, 127);
    putInt(expected, 56, 127);

    MGroup group;
    EXPECT_EQ(bytesOf(group.settings), expected);
    EXPECT_EQ(bytesOf(MGroupSettings::defaults()), expected);
}

TEST(SettingsRecords, GroupSettingsAreTheFirstBytesOfTheGroup)
{
    MGroup group;
    // The group's address equals its settings' address, so the record sits at offset 0 in MGroup.
    EXPECT_EQ(static_cast<const void*>(&group), static_cast<const void*>(&group.settings));
}

template <typename Record>
void expectExactRoundTrip()
{
    const Bytes original = patterned(sizeof(Record));
    Record record;
    std::memcpy(&record, original.data(), sizeof(Record));
    // The copy must keep every byte as well, including reserved areas and bytes that belong to no
    // field.
    const Record copy = record;  // records travel by plain copy, too
    EXPECT_EQ(bytesOf(copy), original);
}

TEST(SettingsRecords, ByteRoundTripKeepsEveryByteIncludingReservedAreas)
{
    expectExactRoundTrip<MInstrumentSettings>();
    expectExactRoundTrip<MGroupSettings>();
    expectExactRoundTrip<MZoneSettings>();
}

TEST(SettingsRecords, FieldsReadFromLittleEndianBytes)
{
    Bytes bytes(592, 0);
    putInt(bytes, 24, 7);
    // Offsets 24 and 96, and the top byte of the float at 188 to 191, are read back through
    // polyphony, filterCutoff and reverbMix.
    putFloat(bytes, 96, 0.5f);
    bytes[191] = 0x3F;  // high byte of reverbMix: 0.5 is 0x3F000000
    MInstrumentSettings settings;
    std::memcpy(&settings, bytes.data(), bytes.size());
    EXPECT_EQ(settings.polyphony, 7);
    EXPECT_EQ(settings.filterCutoff, 0.5f);
    EXPECT_EQ(settings.reverbMix, 0.5f);
}
