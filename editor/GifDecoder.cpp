/*
 * Decodes the first picture of a GIF from a byte buffer into an ARGB image, and returns a null
 * image when the header, a palette or the block structure runs out or is out of range. GifReader
 * walks the bytes and checks the bounds on every read. decodeGif reads the screen header and
 * global palette, then scans the blocks for a graphic-control extension's transparent index. At
 * the first image descriptor it gathers the LZW data from the sub-blocks and has LzwDecoder expand
 * it into palette indexes. Each index fills the next pixel, with rows placed in interlaced order
 * when the picture's flag is set.
 */
#include "editor/ImageDecoders.h"

#include <array>
#include <vector>

namespace layout
{

namespace
{
// Codes never grow past 12 bits, so the string table, and the prefix, suffix and stack arrays
// sized from it, hold 4096 entries.
constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;
// GIF allows 2 to 8; older writers used smaller and larger values up to 11.
constexpr int kMaxMinimumCodeSize = 11;

class GifReader
{
public:
    GifReader(const juce::uint8* fileBytes, std::size_t fileSize) : bytes(fileBytes), size(fileSize) {}

    bool byte(int& out)
    {
        if (position >= size)
            return false;
        out = bytes[position++];
        return true;
    }

    bool littleEndian16(int& out)
    {
        int low = 0, high = 0;
        if (!byte(low) || !byte(high))
            return false;
        out = low | (high << 8);
        return true;
    }

    bool palette(std::array<juce::PixelARGB, 256>& colours, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            int r = 0, g = 0, b = 0;
            if (!byte(r) || !byte(g) || !byte(b))
                return false;
            colours[std::size_t(i)].setARGB(0xff, juce::uint8(r), juce::uint8(g), juce::uint8(b));
        }
        return true;
    }

    // Data sub-blocks up to the empty one; appended to out when given.
    bool subBlocks(std::vector<juce::uint8>* out)
    {
        for (int length = 0;;)
        {
            if (!byte(length))
                return false;
            if (length == 0)
                return true;
            // Comparing size - position cannot overflow the way position + length could. A
            // sub-block cut off by the end of the file still hands over the bytes that are there,
            // then reports failure.
            if (size - position < std::size_t(length))
            {
                if (out != nullptr)
                    out->insert(out->end(), bytes + position, bytes + size);
                position = size;
                return false;
            }
            if (out != nullptr)
                out->insert(out->end(), bytes + position, bytes + position + length);
            position += std::size_t(length);
        }
    }

private:
    const juce::uint8* bytes;
    std::size_t size;
    std::size_t position = 0;
};

// Variable-length LZW codes, least significant bit first.
class LzwDecoder
{
public:
    // Codes below clearCode are the one-character roots, marked by prefix -1. The uint8 suffix
    // keeps every emitted index in 0..255, so it always addresses the 256-entry palette, even when
    // clearCode is 2048.
    LzwDecoder(const std::vector<juce::uint8>& codes, int minimumCodeSize)
        : data(codes), clearCode(1 << minimumCodeSize), endCode(clearCode + 1)
    {
        for (int i = 0; i < clearCode; ++i)
        {
            prefix[std::size_t(i)] = -1;
            suffix[std::size_t(i)] = juce::uint8(i);
        }
        reset();
    }

    // Calls emit(index) for every pixel index until the end code, the end of
    // the data, or a code that names no entry yet.
    template <typename Emit>
    void run(Emit&& emit)
    {
        int previous = -1;
        for (int code; (code = nextCode()) >= 0;)
        {
            if (code == clearCode)
            {
                reset();
                previous = -1;
                continue;
            }
            // A code above nextFree names nothing, and neither does nextFree just after a clear,
            // when there is no previous string to extend; either one ends decoding, and pixels
            // already emitted stay.
            if (code == endCode || code > nextFree || (code == nextFree && previous < 0))
                return;

            // The string of code (or, for the entry being made, of previous
            // plus its own first character), written backwards.
            int length = 0;
            // When code equals nextFree, the entry is used before it is made: the chain of
            // previous is walked and its first character is appended below. Example: previous
            // spells "ab", so the code spells "aba".
            int walk = code == nextFree ? previous : code;
            while (walk >= 0 && length < kTableSize)
            {
                stack[std::size_t(length++)] = suffix[std::size_t(walk)];
                walk = prefix[std::size_t(walk)];
            }
            const juce::uint8 first = stack[std::size_t(length - 1)];
            if (code == nextFree)
            {
                // The stack holds the string last character first, so the first character sits at
                // the top. Shifting everything up one slot puts that character at the bottom,
                // where it is emitted last; the extra stack slot makes room for it.
                std::move_backward(stack.begin(), stack.begin() + length, stack.begin() + length + 1);
                stack[0] = first;
                ++length;
            }
            // Popping from the top gives the characters in order, and a false from emit, meaning
            // the picture is full, stops decoding.
            for (int i = length; --i >= 0;)
                if (!emit(stack[std::size_t(i)]))
                    return;

            // Each code after the first one since a clear adds previous plus this code's first
            // character. At 4096 entries the table stops growing and codes stay 12 bits. Example:
            // minimum code size 2 starts at 3-bit codes with nextFree 6, and codes widen to 4 bits
            // when nextFree reaches 8.
            if (previous >= 0 && nextFree < kTableSize)
            {
                prefix[std::size_t(nextFree)] = previous;
                suffix[std::size_t(nextFree)] = first;
                ++nextFree;
                if (nextFree == (1 << codeBits) && codeBits < kMaxCodeBits)
                    ++codeBits;
            }
            previous = code;
        }
    }

private:
    // The code width is the bit length of clearCode, one more than the minimum code size:
    // clearCode 4, binary 100, gives 3 bits.
    void reset()
    {
        codeBits = 0;
        for (int n = clearCode; n > 0; n >>= 1)
            ++codeBits;
        nextFree = endCode + 1;
    }

