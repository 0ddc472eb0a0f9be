/*
 * Builds minimal PNG, GIF and JPEG byte streams by hand and checks the layout image reader against
 * them. readImageHeader reports the kind and declared size without decoding. isImageSizeAcceptable
 * rejects oversized or empty sizes, and decodeImage refuses those before decoding any pixels.
 * decodeImage also has to decode valid files and survive truncated or altered ones. The helpers
 * write big-endian PNG and JPEG fields and little-endian GIF fields, and pack LZW codes into one
 * GIF sub-block, so each test can state exact sizes and code sequences.
 */
#include "editor/LayoutImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Writes the most significant byte first, the order PNG size fields use.
void appendBigEndian32(Bytes& bytes, juce::uint32 v)
{
    for (int shift : { 24, 16, 8, 0 })
        bytes.push_back(juce::uint8(v >> shift));
}

// Writes the low byte first, the order GIF uses for its screen and image sizes.
void appendLittleEndian16(Bytes& bytes, int v)
{
    bytes.push_back(juce::uint8(v & 0xff));
    bytes.push_back(juce::uint8(v >> 8));
}

// The start of a PNG file up to its IHDR chunk's size fields.
Bytes pngHeader(juce::uint32 width, juce::uint32 height)
{
    // The signature comes first, then the IHDR length of 13 and its tag. Width and height follow
    // at byte offsets 16 and 20, and the bytes at 24 and 25 are the ones the built-in image test
    // reads as bit depth and colour type.
    Bytes bytes = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    appendBigEndian32(bytes, 13);
    bytes.insert(bytes.end(), { 'I', 'H', 'D', 'R' });
    appendBigEndian32(bytes, width);
    appendBigEndian32(bytes, height);
    bytes.insert(bytes.end(), { 8, 6, 0, 0, 0, 0, 0, 0, 0 });
    return bytes;
}

// A whole one-colour GIF: header, logical screen, two-entry palette, an
// optional graphic control extension, then an image descriptor of the given size and a
// minimal LZW stream.
Bytes gif(int screenWidth, int screenHeight, int width, int height, bool withExtension = false)
{
    Bytes bytes = { 'G', 'I', 'F', '8', '9', 'a' };
    appendLittleEndian16(bytes, screenWidth);
    appendLittleEndian16(bytes, screenHeight);
    bytes.insert(bytes.end(), { 0x80, 0, 0, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff });
    if (withExtension)
        bytes.insert(bytes.end(), { '!', 0xf9, 4, 1, 0, 0, 0, 0 }); // graphic control, transparent
    bytes.push_back(',');
    // The image descriptor sits at origin 0,0 with its own width and height, which may differ from
    // the logical screen's.
    appendLittleEndian16(bytes, 0);
    appendLittleEndian16(bytes, 0);
    appendLittleEndian16(bytes, width);
    appendLittleEndian16(bytes, height);
    bytes.insert(bytes.end(), { 0, 2, 2, 0x4c, 0x01, 0, ';' });
    return bytes;
}

// Packs LZW codes of the given widths least significant bit first into GIF
// data sub-blocks.
Bytes lzwBlocks(std::initializer_list<std::pair<int, int>> codesAndWidths)
{
    // A new output byte is started whenever bitCount reaches a multiple of 8, and bit i of a code
    // lands in bit bitCount % 8 of the last byte. Traced on gifUsingTheCodeTable's codes: code 4
    // at width 3 sets bit 2 of byte 0, and the third code, 6, sets bit 7 of byte 0 and bit 0 of
    // byte 1, crossing a byte boundary.
    Bytes packed;
    int bitCount = 0;
    for (const auto& [code, width] : codesAndWidths)
        for (int i = 0; i < width; ++i, ++bitCount)
        {
            if (bitCount % 8 == 0)
                packed.push_back(0);
            if ((code >> i) & 1)
                packed.back() = juce::uint8(packed.back() | (1 << (bitCount % 8)));
        }
    // All packed data goes into a single sub-block, whose length byte holds at most 255. A
    // zero-length block then ends the data.
    Bytes blocks = { juce::uint8(packed.size()) };
    blocks.insert(blocks.end(), packed.begin(), packed.end());
    blocks.push_back(0);
    return blocks;
}

