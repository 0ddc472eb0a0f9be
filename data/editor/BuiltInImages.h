#pragma once

#include <cstddef>

// The editor's built-in pictures, as PNG files (8-bit RGBA, not interlaced).
// They are drawn by tools/image-generator, which writes the sources next to
// this header; regenerate them with that tool instead of editing them.

// Panel background of the default layout, 593 x 242; dark, so that the
// default layout's white labels read on it.
extern const unsigned char kDefaultBackgroundImage[];
extern const std::size_t kDefaultBackgroundImageSize;

// Image button: two 17 x 17 pictures side by side, normal left, pressed right.
extern const unsigned char kDefaultButtonImage[];
extern const std::size_t kDefaultButtonImageSize;

// Fader thumb, 31 x 34.
extern const unsigned char kDefaultFaderImage[];
extern const std::size_t kDefaultFaderImageSize;

// Fully lit level meter, 2 x 14: taller than wide, so it rises from the bottom.
extern const unsigned char kDefaultMeterImage[];
extern const std::size_t kDefaultMeterImageSize;

// VU meter filmstrip, 100 x 6000: 60 pictures of 100 x 100 from the resting
// position at the top to full scale at the bottom.
extern const unsigned char kDefaultVuImage[];
extern const std::size_t kDefaultVuImageSize;
