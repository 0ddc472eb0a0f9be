#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/dsp/MBiquad.h"
#include "engine/dsp/MLFO.h"
#include "engine/effects/MEffectsChain.h"
#include "engine/instrument/MMidiEvent.h"
#include "engine/instrument/MMidiQueue.h"
#include "engine/instrument/MRenderScratch.h"
#include "engine/instrument/TakDelegate.h"
#include "engine/model/MActiveGroups.h"
#include "engine/model/MGroup.h"
#include "engine/model/MInstrumentContext.h"
#include "engine/model/MMemoryBudget.h"
#include "engine/settings/MInstrumentSettings.h"
#include "engine/streaming/StreamServiceGate.h"
#include "engine/instrument/MLoadFailure.h"
#include "engine/streaming/TakThreadClient.h"
#include "engine/voice/MVoicePool.h"

class InstrumentFileLoader;

// The instrument engine: one per plug-in instance, held by value in the
// processor. It owns the settings, texts, picture and player layout, the
// groups with their zones, the voice pool, the MIDI queue, the LFO, the
// output filter and the effects chain, and the running values of the MIDI
// dispatch and the render.
//
// Its state is private. Callers write exactly two things directly: the
// settings block (settings()) and the settings of a group (groupAt()), then
// ask the engine to derive what depends on them (applySettings,
// MGroup::updateZones). Everything else goes through the calls below, each
// tagged with the threads that may make it:
//   [audio]      the host's audio thread (or any one thread while no render
//                runs);
//   [any]        any thread, also while the audio thread renders;
//   [suspended]  only while no render runs: construction, the host's prepare
//                and reset, a load with audio processing suspended.
// The read-only accessors at the end are [any]: a value read while another
// thread changes it may be the old one or the new one.
//
// See docs/ARCHITECTURE.md for the threads and the shared state.
class MInstrument final : public TakThreadClient {
public:
    static constexpr std::int32_t kMaxPolyphony = MVoicePool::kMaxPolyphony;
    static constexpr std::int32_t kEngineVersion = 293;
    static constexpr std::size_t kMidiQueueCapacity = MMidiQueue::kCapacity;
    static_assert(MMidiQueue::kReserve >= 2 * static_cast<std::size_t>(kMaxPolyphony),
                  "a full MIDI queue keeps room for a note-off of every voice");

    // [suspended] Construction starts the shared streaming thread when this
    // is the process's first engine; destruction of the last one stops it.
    MInstrument();
    ~MInstrument();
    MInstrument(const MInstrument&) = delete;
    MInstrument& operator=(const MInstrument&) = delete;

    static std::int32_t engineVersion() { return kEngineVersion; }

    // [suspended] Null allowed; the delegate is called on the thread that
    // causes each report.
    void setDelegate(TakDelegate* newDelegate) { delegate = newDelegate; }
    // [suspended] The default instrument values: texts, picture, layout and
    // the settings fields a new instrument starts with. Leaves groups, voices
    // and the four active/stored pairs alone.
    void setDefaults();
    // [suspended] Empties the instrument: stops every voice, deletes the
    // groups (and their zones), closes the embedded file, drops the picture
    // and the info text. Name, author, layout and settings stay. Only while
    // the streaming thread is kept out of the engine (a load, or outside its
    // registration).
    void clear();

    // Groups. addGroup [suspended]; the rest [audio] or [suspended]: only the
    // thread that owns the engine changes the active list (see
    // MActiveGroups); other threads take the user's changes through the
    // user model.
    MGroup* addGroup(const std::string& groupName);
    void activateGroup(MGroup* group);
    void deactivateGroup(MGroup* group);
    void clearActiveGroups();
    bool isGroupActive(const MGroup* group) const;
    void selectGroup(int index);
    int currentGroupIndex() const;
    // The group's settings are the caller's to write (then MGroup::updateZones
    // where scales, volume or pan changed).
    MGroup* groupAt(int index) const;
    int groupCount() const { return static_cast<int>(groups.size()); }
    // Null or a group of this engine.
    MGroup* currentGroup() const { return current.load(std::memory_order_acquire); }
    // [audio] or [suspended]: a copy of the active groups in activation
    // order (allocates; tests and the loader).
    std::vector<MGroup*> activeGroupList() const { return activeGroups.snapshot(groups); }

