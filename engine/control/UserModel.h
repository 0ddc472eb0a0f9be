#pragma once

#include "engine/control/ControlField.h"
#include "engine/control/EngineWriteQueue.h"
#include "engine/control/LiveActiveGroups.h"
#include "engine/settings/MGroupSettings.h"
#include "engine/settings/MInstrumentSettings.h"

#include "platform/Thread.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MInstrument;

// The model the user edits, and the one way into the engine for every change
// a user makes: host automation, the editor's controls and commands, a
// restored state, and the values a load brings. It holds the settings block,
// the group records and the current group as the user set them, the names
// and path of the instrument they belong to, and a version that counts every
// change. Each change also goes into the queue of writes the engine has not
// taken (EngineWriteQueue), which the render drains at the start of a block
// and a load's settle takes into its new instrument; the model then takes
// itself from the engine. Beside the model it keeps the engine's live active
// groups (LiveActiveGroups), which reads copy and saves never take.
//
// One short lock guards the model and its queue; nobody holds it across I/O
// or allocation: storage is sized (when a load ends, or a restore brings
// another group count) before the lock is taken. Saves and the editor's
// values come from the model, never the live engine, so neither sees a value
// a controller or the LFO moves for a moment.
//
// Threads: every entry but writeFromAudio, drainInto and liveGroups().publish
// on any thread but the audio thread (the checking build's Mutex refuses a
// blocking lock on a realtime-marked thread). The audio thread never waits
// for the lock (the loader holds it across a settle, the editor while it
// copies the model): host parameter changes JUCE applies there go into the
// queue's audio slots (writeFromAudio), which whoever next holds the lock
// takes into the model and the queue, exactly as a write; the render's drain
// only tries the lock (otherwise the writes wait for the next block; nothing
// is lost).
class UserModel {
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

    UserModel();
    ~UserModel();
    UserModel(const UserModel&) = delete;
    UserModel& operator=(const UserModel&) = delete;

    // Writers. A group field of a group the model does not have changes
    // nothing and returns false.
    bool write(control::Field field, int group, std::uint32_t bits);
    // [audio] Wait-free, no lock: host parameter parameterIndex (its index in
    // control::hostParameter's order) now sets its field to bits. The model
    // takes it when its lock is next held, at the latest at the next drain.
    void writeFromAudio(int parameterIndex, std::uint32_t bits) { writes.writeFromAudio(parameterIndex, bits); }
    // The group at index becomes the only active and the current group (as
    // the engine's clear, activate and select); false for an index outside.
    bool selectGroup(int index);
    bool setGroupActive(int group, bool active);
    // Fast release of every sounding voice (all sound off).
    void panic();
    void setPitchBend(float position);

    // When a load is requested: the writes made from now on are laid over
    // the new instrument when it settles, even those the render gives the
    // instrument playing meanwhile.
    void beginLoad();

    // [audio] Takes the waiting writes into the engine when the lock is
    // free; false when it was busy (they wait for the next call).
    bool drainInto(MInstrument& engine);

    // A restored state: the model takes the state's path, settings block
    // and, when groupRecords is not null, its group records and current group
    // (the first group when the state names none of them), at once; nothing
    // is written into the engine. The next load of that path lays them over
    // its instrument (settleAfterRebuild). Field writes made before it and
    // not yet taken are dropped. Returns the model's version right after the
    // restore.
    std::uint64_t restore(std::shared_ptr<const std::string> path, const MInstrumentSettings& settings,
                          const MGroupSettings* groupRecords, int recordCount, int currentGroup);

    // [suspended] The loader, at the end of a successful rebuild that no
    // other load request follows, with processing suspended: lays a
    // restored model whose path is loadedPath over the instrument, takes the
    // waiting writes into it (those of groups it does not have are dropped),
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

    // The engine's live active groups: the render publishes into them
    // after a block that changed them (see LiveActiveGroups).
    LiveActiveGroups& liveGroups() { return live; }

    // A copy of the model and of the live active groups (may allocate
    // before it takes the lock).
    void read(View& into);
    std::uint64_t version();

private:
    // The lock, with the audio slots taken into the model and the queue.
    std::unique_lock<platform::Mutex> holdModel();
    // Holding the lock.
    bool applyWrite(control::Field field, int group, std::uint32_t bits);

    platform::Mutex lock;
    MInstrumentSettings settings;
    std::vector<MGroupSettings> groups;
    int currentGroup = -1;
    float bend = 0.0f;
    std::shared_ptr<const Names> names;
    std::shared_ptr<const std::string> path;
    std::uint64_t changes = 0;
    // A restored model waits to be laid over its instrument.
    bool layPending = false;
    bool layGroups = false;
    std::uint64_t restores = 0;
    EngineWriteQueue writes;
    LiveActiveGroups live;

    // Tests count the writes waiting for the engine and reach states no
    // product entry makes (tests/support/UserModelTestPeer.h).
    friend class UserModelTestPeer;
};