// A 3 x 3 GIF with a four-colour palette whose codes use the table: a code
// defined by itself (the entry being made), a code that widens the codes to
// four bits, and a code for a three-pixel string.
Bytes gifUsingTheCodeTable(bool interlaced)
{
    Bytes bytes = { 'G', 'I', 'F', '8', '7', 'a', 3, 0, 3, 0, 0x81, 0, 0 };
    bytes.insert(bytes.end(), { 10, 20, 30, 200, 40, 40, 0, 0, 255, 255, 255, 255 });
    // The descriptor's flag byte is 0x40 for the interlaced form and 0 otherwise; the decode test
    // runs both.
    bytes.insert(bytes.end(), { ',', 0, 0, 0, 0, 3, 0, 3, 0, juce::uint8(interlaced ? 0x40 : 0), 2 });
    const auto data = lzwBlocks({ { 4, 3 }, { 0, 3 }, { 6, 3 }, { 6, 3 }, { 1, 4 }, { 8, 4 }, { 5, 4 } });
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(';');
    return bytes;
}

// JPEG markers up to a start-of-frame of the given kind and size.
Bytes jpegHeader(int frameMarker, int width, int height)
{
    Bytes bytes = { 0xff, 0xd8, 0xff, 0xe0, 0, 6, 'J', 'F', 'I', 'F' };
    // The repeated 0xff before the frame marker is a fill byte the reader must skip. The frame
    // segment then stores height before width, each big-endian.
    bytes.insert(bytes.end(), { 0xff, 0xff, juce::uint8(frameMarker), 0, 11, 8 });
    bytes.push_back(juce::uint8(height >> 8));
    bytes.push_back(juce::uint8(height & 0xff));
    bytes.push_back(juce::uint8(width >> 8));
    bytes.push_back(juce::uint8(width & 0xff));
    bytes.insert(bytes.end(), { 1, 1, 0x11, 0 });
    return bytes;
}

// Encodes an opaque orange image with the given JUCE format and returns the file bytes. A failed
// write is recorded as a test failure, and whatever was written is still returned.
juce::MemoryBlock encode(juce::ImageFileFormat& format, int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream out;
    EXPECT_TRUE(format.writeImageToStream(image, out));
    return out.getMemoryBlock();
}

TEST(LayoutImageHeader, ReadsTheSizeTheDecoderWillAllocate)
{
    // A PNG side beyond the int range is reported as kMaxImageSide + 1, so the size check that
    // follows still rejects it.
    const struct
    {
        const char* name;
        Bytes bytes;
        layout::ImageKind kind;
        int width, height;
    } cases[] = {
        { "png", pngHeader(593, 242), layout::ImageKind::png, 593, 242 },
        { "gif uses the image descriptor, not the screen", gif(10, 10, 65535, 65535), layout::ImageKind::gif,
          65535, 65535 },
        { "gif past an extension", gif(1, 1, 3, 4, true), layout::ImageKind::gif, 3, 4 },
        { "baseline jpeg", jpegHeader(0xc0, 640, 480), layout::ImageKind::jpeg, 640, 480 },
        { "progressive jpeg", jpegHeader(0xc2, 65535, 65535), layout::ImageKind::jpeg, 65535, 65535 },
        { "png size beyond the int range", pngHeader(0xffffffffu, 1), layout::ImageKind::png,
          layout::kMaxImageSide + 1, 1 },
    };
    for (const auto& c : cases)
    {
        const auto header = layout::readImageHeader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(header.kind, c.kind) << c.name;
        EXPECT_EQ(header.width, c.width) << c.name;
        EXPECT_EQ(header.height, c.height) << c.name;
    }
}

