// Feeds arbitrary bytes to the WAV reader as a file on disk: open, then reads
// in both sample formats around the declared loop and the end of the data.
// An odd first byte selects a structured file so that most runs get past the
// magic words: a RIFF/WAVE preamble and a proper "fmt " chunk chosen by the
// other bits of that byte, then the remaining bytes (behind a "data" chunk
// header when bit 4 is set).
#include "engine/files/MWaveFile.h"
#include "ScratchFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = makeScratchFile("kovwin-fuzz-wave");
    constexpr std::int64_t kMaxFrames = 4096;
    static std::vector<std::int16_t> shorts(2 * kMaxFrames);
    static std::vector<float> floats(2 * kMaxFrames);
    static std::vector<unsigned char> bytes;

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (size > 0 && (data[0] & 1) != 0) {
        const std::uint8_t choice = data[0];
        const std::uint16_t channels = static_cast<std::uint16_t>(1 + ((choice >> 1) & 1));
        const std::uint16_t bits = static_cast<std::uint16_t>(8 * (1 + ((choice >> 2) & 3)));
        const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
        const bool dataHeader = (choice & 16) != 0;
        const std::uint32_t rest = static_cast<std::uint32_t>(size - 1);
        bytes.clear();
        const auto put = [](std::uint32_t value, int width) {
            for (int b = 0; b < width; ++b)
                bytes.push_back(static_cast<unsigned char>(value >> (8 * b)));
        };
        const auto putId = [](const char* id) { bytes.insert(bytes.end(), id, id + 4); };
        putId("RIFF");
        put(4 + 24 + (dataHeader ? 8 : 0) + rest, 4);
        putId("WAVE");
        putId("fmt ");
        put(16, 4);
        put(1, 2);
        put(channels, 2);
        put(44100, 4);
        put(44100u * block, 4);
        put(block, 2);
        put(bits, 2);
        if (dataHeader) {
            putId("data");
            put(rest, 4);
        }
        bytes.insert(bytes.end(), data + 1, data + size);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    } else {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);

    MWaveFile reader;
    if (!reader.open(path, nullptr, 0))
        return 0;
    for (std::int64_t frame : {std::int64_t{0}, reader.loopStart(), reader.loopEnd(), reader.frames() - 1, reader.frames()}) {
        reader.seek(frame);
        reader.readInt16(shorts.data(), kMaxFrames);
        reader.seek(frame);
        reader.readFloat(floats.data(), kMaxFrames);
    }
    reader.close();
    reader.reopen();
    return 0;
}
