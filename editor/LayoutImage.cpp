/*
 * Reads the pixel size a PNG, JPEG or GIF file declares without decoding it, and decodes only
 * files whose size passes the limits. readImageHeader chooses a reader from the leading bytes.
 * Each reader walks its own ByteReader copy, which checks the end before each read, and returns an
 * unknown header when the file is cut short. decodeImage then hands the data to the decoder for
 * the same format, with the same side limit.
 */
#include "editor/LayoutImage.h"

#include "editor/ImageDecoders.h"

#include <cstring>

namespace layout
{

namespace
{
// A bounded little cursor over the file: every read checks the end first.
class ByteReader
{
public:
    // A null file counts as empty, so every check on the remaining bytes fails.
    ByteReader(const void* file, std::size_t fileSize)
        : bytes(static_cast<const juce::uint8*>(file)), size(file == nullptr ? 0 : fileSize)
    {
    }

    // Only skip and byte move pos, and both check has first, so pos never passes size and size -
    // pos cannot wrap.
    bool has(std::size_t n) const { return n <= size - pos; }
    std::size_t position() const { return pos; }

    bool skip(std::size_t n)
    {
        if (!has(n))
            return false;
        pos += n;
        return true;
    }

    bool byte(int& out)
    {
        if (!has(1))
            return false;
        out = bytes[pos++];
        return true;
    }

    bool matches(const char* text, std::size_t n) const
    {
        return has(n) && std::memcmp(bytes + pos, text, n) == 0;
    }