    // Voice pool. createVoices and deleteVoices [suspended]; the others [audio].
    // streamChannels 1 builds streaming voices that stream mono zones only.
    void createVoices(int streamChannels = 2);
    void deleteVoices();
    void stopAllVoices();
    // Null only for an empty pool, which createVoices never leaves.
    MVoice* allocateVoice();
    // channel: the event's MIDI channel + 1.
    MVoice* findVoiceToRelease(std::uint8_t note, std::uint8_t channel);
    void chokeVoices(int chokeGroup);
    // Also [suspended]: the host's reset.
    void releaseAllVoices(bool onlySustained, bool fast);

    // [suspended] Loading thread: replaces the whole instrument with the
    // file's. False when the file cannot be opened (the instrument is
    // unchanged), is not an instrument file of version 200 or later (the
    // instrument is left empty), or the delegate cancelled or the abandon
    // flag was set (the zones read so far stay, with a one-voice pool).
    //
    // Every allocation of a load is counted against the process's memory
    // budget first (MMemoryBudget, shared by every engine of the process);
    // an instrument that needs more than the other engines leave fails as a
    // whole (the instrument is left empty, as after any failure past the
    // file's header), and so does one whose embedded block has another
    // sample format than the instrument. The engine holds what its
    // instrument reserved until it is cleared.
    bool loadFromFile(const std::string& utf8Path);
    // [suspended] A flag that, once set (from any thread), makes this
    // engine's loads stop within one file read: every read of the load
    // delivers nothing, the voice pool stops growing, and the load returns
    // false as cancelled. Null (the default) for none; the flag must outlive
    // every load.
    void setLoadAbandonFlag(const std::atomic<bool>* flag) { loadAbandon = flag; }
    // [suspended] Why the last load returned false (reason none after a
    // successful load).
    const MLoadFailure& lastLoadFailure() const { return loadFailure; }
    // [suspended] Bytes of the process's memory budget this engine's
    // instrument holds.
    std::uint64_t heldMemoryBytes() const { return memoryHold.bytes(); }
    // [suspended] Lays a saved player state over the loaded instrument: the
    // player's fields of `saved` (texts, stored pairs, streaming, polyphony,
    // reverb send, colour, clipping and reserved bytes keep the loaded
    // values; a float that is not a number keeps the loaded value too),
    // then, when groupRecords is not null and recordCount equals the number
    // of groups, every group record whole (its active flag read as a load
    // reads it, the active list rebuilt in list order) and the current group
    // (none for an index outside the list). Ends with applySettings.
    void restoreSavedState(const MInstrumentSettings& saved, const MGroupSettings* groupRecords, int recordCount,
                           int currentIndex);
    // [any] The name (or, with wantAuthor, the author) and the background
    // colour of an instrument file; 0 when it cannot be read.
    static std::int32_t readHeader(const std::string& utf8Path, std::string& out, bool wantAuthor);
    // [any] Both texts with one read of the file (a file that is refused
    // leaves them as they were); the colour as above.
    static std::int32_t readHeader(const std::string& utf8Path, std::string& name, std::string& author);

    // Settings application (see engine/instrument/README.md).
    // [any] Asks the render to derive the gains, LFO, output filter and effect
    // parameters from the settings at its next block, then tells the delegate.
    void applySettings();
    // [suspended] Derives them at once.
    void deriveSettings();

    // MIDI queue and dispatch.
    // [any] Appends to the queue. Offset -1 means the first sample of the
    // next block (still after every earlier event). A full queue drops the
    // event by MMidiQueue's rule.
    void enqueueMidi(int type, int channel, int data1, int data2, int sampleOffset);
    void enqueueRawMidi(const std::uint8_t bytes[3], int sampleOffset);
    // [any] Asks the next block to reset the controllers: at its first
    // sample, before the events queued for it, every controller that carries
    // no setting gets a zero on channel 0, dispatched as that event would be
    // (the pedal lets go, voices fast-release, group rules see each one).
    // Requests made before that block (a load, controller 121, several
    // loads) make one reset. Queues nothing.
    void resetControllers();
    // [any] A reset is requested and no block has run it yet.
    bool controllerResetPending() const { return controllerResetRequested.load(std::memory_order_relaxed); }
    // [audio] Once per output sample: takes the queue at sample 0, runs a
    // requested controller reset there, and dispatches the events that are
    // due. No allocation.
    void dispatchMidi(int sampleIndex, bool lastSample);
    // [audio] The group-switching rules for one event, and the controller-
    // range and program rules for one group.
    void updateGroupTriggers(const MMidiEvent& event);
    void updateGroupTrigger(MGroup& group);
    // [audio] Note start inside the dispatch.
    void startNoteInGroup(MGroup& group, const MMidiEvent& event);

