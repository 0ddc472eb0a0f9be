// Feeds arbitrary bytes to the instrument file reader as a file on disk: a
// full load into one engine that lives across inputs (so that each load also
// replaces what the previous one left), then the header read of the library
// scan.
#include "engine/instrument/MInstrument.h"
#include "ScratchFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Answers every missing sample with nothing and lets every load run to its end.
class QuietDelegate : public TakDelegate {
public:
    bool loadProgress(float, const std::string&, const std::string&) override { return true; }
    void activeGroupsChanged() override {}
    void locateMissingSample(const std::string&, char replacementPath[512]) override { replacementPath[0] = '\0'; }
    void settingsApplied() override {}
};

// A file may ask for the largest voice pool with the longest streaming
// buffers: tens of GiB of address space that the system hands out untouched
// in a fraction of a second, but that the address sanitizer maps shadow for,
// taking a minute per input. The pool bounds have their own tests; here the
// stored polyphony and preload length are kept small so that the fuzzer's
// time goes to the parser.
constexpr std::int32_t kMaxFuzzedPolyphony = 64;
constexpr std::int32_t kMaxFuzzedPreloadFrames = 65536;
constexpr std::size_t kStoredPreloadOffset = 4;
constexpr std::size_t kStoredPolyphonyOffset = 28;

void clampInt32At(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t maximum)
{
    if (at + 4 > bytes.size())
        return;
    std::uint32_t raw = 0;
    for (int i = 0; i < 4; ++i)
        raw |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    if (static_cast<std::int32_t>(raw) <= maximum)
        return;
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(maximum) >> (8 * i));
}

// The settings record follows the magic, version, embedded flag and two
// strings that the reader takes up to their terminator or 1,025 bytes.
std::vector<std::uint8_t> withSmallVoicePool(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    constexpr std::size_t kStringFieldLimit = 1025;
    std::size_t at = 9;
    for (int field = 0; field < 2; ++field) {
        std::size_t taken = 0;
        while (at < bytes.size() && taken < kStringFieldLimit) {
            ++taken;
            if (bytes[at++] == 0)
                break;
        }
    }
    clampInt32At(bytes, at + kStoredPreloadOffset, kMaxFuzzedPreloadFrames);
    clampInt32At(bytes, at + kStoredPolyphonyOffset, kMaxFuzzedPolyphony);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MInstrument* instrument = [] {
        auto* engine = new MInstrument();
        static QuietDelegate delegate;
        engine->setDelegate(&delegate);
        return engine;
    }();
    static const std::string path = makeScratchFile("kovwin-fuzz-instrument");

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    const auto bytes = withSmallVoicePool(data, size);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    instrument->loadFromFile(path);
    std::string text;
    MInstrument::readHeader(path, text, (size % 2) != 0);
    return 0;
}
