#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace layout
{

// Limits on a decoded image. A few bytes of header can declare a picture of
// billions of pixels, so the size is read from the header and checked before
// anything is decoded. The side limit leaves room for tall filmstrips (a
// 128-frame strip of 256-pixel knobs); the pixel limit bounds the memory of
// one decoded image at 256 MiB.
constexpr int kMaxImageSide = 32768;
constexpr juce::int64 kMaxImagePixels = juce::int64(64) << 20;

enum class ImageKind
{
    unknown,
    png,
    jpeg,
    gif
};

struct ImageHeader
{
    ImageKind kind = ImageKind::unknown;
    int width = 0;
    int height = 0;
};

// Reads the kind and the pixel size that the decoder will allocate from a
// PNG, JPEG or GIF file; kind unknown when the header is not one of them or
// is cut short.
ImageHeader readImageHeader(const void* data, std::size_t size);

// True when the header is known and its size lies within the limits above.
bool isImageSizeAcceptable(const ImageHeader& header);

// Decodes a PNG, JPEG or GIF file after checking its header; a null image
// for anything else, for a size outside the limits and for a failed decode.
juce::Image decodeImage(const void* data, std::size_t size);

} // namespace layout
