#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/MActiveGroups.h"
#include "engine/dsp/MBiquad.h"
#include "engine/effects/MEffectsChain.h"
#include "engine/model/MGroup.h"
#include "engine/settings/MInstrumentSettings.h"
#include "engine/dsp/MLFO.h"
#include "engine/instrument/MMidiEvent.h"
#include "engine/voice/MDSVoice.h"
#include "engine/instrument/MRenderScratch.h"
#include "engine/voice/MVoice.h"
#include "engine/streaming/StreamServiceGate.h"
#include "engine/instrument/TakDelegate.h"
#include "engine/streaming/TakThreadClient.h"
#include "platform/Thread.h"

// The instrument engine: one per plug-in instance, held by value in the
// processor. It owns the settings, texts, picture and player layout, the
// groups with their zones, the voice pool, the MIDI queue, the LFO, the
// output filter and the effects chain, and the running values of the MIDI
// dispatch and the render. The processor and the editor read and write the
// members directly.
//
// Threads: see docs/ARCHITECTURE.md. In short: the group and active-group
// operations take no lock and may run on the message thread while the audio
// thread dispatches MIDI; the group list itself (groups) changes only while
// no audio thread renders (construction, a load with processing suspended).
class MInstrument final : public TakThreadClient {
public:
    // Voices in the pool are limited to this many whatever an instrument
    // file asks for: each voice is a fixed allocation, and the render visits
    // every slot on every sample.
    static constexpr std::int32_t kMaxPolyphony = 4096;
    static constexpr std::int32_t kEngineVersion = 293;

    MInstrument();
    ~MInstrument();
    MInstrument(const MInstrument&) = delete;
    MInstrument& operator=(const MInstrument&) = delete;

    static std::int32_t engineVersion() { return kEngineVersion; }

    void setDelegate(TakDelegate* newDelegate) { delegate = newDelegate; }
    // The default instrument values: texts, picture, layout and the settings
    // fields a new instrument starts with. Leaves groups, voices and the
    // four active/stored pairs alone.
    void setDefaults();
    // Empties the instrument: groups (and their zones), the embedded file,
    // the picture and the info text. Name, author, layout and settings stay.
    // Only while the streaming thread is kept out of the engine (a load, or
    // outside registration) and no audio renders.
    void clear();

    // Groups. No lock; groups grows only while no audio thread renders.
    MGroup* addGroup(const std::string& groupName);
    void activateGroup(MGroup* group);
    void deactivateGroup(MGroup* group);
    void clearActiveGroups();
    bool isGroupActive(const MGroup* group) const;
    void selectGroup(int index);
    int currentGroupIndex() const;
    MGroup* groupAt(int index) const;
    int groupCount() const { return static_cast<int>(groups.size()); }

    // The active groups in activation order, for the one thread that walks
    // them (the audio thread's MIDI dispatch). No allocation.
    const std::vector<MGroup*>& walkActiveGroups() { return activeGroups.walk(groups); }
    // A copy of the same list for any other thread.
    std::vector<MGroup*> activeGroupList() const { return activeGroups.snapshot(groups); }

    // Voice pool.
    void createVoices();
    void deleteVoices();
    // Audio thread safe: no allocation, no locks.
    void stopAllVoices();

    // Loading thread, with audio processing suspended: replaces the whole
    // instrument with the file's. False when the file cannot be opened (the
    // instrument is unchanged), is not an instrument file of version 200 or
    // later (the instrument is left empty), or the delegate cancelled.
    bool loadFromFile(const std::string& utf8Path);
    // Any thread: the name (or, with wantAuthor, the author) and the
    // background colour of an instrument file; 0 when it cannot be read.
    static std::int32_t readHeader(const std::string& utf8Path, std::string& out, bool wantAuthor);

    // Settings application (see docs/ARCHITECTURE.md, "Settings application
    // and the render"). Any thread: asks the render to derive the gains, LFO,
    // output filter and effect parameters from the settings at its next
    // block, then tells the delegate.
    void applySettings();
    // Derives them at once. Only where no render can run at the same time:
    // construction, the host's prepare, tests.
    void deriveSettings();
    // Audio thread: derives when applySettings was called since the last time.
    void applyRequestedSettings();
    // Audio thread, inside the render (controllers): derives at once and
    // tells the delegate.
    void applySettingsInRender();

    // MIDI queue and dispatch.
    // Any thread: appends to the queue under queueMutex. Offset -1 means the
    // first sample of the next block (still after every earlier event).
    void enqueueMidi(int type, int channel, int data1, int data2, int sampleOffset);
    void enqueueRawMidi(const std::uint8_t bytes[3], int sampleOffset);
    // Audio thread, once per output sample: takes the queue at sample 0 and
    // dispatches the events that are due. No allocation.
    void dispatchMidi(int sampleIndex, bool lastSample);
    void updateGroupTriggers(const MMidiEvent& event);
    // The controller-range and program rules for one group.
    void updateGroupTrigger(MGroup& group);
    // Queues a zero for every controller that carries no setting.
    void resetControllers();

