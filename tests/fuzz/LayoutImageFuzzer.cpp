// Feeds arbitrary bytes to the layout picture decoders as a decoded image
// file. Besides the sanitizers' checks it traps when a decoder makes a picture
// of another size than the header check approved (the check would then not
// bound the memory), and when the base-64 reader does not give back the bytes
// that JUCE's encoder wrote, the form layouts store pictures in.
#include "editor/LayoutBase64.h"
#include "editor/LayoutImage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto header = layout::readImageHeader(data, size);
    const auto image = layout::decodeImage(data, size);
    if (image.isValid() && (image.getWidth() != header.width || image.getHeight() != header.height))
        std::abort();

    if (size > 0)
    {
        const juce::MemoryBlock file(data, size);
        juce::MemoryBlock decoded;
        if (!layout::decodeBase64(file.toBase64Encoding(), decoded) || decoded != file)
            std::abort();
    }
    return 0;
}
