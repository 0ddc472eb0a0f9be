#pragma once

#include "engine/control/ControlField.h"
#include "engine/settings/MGroupSettings.h"
#include "engine/settings/MInstrumentSettings.h"

#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MInstrument;

// The one way into the engine for every change a user makes: host
// automation, the editor's controls and commands, a restored state, and the
// values a load brings. It holds the user model, the settings block, the
// group records and the current group as the user set them, and the writes
// the engine has not taken yet.
//
// A writer updates the model and marks the field pending: one pending entry
// per field (the model holds its latest value), kept in the order of each
// field's first change. The render takes the pending writes into the live
// engine at the start of a block, and only when the lock is free (otherwise
// at the next block; nothing is lost). A load takes them into its new
// instrument at its end, while processing is suspended, and then takes the
// model from the engine.
//
// One short lock guards the model; nobody holds it across I/O or
// allocation: storage is sized (when a load ends, or a restore brings
// another group count) before the lock is taken. Saves and the editor's
// values come from the model, never the live engine, so neither sees a value
// a controller or the LFO moves for a moment.
//
// The audio thread never waits for that lock (the loader holds it across a
// settle, the editor while it copies the model). Host parameter changes that
// JUCE applies on the audio thread go into audio slots instead
// (writeFromAudio): one per host parameter, fixed at construction, each one
// atomic word holding the field's bits and a pending bit. The writer stores
// the word (release), then raises a shared flag (release). Whoever next holds
// the lock, the render's drain or any other taker (writers, read, version,
// beginLoad, settleAfterRebuild), first folds the slots: it
// clears the flag and exchanges each slot with zero (acquire, so it sees the
// bits stored before the pending bit), and applies each pending value
// exactly as write() does: the same model update, pending and replay marks,
// so the engine hears it in the block it would have heard a locked write.
// Nothing is lost: a value stored after the flag was cleared raises it
// again for the next fold. Nothing older lands over newer: a slot keeps only
// its latest value, taken whole by one exchange, and a locked write folds
// before it writes, so a slot value stored before it lands first and the
// later write wins. restore() drops pending slots as it drops the field
// writes made before it.
//
// Beside the model it publishes the engine's live active groups, which the
// editor shows (key switches and MIDI rules change them while playing) and
// saves never take: one atomic flag per group. The engine's holder (the
// render after a block, or the loader's settle while processing is
// suspended) stores into the flags without the lock (publishLive); read()
// copies them under the
// lock. The array is sized and filled only by settleAfterRebuild, under the
// lock and with processing suspended, so the audio thread never sees it
// replaced or freed; a restore keeps it as it is. Readers bound a group
// index by the smaller of the live count and the model's group count.
class MControlInbox {
public:
    // Texts a load brings: the instrument's name and its groups' names.
    struct Names {
        std::string instrument;
        std::vector<std::string> groups;
    };

    // A copy of the model for a reader.
    struct View {
        MInstrumentSettings settings {};
        std::vector<MGroupSettings> groups;
        int currentGroup = -1;
        float pitchBend = 0.0f;
        std::shared_ptr<const Names> names;
        std::shared_ptr<const std::string> path;
        // The engine's live active groups (1 active), as last published; may
        // be shorter or longer than groups (a restore of another count).
        std::vector<std::uint8_t> liveActive;
        // Counts every change of the model.
        std::uint64_t version = 0;
    };

    // [suspended] The names of the engine's instrument and groups.
    static std::shared_ptr<const Names> namesOf(const MInstrument& engine);

    MControlInbox();
    ~MControlInbox();
    MControlInbox(const MControlInbox&) = delete;
    MControlInbox& operator=(const MControlInbox&) = delete;

    // Writers, [any] thread but the audio thread, which writes host
    // parameters with writeFromAudio (they never allocate). A group field of
    // a group the model does not have changes nothing and returns false.
    bool write(control::Field field, int group, std::uint32_t bits);
    // [audio] Wait-free, no lock: host parameter parameterIndex (its index in
    // control::hostParameter's order) now sets its field to bits. The model
    // takes it at the next fold (see above), at the latest at the next drain.
    // An index outside the host parameters is ignored.
    void writeFromAudio(int parameterIndex, std::uint32_t bits);
    // The group at index becomes the only active and the current group (as
    // the engine's clear, activate and select); false for an index outside.
    bool selectGroup(int index);
    // The current group without a change of the active groups.
    bool setCurrentGroup(int index);
    bool setGroupActive(int group, bool active);
    // Fast release of every sounding voice (all sound off).
    void panic();
    void setPitchBend(float position);