    // Note start (audio thread, inside the dispatch).
    void startNoteInGroup(MGroup& group, const MMidiEvent& event);
    void chokeVoices(int chokeGroup);
    // Null only for an empty pool, which createVoices never leaves.
    MVoice* allocateVoice();
    // channel: the event's MIDI channel + 1.
    MVoice* findVoiceToRelease(std::uint8_t note, std::uint8_t channel);
    // The host's reset (never during a render) and, on the audio thread, the
    // dispatch of controllers 64, 120 and 123.
    void releaseAllVoices(bool onlySustained, bool fast);

    // Audio thread. Fills numChannels buffers of numSamples frames; pair p is
    // channels 2p and 2p + 1. No allocation, no file access, and no lock but
    // the MIDI queue's, once per block.
    void render(float** channels, int numChannels, int numSamples);
    // The output pair a zone's voices play into: its group's pair when the
    // buffer has it, else pair 0; -1 when the buffer has no pair at all.
    static int outputPairOf(const MZone* zone, int numChannels);

    // Host-facing operations.
    // Audio thread, once per block: a tempo or numerator change reaches the
    // effects (and re-times a running delay).
    void setTempo(float bpm, int beatsPerBar);
    // The host's prepare, never during a render.
    void setSampleRate(float rate);
    // Any thread; position -1 … +1. The render glides the ratio to its target.
    void setPitchBend(float position);

    // Streaming thread: refills the stream buffers of this engine's voices.
    void refillStreams() override;

    struct FileCloser {
        void operator()(std::FILE* file) const
        {
            if (file != nullptr)
                std::fclose(file);
        }
    };

    MInstrumentSettings settings;
    std::string name;
    std::string author;
    std::int32_t imageLength = 0;
    std::unique_ptr<std::uint8_t[]> imageData;
    std::string infoText;
    std::string layoutXml;
    std::unique_ptr<std::FILE, FileCloser> embeddedFile;
    std::vector<std::unique_ptr<MGroup>> groups;
    std::vector<std::unique_ptr<MVoice>> voices;
    // The streaming voices of the pool (empty in memory mode), which the
    // streaming thread serves.
    std::vector<MDSVoice*> streamingVoices;
    // Keeps the streaming thread out of the engine while it loads.
    StreamServiceGate streamGate;
    std::vector<MMidiEvent> pendingEvents;
    std::vector<MMidiEvent> dispatchEvents;
    MActiveGroups activeGroups;
    // The same voices as `voices`, by slot. Walk voiceSlots.size(), never
    // settings.polyphony: a restored state may carry a different number.
    std::vector<MVoice*> voiceSlots;
    std::uint8_t keyVelocity[128];
    double keyOnMs[128];
    std::uint8_t controllerValues[128];
    std::uint8_t programNumber = 0;
    std::int32_t dispatchIndex = 0;
    // Written by the editor, read by the audio thread: null or a group in
    // `groups`.
    std::atomic<MGroup*> currentGroup{nullptr};
    std::atomic<bool> suspended{false};
    bool sustainPedal = false;
    double blockStartMs = 0.0;
    std::int32_t lastNote = 60;
    platform::Mutex queueMutex;
    TakDelegate* delegate = nullptr;
    MLFO lfo;
    MBiquad filterLeft;
    MBiquad filterRight;
    MEffectsChain effects;
    float tempo = 120.0f;
    std::int32_t beatsPerBar = 4;
    float bendRatio = 1.0f;
    float bendRatioTarget = 1.0f;
    bool bending = false;
    float pitchBend = 0.0f;
    std::int32_t bendRange = 2;
    float panGainLeft = 1.0f;
    float panGainRight = 1.0f;
    float gain = 1.0f;
    float gainTarget = 1.0f;
    float sampleRate = 44100.0f;

    // Enough for any host block's events plus an editor's burst: the two
    // queue vectors keep this capacity so the audio thread never grows them.
    static constexpr std::size_t kMidiQueueCapacity = 8192;

    // Raised by applySettings on any thread; the render derives when it
    // differs from the count it handled last (audio thread only).
    std::atomic<std::uint32_t> settingsRequests{0};
    std::uint32_t settingsRequestsHandled = 0;

private:
    void reserveMidiQueue();
    void takeMidiQueue();
    // First sample from fromSample on at which the next queued event is due;
    // -1 when none is left.
    int nextDueSample(int fromSample, int lastSample) const;
    void dispatchEvent(const MMidiEvent& event);
    void applyController(int controller, int value);
    std::uint8_t releaseTriggerVelocity(const MGroup& group, std::uint8_t note) const;
    void startZone(MZone& zone, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel);

    bool beginRender(float** channels, int numChannels, int numSamples);
    void advanceMasterValues();
    void renderStretch(float** channels, int numChannels, int start, int end);
    void processOutputFrame(float** channels, int numChannels, int frame);

    MRenderScratch renderScratch;
};
