#include "editor/LayoutBase64.h"

#include "editor/LayoutValues.h"

namespace layout
{

namespace
{
constexpr juce::juce_wchar kFirstSymbol = '+';
constexpr juce::juce_wchar kLastSymbol = 'z';

// Value of a character in "+".."z"; characters of that range that are not in
// the alphabet count as 0, exactly as the writer's reader treats them.
int symbolValue(juce::juce_wchar c)
{
    if (c == '+')
        return 63;
    if (c >= '0' && c <= '9')
        return 53 + int(c - '0');
    if (c >= 'A' && c <= 'Z')
        return 1 + int(c - 'A');
    if (c >= 'a' && c <= 'z')
        return 27 + int(c - 'a');
    return 0;
}

bool isSymbol(juce::juce_wchar c)
{
    return c >= kFirstSymbol && c <= kLastSymbol;
}
} // namespace

bool decodeBase64(const juce::String& text, juce::MemoryBlock& out)
{
    const int dot = text.indexOfChar('.');
    if (dot < 0)
        return false;

    const int declared = readInteger(text.substring(0, dot));
    if (declared <= 0 || std::size_t(declared) > kMaxEncodedFileBytes)
        return false;

    std::size_t symbols = 0;
    for (auto p = text.getCharPointer() + dot + 1; !p.isEmpty(); ++p)
        if (isSymbol(*p))
            ++symbols;

    const std::size_t size = std::size_t(declared);
    if (symbols * 6 / 8 < size)
        return false;

    juce::MemoryBlock bytes(size, true);
    auto* data = static_cast<juce::uint8*>(bytes.getData());
    std::size_t bit = 0;
    for (auto p = text.getCharPointer() + dot + 1; !p.isEmpty() && bit < size * 8; ++p)
    {
        if (!isSymbol(*p))
            continue;
        const int value = symbolValue(*p);
        for (int i = 0; i < 6 && bit < size * 8; ++i, ++bit)
            if ((value >> i) & 1)
                data[bit >> 3] = juce::uint8(data[bit >> 3] | (1u << (bit & 7)));
    }

    out = std::move(bytes);
    return true;
}

} // namespace layout
