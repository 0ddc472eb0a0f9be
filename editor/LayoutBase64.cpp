#include "editor/LayoutBase64.h"

#include "editor/LayoutValues.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace layout
{

namespace
{
// Value of a character in "+".."z"; characters of that range that are not in
// the alphabet count as 0, exactly as the writer's reader treats them.
// Characters outside the range are skipped (-1). Works on the UTF-8 bytes:
// every byte of a character beyond ASCII lies outside the range.
struct SymbolTable
{
    SymbolTable()
    {
        values.fill(-1);
        for (int c = '+'; c <= 'z'; ++c)
            values[std::size_t(c)] = 0;
        values['+'] = 63;
        for (int i = 0; i < 10; ++i)
            values[std::size_t('0' + i)] = std::int8_t(53 + i);
        for (int i = 0; i < 26; ++i)
        {
            values[std::size_t('A' + i)] = std::int8_t(1 + i);
            values[std::size_t('a' + i)] = std::int8_t(27 + i);
        }
    }

    std::array<std::int8_t, 256> values{};
};

const SymbolTable kSymbols;
} // namespace

bool decodeBase64(const juce::String& text, juce::MemoryBlock& out)
{
    const int dot = text.indexOfChar('.');
    if (dot < 0)
        return false;

    const int declared = readInteger(text.substring(0, dot));
    if (declared <= 0 || std::size_t(declared) > kMaxEncodedFileBytes)
        return false;

    const auto* symbols = reinterpret_cast<const juce::uint8*>((text.getCharPointer() + dot + 1).getAddress());
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(symbols));
    std::size_t count = 0;
    for (std::size_t i = 0; i < length; ++i)
        count += kSymbols.values[symbols[i]] >= 0 ? 1 : 0;

    const std::size_t size = std::size_t(declared);
    if (count * 6 / 8 < size)
        return false;

    // Six-bit groups, least significant bit first: gather them in a word and
    // take whole bytes off its low end.
    juce::MemoryBlock bytes(size, true);
    auto* data = static_cast<juce::uint8*>(bytes.getData());
    std::size_t written = 0;
    juce::uint32 bits = 0;
    int held = 0;
    for (std::size_t i = 0; i < length && written < size; ++i)
    {
        const int value = kSymbols.values[symbols[i]];
        if (value < 0)
            continue;
        bits |= juce::uint32(value) << held;
        held += 6;
        if (held >= 8)
        {
            data[written++] = juce::uint8(bits & 0xff);
            bits >>= 8;
            held -= 8;
        }
    }

    out = std::move(bytes);
    return true;
}

} // namespace layout
