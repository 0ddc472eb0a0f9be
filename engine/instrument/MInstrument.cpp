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
    // The settings application below converts decibels through the gain
    // table: it must be filled before the first engine derives anything.
    buildLookupTables();

    std::memset(&settings, 0, sizeof settings);
    settings.preloadFrames = settings.storedPreloadFrames = kDefaultPreloadFrames;
    settings.sixteenBitSamples = settings.storedSixteenBitSamples = 1;
    settings.diskStreaming = settings.storedDiskStreaming = 1;
    settings.polyphony = settings.storedPolyphony = kDefaultPolyphony;

    setDefaults();

    std::fill(std::begin(keyVelocity), std::end(keyVelocity), std::uint8_t{127});
    std::fill(std::begin(keyOnMs), std::end(keyOnMs), 0.0);
    std::fill(std::begin(controllerValues), std::end(controllerValues), std::uint8_t{0});

    reserveMidiQueue();
    createVoices();
    clear();
    activateGroup(addGroup("Default Group"));
    currentGroup = groups.front().get();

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
    settings.interpolation = 2;
    settings.velocityCurve = 0;
    settings.volume = 0.0f;
    settings.pan = 0.0f;
    settings.lfoWaveform = 0;
    settings.lfoTarget = 1;
    settings.lfoSource = 1;
    settings.lfoRate = 3.0f;
    settings.lfoDepth = 0.0f;
    settings.reverbSend = 0.0f;
    settings.velocityFloorDb = -48;
    settings.velocityCeilingDb = 0;
    settings.outputClip = 1;
    settings.ampDrive = 1.0f;
    settings.ampGain = 0.7f;
    settings.ampMix = 0.5f;
    settings.delayTime = 0.25f;
    settings.delayFeedback = 0.01f;
    settings.delayMix = 0.5f;
    settings.chorusRate = 0.5f;
    settings.chorusDepth = 0.5f;
    settings.chorusMix = 0.5f;
    settings.reverbSize = 0.6f;
    settings.reverbDamping = 1.0f;
    settings.reverbWidth = 0.7f;
    settings.reverbMix = 0.5f;

    name = "Untitled";
    author = "Quorvane";
    imageData.reset();
    imageLength = 0;
    layoutXml.assign(kDefaultPlayerLayout, kDefaultPlayerLayoutLength);
}

void MInstrument::clear()
{
    // Callers keep the streaming thread out; queued requests and stream
    // cursors must not outlive the zones they name.
    for (MDSVoice* voice : streamingVoices)
        voice->dropStream();
    currentGroup = nullptr;
    for (auto& group : groups)
        group->clearZones();
    groups.clear();
    activeGroups.invalidate();
    // Only now, with every zone gone, may the file they read from close.
    embeddedFile.reset();
    imageData.reset();
    imageLength = 0;
    infoText.clear();
}