    // [any] but the audio thread, when a load is requested: the writes made
    // from now on are laid over the new instrument when it settles, even
    // those the render gives the instrument playing meanwhile.
    void beginLoad();

    // [audio] Takes the pending writes into the engine when the lock is
    // free; false when it was busy (they wait for the next call).
    bool drainInto(MInstrument& engine);

    // [any] but the audio thread. A restored state: the model takes the
    // state's path, settings block and, when groupRecords is not null, its
    // group records and current group (the first group when the state names
    // none of them), at once; nothing is written into the engine. The next
    // load of that path lays them over its instrument (settleAfterRebuild).
    // Pending field writes made before it are dropped.
    // Returns the model's version right after the restore.
    std::uint64_t restore(std::shared_ptr<const std::string> path, const MInstrumentSettings& settings,
                 const MGroupSettings* groupRecords, int recordCount, int currentGroup);

    // [suspended] The loader, at the end of a successful rebuild that no
    // other load request follows, with processing suspended: lays a
    // restored model whose path is loadedPath over the instrument, takes the
    // pending writes into it (those of groups it does not have are dropped),
    // makes its first group current when it has groups and none is, and
    // then takes the model from the engine. A restore that arrives
    // meanwhile wins: the model is then left to its own load (waiting).
    // When settledFrom is not null and the model settles, it receives the
    // version the settle replaced (read under the same lock, so no write can
    // fall between it and the settle); the settled model's version is the
    // next one.
    enum class Settled { waiting, unchanged, changed };
    Settled settleAfterRebuild(MInstrument& engine, std::shared_ptr<const std::string> loadedPath,
                               std::shared_ptr<const Names> names, std::uint64_t* settledFrom = nullptr);

    // [audio] or [suspended]: stores the engine's live active groups into
    // the published flags, without the lock or an allocation; groups beyond
    // the flags' count are skipped. Only the thread that holds the engine
    // calls it: the render after a block, or the loader's settle while
    // processing is suspended (which also sizes the flags).
    void publishLive(const MInstrument& engine);

    // [any] but the audio thread: a copy of the model and of the published
    // live active groups (may allocate before it takes the lock).
    void read(View& into);
    std::uint64_t version();

private:
    struct Storage {
        std::vector<MGroupSettings> groups;
        std::vector<std::uint8_t> pending; // per key
        std::vector<std::uint8_t> zonesStale; // per group: fields changed, zones not yet updated
        std::vector<std::uint32_t> order;  // keys, in the order of their first change
        // The field writes since the latest load request, in the same way.
        std::vector<std::uint8_t> replay;
        std::vector<std::uint32_t> replayOrder;
        void resize(int groupCount);
    };

    // The host parameter a slot writes to.
    struct AudioTarget {
        control::Field field;
        int group;
    };

    // The lock, with the audio slots folded into the model.
    std::unique_lock<platform::Mutex> holdModel();
    // Holding the lock.
    void foldAudioWrites();
    void dropAudioWrites();
    bool applyWrite(control::Field field, int group, std::uint32_t bits);
    void markPending(std::uint32_t key);
    void markReplay(std::uint32_t key);
    void dropPending(std::uint32_t key);
    void applyPending(MInstrument& engine);
    void adopt(Storage& fresh);

    platform::Mutex lock;
    MInstrumentSettings settings;
    Storage storage;
    int currentGroup = -1;
    float bend = 0.0f;
    int selectedGroup = -1; // the select command's group
    std::shared_ptr<const Names> names;
    std::shared_ptr<const std::string> path;
    std::uint64_t changes = 0;
    // A restored model waits to be laid over its instrument.
    bool layPending = false;
    bool layGroups = false;
    // A load was requested: field writes are kept for its settle.
    bool recording = false;
    std::uint64_t restores = 0;
    // The published live active groups. Replaced (pointer and count) only in
    // settleAfterRebuild, under the lock, while the audio thread is
    // suspended; stored into by publishLive without the lock.
    std::unique_ptr<std::atomic<std::uint8_t>[]> live;
    int liveCount = 0;

    // The audio slots, one per host parameter (see the class comment): the
    // field's bits, and kAudioPending when the model has not taken them yet.
    // Targets and slots are fixed at construction.
    static constexpr std::uint64_t kAudioPending = std::uint64_t { 1 } << 32;
    std::vector<AudioTarget> audioTargets;
    std::unique_ptr<std::atomic<std::uint64_t>[]> audioSlots;
    // Raised after a slot is stored; cleared by the fold that takes it.
    std::atomic<bool> audioWritten { false };

    // Tests count the writes waiting for the engine through it
    // (tests/support/MControlInboxTestPeer.h).
    friend class MControlInboxTestPeer;
};
