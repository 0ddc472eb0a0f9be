// The reader of the bypass in the wrapper's "JUCEPrivateData" section: what
// JUCE's own tree writer makes reads back, and damaged or forged sections
// from a project file give no value. Every input lies in a heap block of its
// exact size, so under AddressSanitizer a read past it is reported.
#include "plugin/PrivateStateBypass.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using kovwin::readBypassFromPrivateState;

// The section as the wrapper writes it with the bypass on: the type name,
// one property, "Bypass" as a one-byte value (type byte 2, true), no children.
const Bytes kOn = {
    'J', 'U', 'C', 'E', 'P', 'r', 'i', 'v', 'a', 't', 'e', 'D', 'a', 't', 'a', 0,
    0x01, 0x01,                          // one property
    'B', 'y', 'p', 'a', 's', 's', 0,
    0x01, 0x01, 0x02,                    // a value of one byte: true
    0x00,                                // no children
};
// "JUCEPrivateData" is 15 characters plus its NUL.
constexpr std::size_t kTypeName = 16;
// The property count begins right after the type name.
constexpr std::size_t kPropertyCount = kTypeName;
// 16 + 2 + 7 = 25: the count takes two bytes and "Bypass" with its NUL takes seven, so the value's
// size begins at byte 25.
constexpr std::size_t kBypassValue = kTypeName + 2 + 7;

// Through a heap block of exactly the input's size.
std::optional<bool> read(const Bytes& bytes)
{
    auto exact = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), exact.get());
    return readBypassFromPrivateState(exact.get(), bytes.size());
}

Bytes written(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    // The stream's bytes are copied out, so the result outlives the stream.
    const auto* begin = static_cast<const std::uint8_t*>(out.getData());
    return Bytes(begin, begin + out.getDataSize());
}

juce::ValueTree privateData(const juce::NamedValueSet& properties)
{
    juce::ValueTree tree("JUCEPrivateData");
    // Properties are set in the given order, so the written section lists them in that order.
    for (const auto& p : properties)
        tree.setProperty(p.name, p.value, nullptr);
    return tree;
}

Bytes replaced(Bytes bytes, std::size_t at, std::size_t count, const Bytes& with)
{
    // Removes count bytes at `at`, then inserts `with` there; a count of 0 only inserts, and `at`
    // equal to the size appends.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), with.begin(), with.end());
    return bytes;
}

Bytes withProperties(std::uint8_t count, const Bytes& properties)
{
    // The written count is the caller's, whatever the given property bytes hold, so a count can
    // disagree with the properties that follow it.
    Bytes bytes(kOn.begin(), kOn.begin() + kTypeName);
    bytes.push_back(0x01); // a one-byte count
    bytes.push_back(count);
    bytes.insert(bytes.end(), properties.begin(), properties.end());
    bytes.push_back(0x00);
    return bytes;
}

TEST(PrivateStateBypass, ReadsWhatJucesTreeWriterMakes)
{
    // Checks the hand-built section against JUCE's own writer, so the offsets used below describe
    // real output; on a mismatch the test stops here.
    ASSERT_EQ(written(privateData({ { "Bypass", true } })), kOn);
    const struct {
        const char* what;
        juce::NamedValueSet properties;
        std::optional<bool> bypass;
    } cases[] = {
        { "on", { { "Bypass", true } }, true },
        { "off", { { "Bypass", false } }, false },
        { "an int, non-zero", { { "Bypass", 7 } }, true },
        { "an int, zero", { { "Bypass", 0 } }, false },
        { "after other values", { { "Name", "x" }, { "Gain", 0.5 }, { "Big", juce::int64(1) << 40 }, { "Bypass", true } }, true },
        { "before an empty binary", { { "Bypass", true }, { "Blob", juce::var(juce::MemoryBlock()) } }, true },
        { "no properties", {}, std::nullopt },
        { "other properties only", { { "Name", "Bypass" } }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(written(privateData(c.properties))), c.bypass);
    }
}

