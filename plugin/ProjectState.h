#pragma once

#include "engine/control/UserModel.h"

#include "platform/Thread.h"

#include <juce_core/juce_core.h>

#include <cstdint>

class MInstrument;

// What a host saves with its project and what a restore brings. A save
// writes the user model (CKovState's layout), or, while a restored record is
// kept, that record byte for byte: a project opened where its instrument is
// missing keeps its choice when it is saved again. A restore takes its blob
// (hostile: validated by CKovState) into the model at once and keeps it; the
// model's restored values are laid over the instrument the record names when
// that instrument's load settles.
//
// The kept record ends when the user makes a choice (an instrument or
// program is asked for), when the user changes the model (the model owns
// that fact: its edit mark), or when a load settles the model, unless that
// load is the editor's reload of the last good instrument, which gives the
// user something to play but chooses nothing.
//
// Threads: save, restore and choiceMade on any thread but the audio thread;
// settle on the loader with processing suspended. One short lock orders a
// restore against a settle (a restore waits for a settle under way, which
// reads no file); nobody waits for another thread holding it.
class ProjectState {
public:
    explicit ProjectState(UserModel& model);
    ProjectState(const ProjectState&) = delete;
    ProjectState& operator=(const ProjectState&) = delete;

    // [any] but the audio thread.
    void save(juce::MemoryBlock& destination) const;

    // [any] but the audio thread: a host's blob. The model takes its record
    // (when it holds a whole settings block) and the blob is kept. The path
    // to load is empty when the blob names no instrument: then nothing is
    // taken. laysRecord: the blob has a record after its path.
    struct Restored {
        juce::String path;
        bool laysRecord = false;
    };
    Restored restore(const void* data, int sizeInBytes);

    // [any] but the audio thread: the user or the host chose an instrument;
    // saves write the model from now on, even when nothing loads.
    void choiceMade();

    // [suspended] The loader, after a rebuild that left the engine holding
    // loadedPath and that no later request follows: lays a restored record
    // of that path over the engine, then settles the model over it (see
    // UserModel::settleAfterRebuild). keepsRecord: the load is the editor's
    // reload, which leaves a kept record as it is.
    UserModel::Settled settle(MInstrument& engine, const juce::String& loadedPath, bool keepsRecord);

private:
    UserModel& userModel;

    mutable platform::Mutex lock;
    // The restored blob, and the model's edit mark right after the restore.
    juce::MemoryBlock keptRecord;
    std::uint64_t keptEditMark = 0;
    // The model holds a restored record not yet laid over its instrument;
    // with its group records, or the settings block alone.
    bool layPending = false;
    bool layGroups = false;
};
