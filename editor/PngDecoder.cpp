#include "editor/ImageDecoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

namespace layout
{

namespace
{
// Everything that changes while libpng runs lives here, on the heap, so a
// long jump out of libpng leaves nothing indeterminate in the caller's frame.
struct PngReadState
{
    const juce::uint8* bytes = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    // RGBA rows. Left uninitialised: a damaged file fails before libpng
    // writes most rows, and untouched pages of a large buffer cost nothing.
    std::unique_ptr<juce::uint8[]> pixels;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (length > state->size - state->position)
        png_error(png, "truncated");
    std::memcpy(out, state->bytes + state->position, length);
    state->position += length;
}

[[noreturn]] void failDecode(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp)
{
}

juce::Image toJuceImage(const PngReadState& state)
{
    juce::Image image(juce::Image::ARGB, int(state.width), int(state.height), false);
    const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);
    for (png_uint_32 y = 0; y < state.height; ++y)
    {
        const juce::uint8* source = state.rows[y];
        for (png_uint_32 x = 0; x < state.width; ++x, source += 4)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(bitmap.getPixelPointer(int(x), int(y)));
            pixel->setARGB(source[3], source[0], source[1], source[2]);
            pixel->premultiply();
        }
    }
    return image;
}

// Runs libpng over the state's bytes into its pixel rows; false on any error.
bool readPng(png_structp png, png_infop info, PngReadState& state, int maxSide)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;

    png_set_user_limits(png, png_uint_32(maxSide), png_uint_32(maxSide));
    png_set_read_fn(png, &state, readFromMemory);
    png_read_info(png, info);

    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &state.width, &state.height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

    // Every form becomes 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(state.width) * 4)
        return false;

    state.pixels.reset(new juce::uint8[std::size_t(state.width) * state.height * 4]);
    state.rows.resize(state.height);
    for (png_uint_32 y = 0; y < state.height; ++y)
        state.rows[y] = state.pixels.get() + std::size_t(y) * state.width * 4;
    png_read_image(png, state.rows.data());
    png_read_end(png, nullptr);
    return true;
}
} // namespace

juce::Image decodePng(const void* data, std::size_t size, int maxSide)
{
    if (data == nullptr || size == 0)
        return {};

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failDecode, ignoreWarning);
    if (png == nullptr)
        return {};
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }

    auto state = std::make_unique<PngReadState>();
    state->bytes = static_cast<const juce::uint8*>(data);
    state->size = size;
    const bool decoded = readPng(png, info, *state, maxSide);
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded ? toJuceImage(*state) : juce::Image();
}

} // namespace layout
