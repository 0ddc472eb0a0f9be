// Feeds arbitrary bytes to the SoundFont reader as a file on disk: lists its
// presets, reads them all, then reads every decoded sample's first and last
// frames from the file.
#include "import/soundfont/SoundFontReader.h"
#include "ScratchFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = makeScratchFile("kovwin-fuzz-soundfont");
    constexpr std::int64_t kFramesRead = 64;
    static std::vector<std::int32_t> frames(2 * kFramesRead);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::vector<kovwin::importer::PresetInfo> presets;
    std::string reason;
    kovwin::importer::listSoundFontPresets(path, presets, reason);
    const auto result = kovwin::importer::readSoundFont(path, {});
    for (const auto& sample : result.source.samples) {
        const std::int64_t count = std::min(kFramesRead, sample.frames);
        sample.source->read(0, count, frames.data());
        sample.source->read(sample.frames - count, count, frames.data());
    }
    return 0;
}