    // These peeks do no checking, so callers confirm with has that offset plus the width is
    // available.
    int peekBigEndian16(std::size_t offset) const { return (bytes[pos + offset] << 8) | bytes[pos + offset + 1]; }
    int peekLittleEndian16(std::size_t offset) const { return bytes[pos + offset] | (bytes[pos + offset + 1] << 8); }
    juce::int64 peekBigEndian32(std::size_t offset) const
    {
        return (juce::int64(bytes[pos + offset]) << 24) | (bytes[pos + offset + 1] << 16)
               | (bytes[pos + offset + 2] << 8) | bytes[pos + offset + 3];
    }

private:
    const juce::uint8* bytes;
    std::size_t size;
    std::size_t pos = 0;
};

// One above the limit, so a clamped side still fails isImageSizeAcceptable.
constexpr int kClampedSide = kMaxImageSide + 1;

int clampSide(juce::int64 side)
{
    // A declared width of 0x80000000 clamps to 32769, which is rejected later instead of wrapping
    // to a negative int.
    return int(juce::jlimit<juce::int64>(0, kClampedSide, side));
}

// The 8-byte signature, then the IHDR chunk, which must come first.
ImageHeader readPng(ByteReader in)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    // The 16 bytes are the chunk length, type, width and height, four bytes each. IHDR data is
    // always 13 bytes long.
    if (!in.matches(signature, 8) || !in.skip(8) || !in.has(16) || in.peekBigEndian32(0) != 13)
        return {};
    if (!in.skip(4) || !in.matches("IHDR", 4))
        return {};
    // Past the length field, the type sits at offset 0, the width at 4 and the height at 8.
    return { ImageKind::png, clampSide(in.peekBigEndian32(4)), clampSide(in.peekBigEndian32(8)) };
}

// The decoder allocates the first image descriptor's size, found by walking
// the blocks the same way it does: palettes, extensions with their data
// sub-blocks, and any other byte skipped.
ImageHeader readGif(ByteReader in)
{
    // The 7 bytes are the screen width and height, a flags byte, the background and the aspect.
    if (!(in.matches("GIF87a", 6) || in.matches("GIF89a", 6)) || !in.skip(6) || !in.has(7))
        return {};
    if (in.peekLittleEndian16(0) <= 0 || in.peekLittleEndian16(2) <= 0)
        return {};
    int flags = 0;
    if (!in.skip(4) || !in.byte(flags) || !in.skip(2))
        return {};
    // A global table of 2 << (flags & 7) entries at 3 bytes each, so 7 gives 256 entries and 768
    // bytes.
    if ((flags & 0x80) != 0 && !in.skip(std::size_t(3) * std::size_t(2 << (flags & 7))))
        return {};

    for (int block = 0; in.byte(block);)
    {
        // The trailer came before any image descriptor, so there is no picture.
        if (block == ';')
            return {};
        if (block == '!')
        {
            int label = 0, length = 0;
            if (!in.byte(label))
                return {};
            // Each data sub-block starts with its length byte, and a zero length ends the
            // extension.
            do
            {
                if (!in.byte(length) || !in.skip(std::size_t(length)))
                    return {};
            } while (length > 0);
            continue;
        }
        if (block != ',')
            continue;
        // The descriptor holds left, top, width and height as 16-bit values plus a flags byte,
        // which is 9 bytes. A width of 0 is rejected later by the size check.
        if (!in.has(9))
            return {};
        return { ImageKind::gif, in.peekLittleEndian16(4), in.peekLittleEndian16(6) };
    }
    return {};
}

bool isStartOfFrame(int marker)
{
    // 0xc4, 0xc8 and 0xcc share the range but carry no frame header.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Markers from the start of image up to the first start-of-frame, whose
// header holds the picture's height and width.
ImageHeader readJpeg(ByteReader in)
{
    if (!in.matches("\xff\xd8", 2) || !in.skip(2))
        return {};

    for (;;)
    {
        int prefix = 0, marker = 0;
        if (!in.byte(prefix) || prefix != 0xff)
            return {};
        // Any run of 0xff fill bytes before the marker code is passed over.
        do
        {
            if (!in.byte(marker))
                return {};
        } while (marker == 0xff);

        // Start of image, restart and TEM markers have no length segment.
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01)
            continue;
        // End of image or start of scan before any frame header leaves no size to read.
        if (marker == 0xd9 || marker == 0xda || !in.has(2))
            return {};

        // The length counts its own two bytes, so skip(length) lands on the next marker. A value
        // below 2 would not move forward.
        const int length = in.peekBigEndian16(0);
        if (length < 2)
            return {};
        if (isStartOfFrame(marker))
        {
            if (length < 7 || !in.has(7))
                return {};
            // The frame header holds length (2), precision (1), height (2) and width (2) bytes, so
            // the height is at offset 3 and the width at 5.
            return { ImageKind::jpeg, in.peekBigEndian16(5), in.peekBigEndian16(3) };
        }
        if (!in.skip(std::size_t(length)))
            return {};
    }
}
} // namespace

ImageHeader readImageHeader(const void* data, std::size_t size)
{
    const ByteReader in(data, size);
    // Dispatches on a short prefix, and each reader checks its format's full signature again.
    if (in.matches("\x89PNG", 4))
        return readPng(in);
    if (in.matches("\xff\xd8", 2))
        return readJpeg(in);
    if (in.matches("GIF8", 4))
        return readGif(in);
    return {};
}

bool isImageSizeAcceptable(const ImageHeader& header)
{
    return header.kind != ImageKind::unknown && header.width > 0 && header.height > 0
           && header.width <= kMaxImageSide && header.height <= kMaxImageSide
           && juce::int64(header.width) * header.height <= kMaxImagePixels;
}

juce::Image decodeImage(const void* data, std::size_t size)
{
    const auto header = readImageHeader(data, size);
    if (!isImageSizeAcceptable(header))
        return {};

    // Decode with the format the header was read for, so the checked size is
    // the one that gets allocated.
    switch (header.kind)
    {
    case ImageKind::png:
        // Passing the side limit again makes the decoder refuse any size that differs from the
        // header that was checked.
        return decodePng(data, size, kMaxImageSide);
    case ImageKind::jpeg:
        return decodeJpeg(data, size, kMaxImageSide);
    case ImageKind::gif:
        return decodeGif(data, size, kMaxImageSide);
    case ImageKind::unknown:
        break;
    }
    return {};
}

} // namespace layout