    // [audio] Fills numChannels buffers of numSamples frames; pair p is
    // channels 2p and 2p + 1. No allocation, no file access, and no lock but
    // the MIDI queue's, once per block.
    void render(float** channels, int numChannels, int numSamples);

    // Host-facing operations.
    // [audio] Once per block: a tempo or numerator change reaches the effects
    // (and re-times a running delay).
    void setTempo(float bpm, int beatsPerBar);
    // [suspended] The host's prepare.
    void setSampleRate(float rate);
    // [any] Position -1 … +1. The render glides the ratio to its target.
    void setPitchBend(float position);

    // Streaming thread: refills the stream buffers of this engine's voices.
    void refillStreams() override;

    // The settings block. In the plug-in only the user model's write queue writes
    // it (EngineWriteQueue: on the audio thread at a block's start, or on the
    // loading thread while processing is suspended), with plain stores, then
    // applySettings; read by the render.
    MInstrumentSettings& settings() { return instrumentSettings; }
    const MInstrumentSettings& settings() const { return instrumentSettings; }

    // Read-only state [any].
    const std::string& name() const { return instrumentName; }
    const std::string& author() const { return instrumentAuthor; }
    const std::string& infoText() const { return info; }
    const std::string& layoutXml() const { return layout; }
    // The background picture's encoded bytes; null (length 0) for none.
    const std::uint8_t* imageData() const { return image.get(); }
    std::int32_t imageLength() const { return imageBytes; }
    bool hasEmbeddedFile() const { return embeddedFile != nullptr; }
    float sampleRate() const { return context.sampleRate; }
    float tempo() const { return hostTempo; }
    int beatsPerBar() const { return hostBeatsPerBar; }
    float pitchBend() const { return bendPosition; }
    int bendRange() const { return bendSemitones; }
    float bendRatio() const { return context.modulation.bendRatio; }
    float bendRatioTarget() const { return bendTarget; }
    // The bend ratio moved toward its target at the last rendered sample.
    bool bending() const { return context.modulation.bending; }
    float gain() const { return masterGain; }
    float gainTarget() const { return masterGainTarget; }
    float panGainLeft() const { return balanceLeft; }
    float panGainRight() const { return balanceRight; }
    int lastNote() const { return context.lastNote; }
    bool sustainPedal() const { return pedalDown; }
    std::uint8_t controllerValue(int controller) const { return controllerValues[controller & 0x7F]; }
    std::uint8_t keyVelocity(int note) const { return keyVelocities[note & 0x7F]; }
    double keyOnMs(int note) const { return keyOnTimes[note & 0x7F]; }
    std::uint8_t programNumber() const { return program; }
    double blockStartMs() const { return midiQueue.blockStartMs(); }
    // Events queued and not yet taken by a render, the room of the queue's
    // two sides and the events it refused (locks the queue briefly).
    MMidiQueue::Counts midiQueueCounts() { return midiQueue.counts(); }
    std::size_t queuedMidiEvents() { return midiQueue.counts().pending; }
    // [audio] Every event the render took has been dispatched.
    bool midiDispatched() const { return midiQueue.drained(); }
    bool hasDelegate() const { return delegate != nullptr; }
    bool isSuspended() const { return suspended.load(std::memory_order_relaxed); }
    // The voices by slot (the pool keeps its size between loads; a restored
    // state may carry another polyphony than the pool's).
    const std::vector<MVoice*>& voiceSlots() const { return voicePool.slots(); }
    const std::vector<MDSVoice*>& streamingVoices() const { return voicePool.streamingVoices(); }
    const MLFO& lfo() const { return instrumentLfo; }
    const MBiquad& filterLeft() const { return outputFilterLeft; }
    const MBiquad& filterRight() const { return outputFilterRight; }
    const MEffectsChain& effects() const { return effectsChain; }
    // What zones of this engine are built with (MZone::MZone).
    const MInstrumentContext* zoneContext() const { return &context; }

