#include "engine/instrument/MInstrument.h"

#include <algorithm>
#include <cstring>

#include "data/engine/DefaultPlayerLayout.h"
#include "engine/instrument/EngineRuntime.h"
#include "engine/streaming/StreamingThread.h"
#include "engine/dsp/Tables.h"

namespace {

// A new instrument's four active/stored pairs.
constexpr std::int32_t kDefaultPreloadFrames = 44100;
constexpr std::int32_t kDefaultPolyphony = 32;

} // namespace

MInstrument::MInstrument()
{
    // The instrumentSettings application below converts decibels through the gain
    // table: it must be filled before the first engine derives anything.
    buildLookupTables();

    std::memset(&instrumentSettings, 0, sizeof instrumentSettings);
    instrumentSettings.preloadFrames = instrumentSettings.storedPreloadFrames = kDefaultPreloadFrames;
    instrumentSettings.sixteenBitSamples = instrumentSettings.storedSixteenBitSamples = 1;
    instrumentSettings.diskStreaming = instrumentSettings.storedDiskStreaming = 1;
    instrumentSettings.polyphony = instrumentSettings.storedPolyphony = kDefaultPolyphony;

    setDefaults();

    std::fill(std::begin(keyVelocities), std::end(keyVelocities), std::uint8_t{127});
    std::fill(std::begin(keyOnTimes), std::end(keyOnTimes), 0.0);
    std::fill(std::begin(controllerValues), std::end(controllerValues), std::uint8_t{0});

    createVoices();
    clear();
    activateGroup(addGroup("Default Group"));
    current = groups.front().get();

    setDefaults();
    // No render runs yet: derive in place (no delegate to tell).
    deriveSettings();

    registerThreadClient(this);
    startEngineRuntime();
}

MInstrument::~MInstrument()
{
    suspended = true;
    unregisterThreadClient(this);
    stopEngineRuntime();
    clear();
    deleteVoices();
}

void MInstrument::setDefaults()
{
    instrumentSettings.interpolation = 2;
    instrumentSettings.velocityCurve = 0;
    instrumentSettings.volume = 0.0f;
    instrumentSettings.pan = 0.0f;
    instrumentSettings.lfoWaveform = 0;
    instrumentSettings.lfoTarget = 1;
    instrumentSettings.lfoSource = 1;
    instrumentSettings.lfoRate = 3.0f;
    instrumentSettings.lfoDepth = 0.0f;
    instrumentSettings.reverbSend = 0.0f;
    instrumentSettings.velocityFloorDb = -48;
    instrumentSettings.velocityCeilingDb = 0;
    instrumentSettings.outputClip = 1;
    instrumentSettings.ampDrive = 1.0f;
    instrumentSettings.ampGain = 0.7f;
    instrumentSettings.ampMix = 0.5f;
    instrumentSettings.delayTime = 0.25f;
    instrumentSettings.delayFeedback = 0.01f;
    instrumentSettings.delayMix = 0.5f;
    instrumentSettings.chorusRate = 0.5f;
    instrumentSettings.chorusDepth = 0.5f;
    instrumentSettings.chorusMix = 0.5f;
    instrumentSettings.reverbSize = 0.6f;
    instrumentSettings.reverbDamping = 1.0f;
    instrumentSettings.reverbWidth = 0.7f;
    instrumentSettings.reverbMix = 0.5f;

    instrumentName = "Untitled";
    instrumentAuthor = "Quorvane";
    image.reset();
    imageBytes = 0;
    layout.assign(kDefaultPlayerLayout, kDefaultPlayerLayoutLength);
}

void MInstrument::clear()
{
    current = nullptr;
    // Any voice may be reading any zone about to go.
    voicePool.stopForZoneRemoval();
    for (auto& group : groups)
        group->clearZones();
    groups.clear();
    activeGroups.invalidate();
    // Only now, with every zone gone, may the file they read from close.
    embeddedFile.reset();
    image.reset();
    imageBytes = 0;
    info.clear();
}
