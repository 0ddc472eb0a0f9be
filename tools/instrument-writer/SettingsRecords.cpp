#include "tools/instrument-writer/SettingsRecords.h"

#include "tools/instrument-writer/ByteWriter.h"

namespace kovwin::writer {

InstrumentSettingsBytes defaultInstrumentSettings(const SampleFormat& format)
{
    InstrumentSettingsBytes s {};
    auto pair = [&s](int activeOffset, std::int32_t value) {
        putInt32(&s[activeOffset], value);
        putInt32(&s[activeOffset + 4], value);
    };
    pair(instrument_field::preloadFrames, format.preloadFrames);
    pair(instrument_field::sixteenBitSamples, format.sixteenBit ? 1 : 0);
    pair(instrument_field::diskStreaming, format.streaming ? 1 : 0);
    pair(instrument_field::polyphony, format.polyphony);

    // The defaults a new engine writes, so that a written file sounds like a
    // fresh instrument unless the caller changes something.
    putInt32(&s[32], 2);      // four-point optimal interpolation
    putInt32(&s[60], 1);      // LFO on pitch
    putInt32(&s[64], 1);      // LFO depth from the modulation wheel
    putFloat(&s[68], 3.0f);   // LFO rate
    putInt32(&s[80], -48);    // velocity floor
    putInt32(&s[104], 1);     // output clip
    putFloat(&s[112], 1.0f);  // amp drive
    putFloat(&s[116], 0.7f);  // amp gain
    putFloat(&s[120], 0.5f);  // amp mix
    putFloat(&s[140], 0.25f); // delay time
    putFloat(&s[148], 0.01f); // delay feedback
    putFloat(&s[152], 0.5f);  // delay mix
    putFloat(&s[160], 0.5f);  // chorus rate
    putFloat(&s[164], 0.5f);  // chorus depth
    putFloat(&s[168], 0.5f);  // chorus mix
    putFloat(&s[176], 0.6f);  // reverb size
    putFloat(&s[180], 1.0f);  // reverb damping
    putFloat(&s[184], 0.7f);  // reverb width
    putFloat(&s[188], 0.5f);  // reverb mix
    return s;
}

GroupSettingsBytes defaultGroupSettings(bool active)
{
    GroupSettingsBytes g {};
    putInt32(&g[group_field::triggerController], 1);
    putFloat(&g[32], 1.0f); // attack, decay, sustain and release scales
    putFloat(&g[36], 1.0f);
    putFloat(&g[40], 1.0f);
    putFloat(&g[44], 1.0f);
    putInt32(&g[group_field::keyHigh], 127);
    putInt32(&g[group_field::velocityHigh], 127);
    putInt32(&g[group_field::active], active ? 1 : 0);
    return g;
}

ZoneSettingsBytes zoneSettings(const ZoneMapping& m)
{
    ZoneSettingsBytes z {};
    putInt32(&z[0], m.rootKey);
    putInt32(&z[4], m.keyLow);
    putInt32(&z[8], m.keyHigh);
    putInt32(&z[12], m.velocityHigh);
    putInt32(&z[16], m.velocityLow);
    putInt32(&z[20], m.loopMode);
    putUint64(&z[24], m.start);
    putUint64(&z[32], m.end);
    putUint64(&z[40], m.loopStart);
    putUint64(&z[48], m.loopEnd);
    putFloat(&z[56], m.volumeDb);
    putFloat(&z[60], m.pan);
    putFloat(&z[64], m.attackMs);
    putFloat(&z[68], m.decayMs);
    putFloat(&z[72], m.sustainDb);
    putFloat(&z[76], m.releaseMs);
    putFloat(&z[80], m.fineTuneCents);
    putInt32(&z[84], m.fixedPitch ? 1 : 0);
    putInt32(&z[88], m.ignoreVelocity ? 1 : 0);
    return z;
}

std::int32_t readInt32(const std::uint8_t* at)
{
    const std::uint32_t bits = std::uint32_t { at[0] } | std::uint32_t { at[1] } << 8
        | std::uint32_t { at[2] } << 16 | std::uint32_t { at[3] } << 24;
    return static_cast<std::int32_t>(bits);
}

} // namespace kovwin::writer
