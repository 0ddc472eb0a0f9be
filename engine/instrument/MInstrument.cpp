#include "engine/instrument/MInstrument.h"

#include <algorithm>
#include <cstring>

#include "data/engine/DefaultPlayerLayout.h"
#include "engine/instrument/EngineRuntime.h"
#include "engine/streaming/StreamingThread.h"
#include "engine/dsp/Tables.h"

MInstrument::MInstrument()
{
    // The settings application below converts decibels through the gain
    // table: it must be filled before the first engine derives anything.
    buildLookupTables();

    instrumentSettings = MInstrumentSettings::defaults();
    setDefaults();

    std::fill(std::begin(keyVelocities), std::end(keyVelocities), std::uint8_t{127});
    std::fill(std::begin(keyOnTimes), std::end(keyOnTimes), 0.0);
    std::fill(std::begin(controllerValues), std::end(controllerValues), std::uint8_t{0});

    // No zone exists before the first load, which builds the pool again for
    // its own zones: until then the streaming voices need no real buffers.
    voicePool.create(emptyInstrumentVoiceFormat());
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
    instrumentSettings.setPlayerDefaults();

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
    // Callers keep the streaming thread out; queued requests and stream
    // cursors must not outlive the zones they name.
    for (MDSVoice* voice : voicePool.streamingVoices())
        voice->dropStream();
    for (auto& group : groups)
        group->clearZones();
    groups.clear();
    activeGroups.invalidate();
    // Only now, with every zone gone, may the file they read from close.
    embeddedFile.reset();
    image.reset();
    imageBytes = 0;
    info.clear();
    // The instrument's samples and zones are gone; its pool goes with the
    // next load or the engine.
    memoryHold.releaseAll();
}
