// Laying a saved player state (the host's project) over a loaded instrument.
#include "engine/instrument/MInstrument.h"

#include <cmath>
#include <iterator>

namespace {

// The player's fields: what the musician changes while playing. The stored
// pairs, streaming and polyphony are the instrument's (they take effect only
// through a load), and so are the reverb send, the panel colour, the
// clipping switch and the reserved bytes.
constexpr std::int32_t MInstrumentSettings::*kRestoredCodes[] = {
    &MInstrumentSettings::interpolation, &MInstrumentSettings::velocityCurve, &MInstrumentSettings::voiceMode,
    &MInstrumentSettings::lfoWaveform, &MInstrumentSettings::lfoTarget, &MInstrumentSettings::lfoSource,
    &MInstrumentSettings::velocityFloorDb, &MInstrumentSettings::velocityCeilingDb, &MInstrumentSettings::filterType,
    &MInstrumentSettings::ampEnabled, &MInstrumentSettings::fixedVelocity, &MInstrumentSettings::cabinetEnabled,
    &MInstrumentSettings::delaySyncRight, &MInstrumentSettings::delayEnabled, &MInstrumentSettings::delaySyncLeft,
    &MInstrumentSettings::chorusEnabled, &MInstrumentSettings::reverbEnabled,
};
// Float fields restored only when the saved value is finite; a NaN or infinite saved value leaves
// the loaded instrument's value in place.
constexpr float MInstrumentSettings::*kRestoredValues[] = {
    &MInstrumentSettings::glideTime, &MInstrumentSettings::volume, &MInstrumentSettings::pan,
    &MInstrumentSettings::lfoRate, &MInstrumentSettings::lfoDepth, &MInstrumentSettings::filterCutoff,
    &MInstrumentSettings::ampDrive, &MInstrumentSettings::ampGain, &MInstrumentSettings::ampMix,
    &MInstrumentSettings::delayTime, &MInstrumentSettings::delayFeedback, &MInstrumentSettings::delayMix,
    &MInstrumentSettings::chorusRate, &MInstrumentSettings::chorusDepth, &MInstrumentSettings::chorusMix,
    &MInstrumentSettings::reverbSize, &MInstrumentSettings::reverbDamping, &MInstrumentSettings::reverbWidth,
    &MInstrumentSettings::reverbMix,
};
// There are 17 code fields and 19 float fields. Adding a field to either table without updating
// this count stops the build.
static_assert(std::size(kRestoredCodes) + std::size(kRestoredValues) == 36, "a saved state restores 36 settings fields");

// The group's float fields that get the finiteness check. Every other field of a group record is
// taken as saved.
constexpr float MGroupSettings::*kGroupValues[] = {
    &MGroupSettings::attackScale, &MGroupSettings::decayScale, &MGroupSettings::sustainScale,
    &MGroupSettings::releaseScale, &MGroupSettings::releaseTriggerDecay, &MGroupSettings::volume,
    &MGroupSettings::pan, &MGroupSettings::tune,
};

// For each listed field, a non-finite value in restored falls back to loaded. For example, a
// restored volume of NaN with a loaded 0.8 becomes 0.8.
template <typename Record, std::size_t N>
void keepLoadedWhereNotFinite(Record& restored, const Record& loaded, float Record::*const (&fields)[N])
{
    for (auto field : fields)
        if (!std::isfinite(restored.*field))
            restored.*field = loaded.*field;
}

} // namespace

// Code fields are copied as saved, and float fields only when finite. Group records apply only
// when the pointer is non-null and their count matches the groups exactly. With 4 records for 5
// groups, the groups, their activation and the selection all stay as loaded.
void MInstrument::restoreSavedState(const MInstrumentSettings& saved, const MGroupSettings* groupRecords,
                                    int recordCount, int currentIndex)
{
    for (auto field : kRestoredCodes)
        instrumentSettings.*field = saved.*field;
    for (auto field : kRestoredValues)
        if (std::isfinite(saved.*field))
            instrumentSettings.*field = saved.*field;

    if (groupRecords != nullptr && recordCount == groupCount()) {
        // The active set is emptied first, so only groups whose restored records ask for it are
        // active afterwards, activated in index order.
        clearActiveGroups();
        for (int i = 0; i < recordCount; ++i) {
            MGroup& group = *groups[static_cast<std::size_t>(i)];
            MGroupSettings restored = groupRecords[i];
            keepLoadedWhereNotFinite(restored, group.settings, kGroupValues);
            // The request is read from the record before it is stored, so the group keeps whatever
            // takeActivationRequest leaves in restored.
            const bool activate = takeActivationRequest(restored);
            group.settings = restored;
            // The zones recompute their coefficients from the group's new scale, volume and pan
            // fields.
            group.updateZones();
            if (activate)
                activateGroup(&group);
        }
        // Selection comes after every group is restored, so it sees the final settings.
        selectGroup(currentIndex);
    }
    // This runs even when the group records were skipped, so the restored instrument fields take
    // effect.
    applySettings();
}
