// Feeds arbitrary bytes to the embedded-block reader as an instrument file's
// stream; the first byte picks the block offset inside it.
#include "engine/files/MEmbeddedSoundFile.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::FILE* container = std::tmpfile();
    if (container == nullptr)
        return 0;
    std::fwrite(data + 1, 1, size - 1, container);
    std::fflush(container);

    MEmbeddedSoundFile reader;
    if (reader.open("", container, data[0])) {
        constexpr std::int64_t kMaxFrames = 4096;
        std::vector<std::int16_t> shorts(2 * kMaxFrames);
        std::vector<float> floats(2 * kMaxFrames);
        for (std::int64_t frame : {std::int64_t{0}, reader.frames() / 2, reader.frames() - 1, reader.frames() + 1}) {
            reader.seek(frame);
            reader.readInt16(shorts.data(), kMaxFrames);
            reader.seek(frame);
            reader.readFloat(floats.data(), kMaxFrames);
        }
    }
    std::fclose(container);
    return 0;
}
