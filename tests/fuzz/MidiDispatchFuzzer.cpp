// Hostile MIDI and group settings into a rendering engine: every byte of a
// queued event, trigger fields and output pairs as a file could hold them,
// and any channel count from 0 to 32. The sanitizers report any access
// outside the engine's per-key and per-controller memories or the buffers.
//
// Building an engine (effects, tables, the streaming thread) costs far more
// than an input, so one engine with two groups of three zones lives across
// inputs and is put back into the state it had after that setup before each
// one.
#include "engine/instrument/MInstrument.h"
#include "engine/model/MZone.h"
#include "support/MInstrumentTestPeer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int kMaxChannels = 32;
constexpr int kMaxFrames = 300;
constexpr int kGroups = 2;
constexpr int kZonesPerGroup = 3;

class Bytes {
public:
    Bytes(const std::uint8_t* bytes, std::size_t count) : data(bytes), size(count) {}
    bool empty() const { return at >= size; }
    std::uint8_t u8() { return at < size ? data[at++] : 0; }
    std::int32_t i32()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return static_cast<std::int32_t>(value);
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

// The output buffers, kMaxFrames frames for each of kMaxChannels channels.
class Channels {
public:
    Channels() : storage(static_cast<std::size_t>(kMaxChannels * kMaxFrames))
    {
        for (int c = 0; c < kMaxChannels; ++c)
            pointers[c] = storage.data() + c * kMaxFrames;
    }
    float** get() { return pointers; }

private:
    std::vector<float> storage;
    float* pointers[kMaxChannels];
};

// Everything a MIDI stream or a render changes in the engine, as it was right
// after the setup.
struct EngineState {
    explicit EngineState(const MInstrument& engine) : running(MInstrumentTestPeer::runningState(engine))
    {
        for (int g = 0; g < kGroups; ++g) {
            groups.push_back(engine.groupAt(g)->settings);
            for (const auto& zone : engine.groupAt(g)->zones)
                zones.push_back(zone->settings);
        }
    }

    MInstrumentTestPeer::RunningState running;
    std::vector<MGroupSettings> groups;
    std::vector<MZoneSettings> zones;
};

MInstrument& makeEngine()
{
    auto* engine = new MInstrument();
    engine->settings().diskStreaming = 0;
    engine->settings().polyphony = 8;
    engine->createVoices();
    engine->addGroup("second");
    // Zones whose sample does not open play silence but go through every
    // path of note start.
    for (int g = 0; g < kGroups; ++g)
        for (int z = 0; z < kZonesPerGroup; ++z)
            engine->groupAt(g)->addZone(new MZone(engine->zoneContext(), "", nullptr, 0));
    return *engine;
}

// Back to the state after the setup: the queue a previous input left is
// dispatched first, then voices, controllers, keys, bend, groups and the
// settings with all they derive are restored.
void restore(MInstrument& engine, const EngineState& state, Channels& channels)
{
    engine.render(channels.get(), 2, 1);

    engine.createVoices();
    MInstrumentTestPeer::restoreRunningState(engine, state.running);

    engine.clearActiveGroups();
    engine.activateGroup(engine.groupAt(0));
    engine.selectGroup(kGroups - 1);
    std::size_t zoneIndex = 0;
    for (int g = 0; g < kGroups; ++g) {
        MGroup& group = *engine.groupAt(g);
        group.settings = state.groups[static_cast<std::size_t>(g)];
        group.lastPick = 0;
        group.layerCursor = 0;
        for (auto& zone : group.zones)
            zone->settings = state.zones[zoneIndex++];
    }
}

// A key map is a function of its zones' ranges alone, and filling its
// 128 x 128 cells costs more than most inputs: only maps whose ranges differ
// from the previous input's are built again.
void rebuildChangedZoneMaps(MInstrument& engine)
{
    using Ranges = std::array<int, 4>;
    static std::vector<std::vector<Ranges>> built(kGroups);
    for (int g = 0; g < kGroups; ++g) {
        MGroup& group = *engine.groupAt(g);
        std::vector<Ranges> ranges;
        for (const auto& zone : group.zones) {
            const MZoneSettings& s = zone->settings;
            ranges.push_back({s.keyLow, s.keyHigh, s.velocityLow, s.velocityHigh});
        }
        if (ranges != built[static_cast<std::size_t>(g)]) {
            group.rebuildZoneMap();
            built[static_cast<std::size_t>(g)] = ranges;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MInstrument& engine = makeEngine();
    static const EngineState initial(engine);
    static Channels channels;
    restore(engine, initial, channels);

    Bytes input(data, size);
    for (int g = 0; g < kGroups; ++g) {
        MGroup* group = engine.groupAt(g);
        MGroupSettings& s = group->settings;
        s.triggerType = input.u8() % 7;
        s.triggerChannel = input.i32();
        s.triggerKey = input.i32();
        s.triggerController = input.i32();
        s.playMode = static_cast<std::int8_t>(input.u8());
        s.output = input.i32();
        s.releaseTrigger = input.u8() & 1;
        for (auto& zone : group->zones) {
            zone->settings.keyLow = static_cast<std::int8_t>(input.u8());
            zone->settings.keyHigh = input.u8();
            zone->settings.velocityHigh = input.u8();
            zone->settings.chokeGroup = input.u8() % 3;
            zone->settings.loopMode = input.u8() % 3;
        }
        group->updateZones();
    }
    rebuildChangedZoneMaps(engine);
    engine.settings().voiceMode = input.u8() % 4;

    while (!input.empty()) {
        const int events = input.u8() % 8;
        for (int e = 0; e < events; ++e) {
            const std::uint8_t bytes[3] = {input.u8(), input.u8(), input.u8()};
            const int offset = static_cast<std::int16_t>(input.u8() | (input.u8() << 8));
            engine.enqueueRawMidi(bytes, offset);
        }
        const int numChannels = input.u8() % (kMaxChannels + 1);
        const int frames = input.u8() % (kMaxFrames + 1);
        engine.render(channels.get(), numChannels, frames);
    }
    return 0;
}