    int nextCode()
    {
        // Returns -1 once fewer than codeBits bits remain, so a trailing partial code is dropped.
        if (bitPosition + std::size_t(codeBits) > data.size() * 8)
            return -1;
        int code = 0;
        for (int i = 0; i < codeBits; ++i, ++bitPosition)
            if ((data[bitPosition >> 3] >> (bitPosition & 7)) & 1)
                code |= 1 << i;
        return code;
    }

    const std::vector<juce::uint8>& data;
    std::size_t bitPosition = 0;
    const int clearCode;
    const int endCode;
    int codeBits = 0;
    int nextFree = 0;
    std::array<int, kTableSize> prefix{};
    std::array<juce::uint8, kTableSize> suffix{};
    std::array<juce::uint8, kTableSize + 1> stack{};
};

// Rows in the order an interlaced picture stores them.
std::vector<int> rowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(std::size_t(height));
    if (!interlaced)
    {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    // Four passes: rows 0, 8, 16…, then 4, 12…, then 2, 6…, then the odd rows. Example: height 5
    // gives 0, 4, 2, 1, 3.
    const int starts[] = { 0, 4, 2, 1 };
    const int steps[] = { 8, 8, 4, 2 };
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            rows.push_back(y);
    return rows;
}
} // namespace

juce::Image decodeGif(const void* data, std::size_t size, int maxSide)
{
    if (data == nullptr)
        return {};
    GifReader in(static_cast<const juce::uint8*>(data), size);

    int signature = 0;
    for (int i = 0; i < 6; ++i)
        if (!in.byte(signature))
            return {};
    int screenWidth = 0, screenHeight = 0, screenFlags = 0, unused = 0;
    if (!in.littleEndian16(screenWidth) || !in.littleEndian16(screenHeight) || !in.byte(screenFlags)
        || !in.byte(unused) || !in.byte(unused) || screenWidth <= 0 || screenHeight <= 0)
        return {};

    std::array<juce::PixelARGB, 256> globalColours{};
    // Bit 7 flags a palette of 2 << (low three bits) entries: 7 gives 256 and 0 gives 2.
    if ((screenFlags & 0x80) != 0 && !in.palette(globalColours, 2 << (screenFlags & 7)))
        return {};

    int transparent = -1;
    // Bytes that start no known block are skipped one at a time. A trailer before any image, or
    // the end of the bytes, gives a null image.
    for (int block = 0; in.byte(block);)
    {
        if (block == ';')
            return {};
        if (block == '!')
        {
            int label = 0;
            if (!in.byte(label))
                return {};
            std::vector<juce::uint8> extension;
            if (!in.subBlocks(&extension))
                return {};
            // In the graphic control extension, bit 0 of the flags byte enables the transparent
            // index held in the fourth byte; it stays set for the image that follows.
            if (label == 0xf9 && extension.size() >= 4 && (extension[0] & 1) != 0)
                transparent = extension[3];
            continue;
        }
        if (block != ',')
            continue;

        int left = 0, top = 0, width = 0, height = 0, flags = 0, minimumCodeSize = 0;
        if (!in.littleEndian16(left) || !in.littleEndian16(top) || !in.littleEndian16(width)
            || !in.littleEndian16(height) || !in.byte(flags))
            return {};
        // The image takes its size from its own descriptor; the screen size only has to be
        // positive.
        if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
            return {};
        auto colours = globalColours;
        if ((flags & 0x80) != 0 && !in.palette(colours, 2 << (flags & 7)))
            return {};
        if (!in.byte(minimumCodeSize) || minimumCodeSize < 1 || minimumCodeSize > kMaxMinimumCodeSize)
            return {};
        std::vector<juce::uint8> compressed;
        in.subBlocks(&compressed); // a cut-off stream still gives its pixels

        // This changes only the image's copy of the palette. The transparent index is a byte, so
        // it is always within the 256 entries.
        if (transparent >= 0)
            colours[std::size_t(transparent)] = juce::PixelARGB(0, 0, 0, 0);

        // The image is created cleared, so pixels the data never reaches stay fully transparent.
        juce::Image image(juce::Image::ARGB, width, height, true);
        const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);
        const auto rows = rowOrder(height, (flags & 0x40) != 0);
        std::size_t pixel = 0;
        const std::size_t pixels = std::size_t(width) * std::size_t(height);
        LzwDecoder(compressed, minimumCodeSize).run([&](juce::uint8 index) {
            const int x = int(pixel % std::size_t(width));
            // pixel / width stays below height because emit stops the decoder as soon as pixel
            // reaches width * height.
            const int y = rows[pixel / std::size_t(width)];
            auto colour = colours[index];
            colour.premultiply();
            reinterpret_cast<juce::PixelARGB*>(bitmap.getPixelPointer(x, y))->set(colour);
            return ++pixel < pixels;
        });
        return image;
    }
    return {};
}

} // namespace layout