TEST(PrivateStateBypass, ASectionCutShortAnywhereGivesNoValue)
{
    // Every proper prefix is read, from 0 bytes up to one byte short of the whole.
    for (const auto& section : { kOn, written(privateData({ { "Name", "x" }, { "Bypass", 1 } })) })
        for (std::size_t size = 0; size < section.size(); ++size) {
            SCOPED_TRACE(size);
            EXPECT_EQ(read(Bytes(section.begin(), section.begin() + static_cast<std::ptrdiff_t>(size))), std::nullopt);
        }
    EXPECT_EQ(readBypassFromPrivateState(nullptr, 0), std::nullopt);
    // A null pointer gives no value even with a non-zero size.
    EXPECT_EQ(readBypassFromPrivateState(nullptr, kOn.size()), std::nullopt);
}

TEST(PrivateStateBypass, DamagedOrForgedSectionsGiveNoValue)
{
    // One property entry exactly as in kOn, used to build sections with two entries.
    const Bytes bypassOn = { 'B', 'y', 'p', 'a', 's', 's', 0, 0x01, 0x01, 0x02 };
    const Bytes huge = { 0x04, 0xFF, 0xFF, 0xFF, 0x7F };
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "another type name", replaced(kOn, 14, 1, { 'b' }) },
        { "a longer type name", replaced(kOn, 15, 0, { 's' }) },
        { "no type name", replaced(kOn, 0, kTypeName, { 0 }) },
        { "no NUL anywhere", Bytes(kOn.begin(), kOn.begin() + kTypeName - 1) },
        { "a huge property count", replaced(kOn, kPropertyCount, 2, huge) },
        { "a property count past int", replaced(kOn, kPropertyCount, 2, { 0x04, 0xFF, 0xFF, 0xFF, 0xFF }) },
        { "a negative property count", replaced(kOn, kPropertyCount, 2, { 0x81, 0x01 }) },
        { "a property count of five bytes", replaced(kOn, kPropertyCount, 2, { 0x05, 0x01, 0, 0, 0, 0 }) },
        { "a huge value size", replaced(kOn, kBypassValue, 2, huge) },
        { "a value size past the data", replaced(kOn, kBypassValue, 2, { 0x01, 0x03 }) },
        { "a void bypass", replaced(kOn, kBypassValue, 3, { 0x00 }) },
        { "a bool with a payload", replaced(kOn, kBypassValue, 3, { 0x01, 0x02, 0x02, 0x00 }) },
        { "an int of two bytes", replaced(kOn, kBypassValue, 3, { 0x01, 0x03, 0x01, 0x01, 0x00 }) },
        { "a double bypass", replaced(kOn, kBypassValue, 3, { 0x01, 0x09, 0x04, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F }) },
        { "a string bypass", replaced(kOn, kBypassValue, 3, { 0x01, 0x02, 0x05, '1' }) },
        { "an unknown type byte", replaced(kOn, kBypassValue, 3, { 0x01, 0x01, 0x2A }) },
        { "the bypass twice", withProperties(2, [&] { Bytes b = bypassOn; b.insert(b.end(), bypassOn.begin(), bypassOn.end()); return b; }()) },
        { "an array before it", withProperties(2, [&] { Bytes b = { 'A', 0, 0x01, 0x02, 0x07, 0x00 }; b.insert(b.end(), bypassOn.begin(), bypassOn.end()); return b; }()) },
        { "an empty name before it", withProperties(2, [&] { Bytes b = { 0, 0x01, 0x01, 0x02 }; b.insert(b.end(), bypassOn.begin(), bypassOn.end()); return b; }()) },
        { "a name JUCE decodes as Bypass", withProperties(1, { 0xC1, 0x82, 'y', 'p', 'a', 's', 's', 0, 0x01, 0x01, 0x02 }) },
        { "one child", replaced(kOn, kOn.size() - 1, 1, { 0x01, 0x01, 'C', 0, 0x00, 0x00 }) },
        { "a huge child count", replaced(kOn, kOn.size() - 1, 1, huge) },
        { "a byte after the tree", replaced(kOn, kOn.size(), 0, { 0x00 }) },
        { "all zeros", Bytes(kOn.size(), 0) },
    };
    // Each case must give no value; the trace names the case that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.bytes), std::nullopt);
    }
}

} // namespace