    struct FileCloser {
        void operator()(std::FILE* file) const
        {
            if (file != nullptr)
                std::fclose(file);
        }
    };

private:
    // The file reader fills the instrument step by step while it loads.
    friend class InstrumentFileLoader;
    // Tests step the render one sample at a time through this peer to check
    // that the block render gives the same bits.
    friend class MInstrumentTestPeer;

    // [audio] Derives when applySettings was called since the last time.
    void applyRequestedSettings();
    // [audio] Inside the render (controllers): derives at once and tells the
    // delegate.
    void applySettingsInRender();
    // [audio] The active groups in activation order, for the one thread that
    // walks them. No allocation.
    const std::vector<MGroup*>& walkActiveGroups() { return activeGroups.walk(groups); }
    void dispatchEvent(const MMidiEvent& event);
    // [audio] The controller reset resetControllers asked for.
    void dispatchControllerReset();
    void applyController(int controller, int value);
    std::uint8_t releaseTriggerVelocity(const MGroup& group, std::uint8_t note) const;
    void startZone(MZone& zone, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel);

    bool beginRender(float** channels, int numChannels, int numSamples);
    void advanceMasterValues();
    void renderStretch(float** channels, int numChannels, int start, int end);
    // Clips every output pair's frames [start, end) when the clip is on.
    void clipOutput(float** channels, int numChannels, int start, int end);

    MInstrumentSettings instrumentSettings;
    // What zones and voices read of the engine; written only here.
    MInstrumentContext context{instrumentSettings};
    std::string instrumentName;
    std::string instrumentAuthor;
    std::int32_t imageBytes = 0;
    std::unique_ptr<std::uint8_t[]> image;
    std::string info;
    std::string layout;
    // The instrument file of the last load when its samples are embedded:
    // the zones read their blocks from it for as long as they exist.
    std::unique_ptr<std::FILE, FileCloser> embeddedFile;
    MLoadFailure loadFailure;
    MVoicePool::Format voiceFormat(int streamChannels) const;
    // The pool of an engine without zones: its voices' stream buffers are
    // the shortest, mono, since nothing can stream through them.
    MVoicePool::Format emptyInstrumentVoiceFormat() const;
    // This engine's share of the process's memory budget: what the loaded
    // instrument's samples, preloads, zones and voices reserved.
    MMemoryBudget::Hold memoryHold;
    const std::atomic<bool>* loadAbandon = nullptr;
    std::vector<std::unique_ptr<MGroup>> groups;
    MVoicePool voicePool;
    // Keeps the streaming thread out of the engine while it loads.
    StreamServiceGate streamGate;
    MMidiQueue midiQueue;
    // Raised by resetControllers on any thread, taken by the next block.
    std::atomic<bool> controllerResetRequested{false};
    MActiveGroups activeGroups;
    std::uint8_t keyVelocities[128];
    double keyOnTimes[128];
    std::uint8_t controllerValues[128];
    std::uint8_t program = 0;
    // Null or a group in `groups`; written by the engine's owner (the
    // render taking the user's choice, or a load).
    std::atomic<MGroup*> current{nullptr};
    std::atomic<bool> suspended{false};
    bool pedalDown = false;
    TakDelegate* delegate = nullptr;
    MLFO instrumentLfo;
    MBiquad outputFilterLeft;
    MBiquad outputFilterRight;
    MEffectsChain effectsChain;
    float hostTempo = 120.0f;
    std::int32_t hostBeatsPerBar = 4;
    float bendTarget = 1.0f;
    float bendPosition = 0.0f;
    std::int32_t bendSemitones = 2;
    float balanceLeft = 1.0f;
    float balanceRight = 1.0f;
    float masterGain = 1.0f;
    float masterGainTarget = 1.0f;

    // Raised by applySettings on any thread; the render derives when it
    // differs from the count it handled last (audio thread only).
    std::atomic<std::uint32_t> settingsRequests{0};
    std::uint32_t settingsRequestsHandled = 0;

    MRenderScratch renderScratch;
};
