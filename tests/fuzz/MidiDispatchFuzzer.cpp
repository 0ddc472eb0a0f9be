// Hostile MIDI and group settings into a rendering engine: every byte of a
// queued event, trigger fields and output pairs as a file could hold them,
// and any channel count from 0 to 32. The sanitizers report any access
// outside the engine's per-key and per-controller memories or the buffers.
#include "engine/instrument/MInstrument.h"
#include "engine/model/MZone.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kMaxChannels = 32;
constexpr int kMaxFrames = 300;

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes input(data, size);
    auto engine = std::make_unique<MInstrument>();
    engine->settings().diskStreaming = 0;
    engine->settings().polyphony = 8;
    engine->createVoices();
    for (int g = 0; g < 2; ++g) {
        MGroup* group = g == 0 ? engine->groupAt(0) : engine->addGroup("second");
        MGroupSettings& s = group->settings;
        s.triggerType = input.u8() % 7;
        s.triggerChannel = input.i32();
        s.triggerKey = input.i32();
        s.triggerController = input.i32();
        s.playMode = static_cast<std::int8_t>(input.u8());
        s.output = input.i32();
        s.releaseTrigger = input.u8() & 1;
        // Zones whose sample does not open play silence but go through every
        // path of note start.
        for (int z = 0; z < 3; ++z) {
            auto* zone = new MZone(engine->zoneContext(), "", nullptr, 0);
            zone->settings.keyLow = static_cast<std::int8_t>(input.u8());
            zone->settings.keyHigh = input.u8();
            zone->settings.velocityHigh = input.u8();
            zone->settings.chokeGroup = input.u8() % 3;
            zone->settings.loopMode = input.u8() % 3;
            group->addZone(zone);
        }
    }
    engine->settings().voiceMode = input.u8() % 4;

    std::vector<float> storage(static_cast<std::size_t>(kMaxChannels * kMaxFrames));
    float* channels[kMaxChannels];
    for (int c = 0; c < kMaxChannels; ++c)
        channels[c] = storage.data() + c * kMaxFrames;

    while (!input.empty()) {
        const int events = input.u8() % 8;
        for (int e = 0; e < events; ++e) {
            const std::uint8_t bytes[3] = {input.u8(), input.u8(), input.u8()};
            const int offset = static_cast<std::int16_t>(input.u8() | (input.u8() << 8));
            engine->enqueueRawMidi(bytes, offset);
        }
        const int numChannels = input.u8() % (kMaxChannels + 1);
        const int frames = input.u8() % (kMaxFrames + 1);
        engine->render(channels, numChannels, frames);
    }
    return 0;
}