TEST(LayoutImageHeader, TruncatedOrForeignHeadersAreUnknown)
{
    // Takes the bytes by value, so each case cuts its own copy.
    auto cut = [](Bytes bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // Each input is either cut short before a field the reader needs or is not one of the three
    // kinds.
    const Bytes cases[] = {
        {},
        { 'B', 'M', 0, 0 },
        cut(pngHeader(10, 10), 20),
        cut(gif(1, 1, 5, 5), 12),
        cut(gif(1, 1, 5, 5, true), 25),
        cut(jpegHeader(0xc0, 8, 8), 14),
        { 0xff, 0xd8, 0xff, 0xda, 0, 2 }, // scan before any frame
        { 0xff, 0xd8, 0xff, 0xe0, 0, 0 }, // segment length below 2
        gif(0, 5, 5, 5),                  // empty logical screen
    };
    for (const auto& bytes : cases)
        EXPECT_EQ(layout::readImageHeader(bytes.data(), bytes.size()).kind, layout::ImageKind::unknown)
            << bytes.size();
    // A null pointer with a nonzero size is also reported as unknown.
    EXPECT_EQ(layout::readImageHeader(nullptr, 100).kind, layout::ImageKind::unknown);
}

TEST(LayoutImageDecode, RefusesSizeBombsBeforeDecoding)
{
    // 43 bytes that declare a 65535 x 65535 picture: 16 GiB if decoded.
    const auto bomb = gif(65535, 65535, 65535, 65535, true);
    // Pins the input size: 43 bytes declare the 65535 x 65535 picture.
    EXPECT_EQ(bomb.size(), 43u);
    EXPECT_FALSE(layout::decodeImage(bomb.data(), bomb.size()).isValid());

    // A zero-width GIF is refused just like the oversized headers, and none of these may decode.
    const Bytes refused[] = { pngHeader(65535, 65535), pngHeader(layout::kMaxImageSide + 1, 1),
                              pngHeader(8193, 8193), jpegHeader(0xc0, 65535, 65535), gif(1, 1, 0, 5) };
    for (const auto& bytes : refused)
    {
        EXPECT_FALSE(layout::isImageSizeAcceptable(layout::readImageHeader(bytes.data(), bytes.size())));
        EXPECT_FALSE(layout::decodeImage(bytes.data(), bytes.size()).isValid());
    }
    EXPECT_TRUE(layout::isImageSizeAcceptable({ layout::ImageKind::png, 100, 6000 }));
    EXPECT_TRUE(layout::isImageSizeAcceptable({ layout::ImageKind::png, 2048, layout::kMaxImageSide }));
}

TEST(LayoutImageDecode, DecodesPngJpegAndGif)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    // The odd sizes 31 x 34 and 40 x 24 make width and height distinguishable in the bounds
    // checks.
    const auto pngFile = encode(png, 31, 34);
    const auto jpegFile = encode(jpeg, 40, 24);
    const auto gifFile = gif(2, 2, 2, 2);

    EXPECT_EQ(layout::decodeImage(pngFile.getData(), pngFile.getSize()).getBounds(),
              juce::Rectangle<int>(31, 34));
    EXPECT_EQ(layout::decodeImage(jpegFile.getData(), jpegFile.getSize()).getBounds(),
              juce::Rectangle<int>(40, 24));
    EXPECT_EQ(layout::decodeImage(gifFile.data(), gifFile.size()).getBounds(), juce::Rectangle<int>(2, 2));
}

TEST(LayoutImageDecode, GifCodesExpandToTheirPixelStrings)
{
    // The codes spell 0, 00, 00, 1, 001: rows 000, 001, 001 once the
    // interlaced row order (0, 2, 1) is undone.
    const juce::Colour zero(10, 20, 30), one(200, 40, 40);
    const juce::Colour expected[3][3] = { { zero, zero, zero }, { zero, zero, one }, { zero, zero, one } };
    // Both forms must yield the same pixels, which checks the interlaced row order against the
    // plain file.
    for (bool interlaced : { false, true })
    {
        const auto file = gifUsingTheCodeTable(interlaced);
        const auto image = layout::decodeImage(file.data(), file.size());
        ASSERT_EQ(image.getBounds(), juce::Rectangle<int>(3, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(image.getPixelAt(x, y), expected[y][x]) << x << "," << y << (interlaced ? " interlaced" : "");
    }
}

TEST(LayoutImageDecode, SurvivesEveryTruncationAndByteFlip)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    const auto pngFile = encode(png, 12, 9);
    const auto jpegFile = encode(jpeg, 12, 9);
    const auto gifFile = gifUsingTheCodeTable(true);
    const struct
    {
        const char* name;
        const juce::uint8* bytes;
        size_t size;
    } files[] = {
        { "png", static_cast<const juce::uint8*>(pngFile.getData()), pngFile.getSize() },
        { "jpeg", static_cast<const juce::uint8*>(jpegFile.getData()), jpegFile.getSize() },
        { "gif", gifFile.data(), gifFile.size() },
    };
    for (const auto& file : files)
    {
        // Tries every prefix length from 0 up to one byte short of the whole file. Only the PNG
        // result is checked, but no cut may crash.
        for (size_t size = 0; size < file.size; ++size)
        {
            // A heap copy of exactly the cut length, so a read past it shows
            // under AddressSanitizer.
            const std::vector<juce::uint8> cut(file.bytes, file.bytes + size);
            const auto image = layout::decodeImage(cut.data(), cut.size());
            // libjpeg fills a cut-off scan with grey and GIF stops at the end
            // of its data; a cut PNG fails its checksums.
            if (file.name == std::string("png"))
            {
                EXPECT_FALSE(image.isValid()) << "cut at " << size;
            }
        }
        // Inverts each byte in turn; any image that still decodes must have an acceptable size.
        for (size_t i = 0; i < file.size; ++i)
        {
            std::vector<juce::uint8> flipped(file.bytes, file.bytes + file.size);
            flipped[i] ^= 0xff;
            const auto image = layout::decodeImage(flipped.data(), flipped.size());
            if (image.isValid())
            {
                EXPECT_TRUE(layout::isImageSizeAcceptable({ layout::ImageKind::png, image.getWidth(),
                                                            image.getHeight() }));
            }
        }
    }
}
} // namespace
