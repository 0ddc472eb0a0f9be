/*
 * Decodes a JPEG into a JUCE RGB image through libjpeg and refuses any output wider or taller than
 * a given side. decodeJpeg sets up a heap state whose error manager jumps back to readJpeg instead
 * of exiting. readJpeg reads the header, checks the output size and fills packed RGB rows.
 * toJuceImage then copies those rows into the image. The decompressor is destroyed whether reading
 * succeeded or not, and the image is built afterwards from the state's own buffer.
 */
#include "editor/ImageDecoders.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

namespace layout
{

namespace
{
// libjpeg's error manager, extended with the place to jump back to.
struct JpegErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf recovery;
};

[[noreturn]] void failDecode(j_common_ptr info)
{
    // The cast holds because err points at base, the first member of JpegErrorManager. The jump
    // lands at readJpeg's setjmp, which then returns false.
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->recovery, 1);
}

// Replaces libjpeg's default, which prints warnings to stderr.
void ignoreMessage(j_common_ptr)
{
}

struct JpegReadState
{
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    // RGB rows, left uninitialised (see the PNG decoder).
    std::unique_ptr<juce::uint8[]> pixels;
    JDIMENSION width = 0;
    JDIMENSION height = 0;
};

// Runs libjpeg over the bytes into the state's pixel rows; false on any error.
bool readJpeg(JpegReadState& state, const void* data, std::size_t size, int maxSide)
{
    // This frame must still be active when libjpeg fails, so the jump target is set here and not
    // in the caller.
    if (setjmp(state.errors.recovery) != 0)
        return false;

    jpeg_mem_src(&state.info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&state.info, TRUE) != JPEG_HEADER_OK)
        return false;
    // Asks libjpeg to convert the output to RGB, so any other result fails the check on three
    // components below.
    state.info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&state.info);
    // The limit bounds the buffer: at most maxSide squared times 3 bytes.
    if (state.info.output_width == 0 || state.info.output_height == 0
        || state.info.output_width > JDIMENSION(maxSide) || state.info.output_height > JDIMENSION(maxSide)
        || state.info.output_components != 3)
        return false;

    jpeg_start_decompress(&state.info);
    state.width = state.info.output_width;
    state.height = state.info.output_height;
    state.pixels.reset(new juce::uint8[std::size_t(state.width) * state.height * 3]);
    while (state.info.output_scanline < state.height)
    {
        // Each scanline is width * 3 bytes, so row n starts at n * width * 3.
        JSAMPROW row = state.pixels.get() + std::size_t(state.info.output_scanline) * state.width * 3;
        jpeg_read_scanlines(&state.info, &row, 1);
    }
    jpeg_finish_decompress(&state.info);
    return true;
}

juce::Image toJuceImage(const JpegReadState& state)
{
    // The image is not cleared because every pixel is written below.
    juce::Image image(juce::Image::RGB, int(state.width), int(state.height), false);
    const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);
    const juce::uint8* source = state.pixels.get();
    for (JDIMENSION y = 0; y < state.height; ++y)
        for (JDIMENSION x = 0; x < state.width; ++x, source += 3)
            reinterpret_cast<juce::PixelRGB*>(bitmap.getPixelPointer(int(x), int(y)))
                ->setARGB(0xff, source[0], source[1], source[2]);
    return image;
}
} // namespace

juce::Image decodeJpeg(const void* data, std::size_t size, int maxSide)
{
    if (data == nullptr || size == 0)
        return {};

    // On the heap, so a long jump leaves nothing indeterminate in this frame.
    auto state = std::make_unique<JpegReadState>();
    state->info.err = jpeg_std_error(&state->errors.base);
    state->errors.base.error_exit = failDecode;
    state->errors.base.output_message = ignoreMessage;
    jpeg_create_decompress(&state->info);

    const bool decoded = readJpeg(*state, data, size, maxSide);
    jpeg_destroy_decompress(&state->info);
    return decoded ? toJuceImage(*state) : juce::Image();
}

} // namespace layout
