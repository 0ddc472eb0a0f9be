// Feeds arbitrary bytes to the WAV reader as a file on disk: open, then reads
// in both sample formats around the declared loop and the end of the data.
#include "engine/MWaveFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& fuzzFilePath()
{
    static const std::string path = [] {
        char name[] = "/tmp/kovwin-fuzz-wave-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(fuzzFilePath().c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    MWaveFile reader;
    if (!reader.open(fuzzFilePath(), nullptr, 0))
        return 0;
    constexpr std::int64_t kMaxFrames = 4096;
    std::vector<std::int16_t> shorts(2 * kMaxFrames);
    std::vector<float> floats(2 * kMaxFrames);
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
