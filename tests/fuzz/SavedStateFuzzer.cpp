// Hostile saved states, as a host's project file may carry them, through the
// state reader (CKovState::split and read) and the engine's restore, then a
// short render that plays what the restore let through. The sanitizers
// report any read outside the state's bytes, any count that sizes memory
// before it is checked, and any restored value the render cannot take.
//
// Loading costs far more than an input, so one engine, loaded once with the
// instrument the seeds were saved from, lives across inputs; before each
// input its voices stop and its settings and group records are put back.
#include "SavedStateInstrument.h"
#include "ScratchFile.h"
#include "engine/instrument/MInstrument.h"
#include "plugin/CKovState.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFrames = 256;

MInstrument& makeEngine()
{
    const std::string path = makeScratchFile("kovwin-fuzz-state");
    const auto bytes = kovwin::writer::encodeInstrument(savedStateInstrument()).bytes;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
        std::abort();
    auto* engine = new MInstrument();
    if (!engine->loadFromFile(path))
        std::abort();
    // Memory mode: the samples are decoded, the file is no longer needed.
    std::remove(path.c_str());
    return *engine;
}

struct Restorable {
    explicit Restorable(const MInstrument& engine) : settings(engine.settings())
    {
        for (int g = 0; g < engine.groupCount(); ++g)
            groups.push_back(engine.groupAt(g)->settings);
    }
    MInstrumentSettings settings;
    std::vector<MGroupSettings> groups;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MInstrument& engine = makeEngine();
    static const Restorable initial(engine);
    static std::vector<float> left(kFrames), right(kFrames);
    float* channels[2] = { left.data(), right.data() };

    engine.stopAllVoices();
    engine.restoreSavedState(initial.settings, initial.groups.data(), static_cast<int>(initial.groups.size()), 0);

    const CKovState::Parts parts = CKovState::split(data, static_cast<int>(size));
    const CKovState::Contents contents = CKovState::readWhole(parts.block);
    if (!contents.hasSettings)
        return 0;
    // Group records reach the engine only for its own group count.
    const bool fits = contents.hasGroups && static_cast<int>(contents.groups.size()) == engine.groupCount();
    engine.restoreSavedState(contents.settings, fits ? contents.groups.data() : nullptr,
                             fits ? engine.groupCount() : 0, fits ? contents.currentGroup : -1);

    constexpr int kNoteOn = 0x90;
    constexpr int kNoteOff = 0x80;
    for (const int note : { 50, 64 })
        engine.enqueueMidi(kNoteOn, 0, note, 100, 0);
    engine.render(channels, 2, kFrames);
    for (const int note : { 50, 64 })
        engine.enqueueMidi(kNoteOff, 0, note, 0, 0);
    engine.render(channels, 2, kFrames);
    return 0;
}
