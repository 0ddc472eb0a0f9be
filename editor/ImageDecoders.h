#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// PNG, JPEG and GIF decoding for pictures that come from instrument files.
//
// JUCE's own loaders do not survive a damaged file: built against the
// system's libpng and libjpeg, their error handlers return to the library,
// which then jumps into a dead stack frame (PNG) or carries on in a broken
// state (JPEG); its GIF reader trusts the LZW code size and code chains and
// writes past its tables. These decoders use the libraries' documented error
// recovery (a GIF reader of our own, with every index checked), read only
// from the given bytes, and return a null image on any error. The caller
// checks the declared size first (LayoutImage.h); the decoders refuse sides
// above maxSide as well.
namespace layout
{

juce::Image decodePng(const void* data, std::size_t size, int maxSide);
juce::Image decodeJpeg(const void* data, std::size_t size, int maxSide);
// The first picture of a GIF file; data that ends early leaves the rest of
// the picture transparent.
juce::Image decodeGif(const void* data, std::size_t size, int maxSide);

} // namespace layout
