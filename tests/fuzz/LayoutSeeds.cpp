// Writes small valid inputs for the layout fuzzers, made by our own writers:
// picture files (the built-in PNGs, a JPEG from JUCE's writer, a GIF built
// here) and layout texts that carry them in base-64, one folder per fuzzer
// below the given folder.
#include "data/editor/BuiltInImages.h"
#include "data/engine/DefaultPlayerLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<juce::uint8>;

void writeSeed(const juce::File& folder, const juce::String& name, const void* data, std::size_t size)
{
    folder.createDirectory();
    folder.getChildFile(name).replaceWithData(data, size);
}

// A 2 x 2 GIF with a four-colour palette, a transparent colour and the codes
// 4 (clear), 0, 1, 2 at three bits, then 3 and 5 (end) at four bits.
Bytes smallGif()
{
    Bytes bytes = { 'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0 };
    bytes.insert(bytes.end(), { 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255 });
    bytes.insert(bytes.end(), { '!', 0xf9, 4, 1, 0, 0, 3, 0 });
    bytes.insert(bytes.end(), { ',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 2 });
    bytes.insert(bytes.end(), { 3, 0x44, 0x34, 0x05, 0, ';' });
    return bytes;
}

juce::MemoryBlock smallJpeg()
{
    juce::Image image(juce::Image::RGB, 8, 4, true);
    image.clear({ 0, 0, 4, 4 }, juce::Colours::orange);
    juce::JPEGImageFormat format;
    juce::MemoryOutputStream out;
    format.writeImageToStream(image, out);
    return out.getMemoryBlock();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const auto images = out.getChildFile("layout_image");
    const auto layouts = out.getChildFile("player_layout");

    const Bytes gif = smallGif();
    const juce::MemoryBlock jpeg = smallJpeg();
    const juce::MemoryBlock pictures[] = {
        { kDefaultButtonImage, kDefaultButtonImageSize },
        { kDefaultMeterImage, kDefaultMeterImageSize },
        { gif.data(), gif.size() },
        jpeg,
    };
    juce::String imagesElement = "<images>";
    for (int i = 0; i < int(std::size(pictures)); ++i) {
        writeSeed(images, "picture" + juce::String(i), pictures[i].getData(), pictures[i].getSize());
        imagesElement << "<" << (i + 1) << ">" << pictures[i].toBase64Encoding() << "</" << (i + 1) << ">";
    }
    imagesElement << "</images>";

    const juce::String defaultLayout(kDefaultPlayerLayout, kDefaultPlayerLayoutLength);
    writeSeed(layouts, "default", kDefaultPlayerLayout, kDefaultPlayerLayoutLength);
    const auto withImages = defaultLayout.replace("<images/>", imagesElement)
        .replace("<knob ", "<knob 1=\"1\" 11=\"2\" ")
        .replace("<label ", "<combo 2=\"200\" 7=\"1.5e1\" 9=\"3\" ");
    writeSeed(layouts, "with-images", withImages.toRawUTF8(), withImages.getNumBytesAsUTF8());
    return 0;
}
