/*
 * Fills the engine's default settings records for a new instrument, group and zone; the instrument
 * takes its sample format and voice count from format, and the zone gets fixed key, velocity, loop
 * and release values.
 */
#include "tools/instrument-writer/SettingsRecords.h"

namespace kovwin::writer {

MInstrumentSettings defaultInstrumentSettings(const SampleFormat& format)
{
    MInstrumentSettings s = MInstrumentSettings::defaults();
    // Each stored field and its active twin receive the same value, so neither side differs from
    // the other at start.
    s.preloadFrames = s.storedPreloadFrames = format.preloadFrames;
    s.sixteenBitSamples = s.storedSixteenBitSamples = format.sixteenBit ? 1 : 0;
    s.diskStreaming = s.storedDiskStreaming = format.streaming ? 1 : 0;
    s.polyphony = s.storedPolyphony = format.polyphony;
    return s;
}

MGroupSettings defaultGroupSettings(bool active)
{
    MGroupSettings g = MGroupSettings::defaults();
    g.active = active ? 1 : 0;
    return g;
}

MZoneSettings defaultZoneSettings()
{
    MZoneSettings z {};
    z.rootKey = 60;
    z.keyHigh = 127;
    z.velocityHigh = 127;
    z.loopMode = codeOf(LoopMode::none);
    z.end = ~std::uint64_t { 0 };
    z.release = MZoneSettings::kDefaultReleaseMs;
    return z;
}

} // namespace kovwin::writer
