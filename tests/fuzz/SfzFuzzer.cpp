// Feeds arbitrary text to the SFZ reader as a file on disk. The input up to
// its first zero byte is the main file; what follows is "inc.sfz" beside it,
// which the main file may #include (itself too). A small WAV "s.wav" sits in
// the same folder for regions to name. Every region read must describe a
// playable part of its sample.
#include "ScratchFile.h"
#include "import/sfz/SfzReader.h"
#include "support/WavWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::int64_t kSampleFrames = 64;

std::string makeScratchFolder()
{
    const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string name = folder + "/kovwin-fuzz-sfz-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr)
        std::abort();
    kovwin::test::WavContent wav;
    wav.samples.assign(kSampleFrames, 100);
    kovwin::test::writeBytes(name + "/s.wav", kovwin::test::wavBytes(wav));
    return name;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = makeScratchFolder();
    std::size_t split = 0;
    while (split < size && data[split] != 0)
        ++split;
    writeFile(folder + "/main.sfz", data, split);
    writeFile(folder + "/inc.sfz", data + std::min(size, split + 1), size - std::min(size, split + 1));

    const kovwin::importer::ReadResult result = kovwin::importer::readSfz(folder + "/main.sfz");
    if (!result.ok)
        return 0;
    check(result.source.instruments.size() == 1);
    for (const auto& r : result.source.instruments.front().regions) {
        check(r.keyLow >= 0 && r.keyLow <= r.keyHigh && r.keyHigh <= 127);
        check(r.velocityLow >= 1 && r.velocityLow <= r.velocityHigh && r.velocityHigh <= 127);
        check(r.rootKey >= 0 && r.rootKey <= 127);
        check(!r.sample.wavPath.empty() && !r.sample.isDecoded());
        check(r.offset >= 0 && r.offset < kSampleFrames);
        check(r.end == -1 || (r.end > r.offset && r.end <= kSampleFrames));
        check(r.loopStart == -1 || (r.loopStart >= 0 && r.loopStart < kSampleFrames));
        check(r.loopEnd == -1 || (r.loopEnd > r.loopStart && r.loopEnd <= kSampleFrames));
        check(r.sequencePosition >= 1 && r.sequencePosition <= r.sequenceLength);
        check(r.randomLow < r.randomHigh);
    }
    return 0;
}
