/*
 * Gathers writes into a locked model and a list of keyed pending writes, which the render drains
 * into the live engine and a load's settle lays over its new instrument. Keys are the settings
 * words, four command keys, then each group's words; a write updates the model, marks its key
 * pending, and also marks it recorded while a load runs. Every lock holder folds the lock-free
 * audio slots first. Storage is sized outside the lock, so under it vectors are only swapped or
 * filled within capacity already reserved.
 */
#include "engine/control/MControlInbox.h"

#include "engine/control/ParameterTable.h"
#include "engine/instrument/MInstrument.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

using control::kGroupWords;
using control::kInstrumentWords;

// Keys of the pending writes: the settings block's words, the commands,
// then each group's words.
constexpr std::uint32_t kCurrentKey = kInstrumentWords;
// The command keys follow the settings words, and group g's word w is kFirstGroupKey + g *
// kGroupWords + w, so a group field's key never depends on how many groups the storage has.
constexpr std::uint32_t kSelectKey = kCurrentKey + 1;
constexpr std::uint32_t kPanicKey = kCurrentKey + 2;
constexpr std::uint32_t kBendKey = kCurrentKey + 3;
constexpr std::uint32_t kFirstGroupKey = kCurrentKey + 4;
// The active flag's word index within a group record, counting four-byte words; it is matched at
// apply time so activation goes through the engine's activate and deactivate calls.
constexpr int kActiveWord = static_cast<int>(offsetof(MGroupSettings, active) / 4);
constexpr int kAllSoundOff = 120;
constexpr int kControlChange = 0xB0;

std::size_t keyCount(int groupCount)
{
    return kFirstGroupKey + static_cast<std::size_t>(groupCount) * kGroupWords;
}

std::uint32_t groupKey(int group, int word)
{
    return kFirstGroupKey + static_cast<std::uint32_t>(group) * kGroupWords + static_cast<std::uint32_t>(word);
}

// A set flag means the key is in order, so find never reaches the end here; the erase keeps the
// other keys in first-change order.
void unmark(std::vector<std::uint8_t>& flags, std::vector<std::uint32_t>& order, std::uint32_t key)
{
    if (flags[key] == 0)
        return;
    flags[key] = 0;
    order.erase(std::find(order.begin(), order.end(), key));
}

// A model with groups always has a current group: the one it names when
// that exists, else the first. The panel shows it and the group menu and
// buttons step from it.
int settledCurrentGroup(int index, int groupCount)
{
    // For example, index 5 with 3 groups gives 0, and any index with no groups gives -1.
    if (index >= 0 && index < groupCount)
        return index;
    return groupCount > 0 ? 0 : -1;
}

bool isFieldKey(std::uint32_t key)
{
    // Panic and bend are the only keys left out, so a restore keeps them waiting.
    return key < kInstrumentWords || key >= kFirstGroupKey || key == kCurrentKey || key == kSelectKey;
}

} // namespace

void MControlInbox::Storage::resize(int groupCount)
{
    // Negative counts size as zero. Every flag starts at zero, and both orders start empty but
    // reserve one slot per key, so marking under the lock never grows them.
    groups.assign(static_cast<std::size_t>(std::max(groupCount, 0)), MGroupSettings {});
    pending.assign(keyCount(std::max(groupCount, 0)), 0);
    zonesStale.assign(static_cast<std::size_t>(std::max(groupCount, 0)), 0);
    order.clear();
    order.reserve(pending.size());
    replay.assign(pending.size(), 0);
    replayOrder.clear();
    replayOrder.reserve(pending.size());
}

MControlInbox::MControlInbox()
    : settings(MInstrumentSettings::defaults())
{
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "audio slots are wait-free");
    storage.resize(0);
    const int count = control::hostParameterCount();
    for (int i = 0; i < count; ++i) {
        const control::HostParameter parameter = control::hostParameter(i);
        audioTargets.push_back({ parameter.row->field, parameter.group });
    }
    audioSlots.reset(new std::atomic<std::uint64_t>[static_cast<std::size_t>(count)]());
}

MControlInbox::~MControlInbox() = default;

std::shared_ptr<const MControlInbox::Names> MControlInbox::namesOf(const MInstrument& engine)
{
    auto names = std::make_shared<Names>();
    names->instrument = engine.name();
    for (int i = 0; i < engine.groupCount(); ++i)
        names->groups.push_back(engine.groupAt(i)->name);
    return names;
}

void MControlInbox::markPending(std::uint32_t key)
{
    // A key already pending keeps its first place; the model already holds its newest value.
    if (storage.pending[key] != 0)
        return;
    storage.pending[key] = 1;
    storage.order.push_back(key); // never beyond the capacity reserved for every key
}

void MControlInbox::markReplay(std::uint32_t key)
{
    if (!recording || storage.replay[key] != 0)
        return;
    storage.replay[key] = 1;
    storage.replayOrder.push_back(key);
}

std::unique_lock<platform::Mutex> MControlInbox::holdModel()
{
    std::unique_lock<platform::Mutex> hold(lock);
    // Folding right after locking means a slot stored before this caller's own write lands first,
    // so the later locked write wins.
    foldAudioWrites();
    return hold;
}

void MControlInbox::writeFromAudio(int parameterIndex, std::uint32_t bits)
{
    if (parameterIndex < 0 || parameterIndex >= static_cast<int>(audioTargets.size()))
        return;
    // The pending bit makes even zero bits nonzero (bits 0 are stored as 1 << 32), so the fold's
    // relaxed look never skips them. The word is stored before the flag, so a taker that sees the
    // flag also sees the word.
    audioSlots[static_cast<std::size_t>(parameterIndex)].store(kAudioPending | bits, std::memory_order_release);
    audioWritten.store(true, std::memory_order_release);
}

void MControlInbox::foldAudioWrites()
{
    if (!audioWritten.exchange(false, std::memory_order_acquire))
        return;
    for (std::size_t i = 0; i < audioTargets.size(); ++i) {
        // A relaxed look first: most slots have nothing.
        if (audioSlots[i].load(std::memory_order_relaxed) == 0)
            continue;
        // The exchange takes the word whole and empties it in one step; a store landing after it
        // raises the flag again for the next fold.
        const std::uint64_t word = audioSlots[i].exchange(0, std::memory_order_acquire);
        if ((word & kAudioPending) != 0)
            applyWrite(audioTargets[i].field, audioTargets[i].group, static_cast<std::uint32_t>(word));
    }
}

void MControlInbox::dropAudioWrites()
{
    // An exchange, as in the fold: a slot stored before a raise it sees is
    // zeroed here, and one stored after raises the flag again.
    audioWritten.exchange(false, std::memory_order_acquire);
    for (std::size_t i = 0; i < audioTargets.size(); ++i)
        audioSlots[i].store(0, std::memory_order_relaxed);
}

void MControlInbox::beginLoad()
{
    // Locks through holdModel, so slot values stored before the request are folded before
    // recording starts and are not kept for the settle.
    const auto hold = holdModel();
    // An earlier recording's keys are cleared, so this load's settle replays only the writes made
    // from now on.
    for (const std::uint32_t key : storage.replayOrder)
        storage.replay[key] = 0;
    storage.replayOrder.clear();
    recording = true;
}

void MControlInbox::dropPending(std::uint32_t key)
{
    unmark(storage.pending, storage.order, key);
    unmark(storage.replay, storage.replayOrder, key);
}

bool MControlInbox::write(control::Field field, int group, std::uint32_t bits)
{
    const auto hold = holdModel();
    return applyWrite(field, group, bits);
}

bool MControlInbox::applyWrite(control::Field field, int group, std::uint32_t bits)
{
    if (field.scope == control::Scope::instrument) {
        control::setWord(settings, field.word, bits);
        markPending(field.word);
        markReplay(field.word);
    } else {
        // A group beyond the model changes nothing and does not raise the version.
        if (group < 0 || group >= static_cast<int>(storage.groups.size()))
            return false;
        control::setWord(storage.groups[static_cast<std::size_t>(group)], field.word, bits);
        markPending(groupKey(group, field.word));
        markReplay(groupKey(group, field.word));
    }
    ++changes;
    return true;
}

bool MControlInbox::selectGroup(int index)
{
    const auto hold = holdModel();
    const int count = static_cast<int>(storage.groups.size());
    if (index < 0 || index >= count)
        return false;
    // The command clears every active group of the engine: earlier
    // activation writes are superseded, later ones follow it.
    for (int g = 0; g < count; ++g) {
        // Each group's pending activation is dropped, not only overwritten: the engine's clear at
        // apply time already covers it.
        storage.groups[static_cast<std::size_t>(g)].active = 0;
        dropPending(groupKey(g, kActiveWord));
    }
    storage.groups[static_cast<std::size_t>(index)].active = 1;
    currentGroup = index;
    selectedGroup = index;
    // The current key is dropped because applying the select also selects the group. Dropping and
    // remarking the select key moves it behind every write queued so far. So with an active write
    // for group 1, then select 2, then an active write for group 3, the engine clears, activates
    // 2, then activates 3.
    dropPending(kCurrentKey);
    dropPending(kSelectKey);
    markPending(kSelectKey);
    markReplay(kSelectKey);
    ++changes;
    return true;
}

bool MControlInbox::setCurrentGroup(int index)
{
    const auto hold = holdModel();
    // -1 names no current group and is accepted; any other index must be a group the model has.
    if (index < -1 || index >= static_cast<int>(storage.groups.size()))
        return false;
    currentGroup = index;
    markPending(kCurrentKey);
    markReplay(kCurrentKey);
    ++changes;
    return true;
}

bool MControlInbox::setGroupActive(int group, bool active)
{
    return write(control::groupInteger(offsetof(MGroupSettings, active)), group, control::bitsOf(active ? 1 : 0));
}

void MControlInbox::panic()
{
    const auto hold = holdModel();
    // Neither changes the model nor is recorded, so a load's settle does not repeat it and the
    // version stays.
    markPending(kPanicKey);
}

void MControlInbox::setPitchBend(float position)
{
    const auto hold = holdModel();
    // The bend is queued for the live engine only; it is not recorded for a load.
    bend = position;
    markPending(kBendKey);
    ++changes;
}

// Holding the lock. Calls only engine operations that neither allocate nor
// wait (the MIDI queue's short lock aside).
void MControlInbox::applyPending(MInstrument& engine)
{
    bool settingsChanged = false;
    // The engine may have fewer groups than the model, so each current index and group key is
    // checked against this count.
    const int engineGroups = engine.groupCount();
    for (const std::uint32_t key : storage.order) {
        storage.pending[key] = 0;
        if (key < kInstrumentWords) {
            control::setWord(engine.settings(), static_cast<int>(key), control::wordOf(settings, static_cast<int>(key)));
            settingsChanged = true;
        } else if (key == kCurrentKey) {
            engine.selectGroup(currentGroup < engineGroups ? currentGroup : -1);
        } else if (key == kSelectKey) {
            // When groupAt returns null for the selected index, the whole command is skipped,
            // active groups included.
            if (MGroup* group = engine.groupAt(selectedGroup)) {
                engine.clearActiveGroups();
                engine.activateGroup(group);
                engine.selectGroup(selectedGroup);
            }
        } else if (key == kPanicKey) {
            engine.enqueueMidi(kControlChange, 0, kAllSoundOff, 0, -1);
        } else if (key == kBendKey) {
            engine.setPitchBend(bend);
        } else {
            // Decodes groupKey: with a kGroupWords of 10, key kFirstGroupKey + 23 is group 2, word
            // 3.
            const int group = static_cast<int>((key - kFirstGroupKey) / kGroupWords);
            const int word = static_cast<int>((key - kFirstGroupKey) % kGroupWords);
            MGroup* target = group < engineGroups ? engine.groupAt(group) : nullptr;
            // Writes for groups the engine lacks are dropped: their pending flag is already
            // cleared, and the order is cleared below.
            if (target == nullptr)
                continue;
            const std::uint32_t bits = control::wordOf(storage.groups[static_cast<std::size_t>(group)], word);
            if (word == kActiveWord) {
                if (bits != 0)
                    engine.activateGroup(target);
                else
                    engine.deactivateGroup(target);
            } else {
                control::setWord(target->settings, word, bits);
                storage.zonesStale[static_cast<std::size_t>(group)] = 1;
            }
        }
    }
    storage.order.clear();
    // Once per group, after all its fields: a group's zones are many, and a
    // host automates its fields together.
    for (std::size_t g = 0; g < storage.zonesStale.size(); ++g) {
        if (storage.zonesStale[g] == 0)
            continue;
        storage.zonesStale[g] = 0;
        if (MGroup* target = engine.groupAt(static_cast<int>(g)))
            target->updateZones();
    }
    if (settingsChanged)
        engine.applySettings();
}

bool MControlInbox::drainInto(MInstrument& engine)
{
    // try_to_lock keeps the render from waiting on a settle, restore or read that holds the lock.
    std::unique_lock<platform::Mutex> hold(lock, std::try_to_lock);
    if (!hold.owns_lock())
        return false;
    foldAudioWrites();
    if (!storage.order.empty())
        applyPending(engine);
    return true;
}

// Holding the lock: fresh takes the pending writes that keep (in order) and
// becomes the storage; the caller frees the old one after unlocking.
void MControlInbox::adopt(Storage& fresh)
{
    // Group keys keep their meaning across counts, so only keys beyond fresh's size are dropped,
    // which are those of groups it lacks. Because fresh was sized by resize, these pushes stay
    // within capacity.
    for (const std::uint32_t key : storage.order) {
        if (key >= fresh.pending.size())
            continue;
        fresh.pending[key] = 1;
        fresh.order.push_back(key);
    }
    for (const std::uint32_t key : storage.replayOrder) {
        if (key >= fresh.replay.size())
            continue;
        fresh.replay[key] = 1;
        fresh.replayOrder.push_back(key);
    }
    std::swap(storage, fresh);
}

std::uint64_t MControlInbox::restore(std::shared_ptr<const std::string> statePath, const MInstrumentSettings& stateSettings,
                            const MGroupSettings* groupRecords, int recordCount, int stateCurrentGroup)
{
    // Without group records the model keeps its own, so the count comes from storage and must
    // still match once the lock is taken again.
    const bool withGroups = groupRecords != nullptr && recordCount >= 0;
    for (;;) {
        int count = recordCount;
        if (!withGroups) {
            std::lock_guard<platform::Mutex> hold(lock);
            count = static_cast<int>(storage.groups.size());
        }
        Storage fresh;
        fresh.resize(count);
        if (withGroups)
            std::copy(groupRecords, groupRecords + count, fresh.groups.begin());
        {
            std::lock_guard<platform::Mutex> hold(lock);
            if (!withGroups) {
                if (static_cast<int>(storage.groups.size()) != count)
                    continue; // a load changed the count meanwhile
                std::copy(storage.groups.begin(), storage.groups.end(), fresh.groups.begin());
            }
            // Field writes made before the state are superseded by it, those
            // of the audio thread too; a panic or a bend still goes out.
            dropAudioWrites();
            // Only panic and bend stay queued, in their order; each removed key's pending flag is
            // cleared with it, so the flags still match the order.
            storage.order.erase(std::remove_if(storage.order.begin(), storage.order.end(),
                                               [this](std::uint32_t key) {
                                                   if (!isFieldKey(key))
                                                       return false;
                                                   storage.pending[key] = 0;
                                                   return true;
                                               }),
                                storage.order.end());
            // The recording is emptied, but recording stays on, so writes after the restore are
            // still kept for a load in flight.
            for (const std::uint32_t key : storage.replayOrder)
                storage.replay[key] = 0;
            storage.replayOrder.clear();
            // fresh takes the remaining panic and bend keys; the old storage leaves with fresh
            // when the loop body ends, after the lock is released.
            adopt(fresh);
            settings = stateSettings;
            if (withGroups)
                currentGroup = settledCurrentGroup(stateCurrentGroup, count);
            // The old path ends in statePath and is released on return, after the lock.
            std::swap(path, statePath);
            layPending = true;
            layGroups = withGroups;
            ++restores;
            return ++changes;
        }
    }
}

MControlInbox::Settled MControlInbox::settleAfterRebuild(MInstrument& engine,
                                                         std::shared_ptr<const std::string> loadedPath,
                                                         std::shared_ptr<const Names> loadedNames,
                                                         std::uint64_t* settledFrom)
{
    const int count = engine.groupCount();
    Storage fresh;
    fresh.resize(count);
    // Freed after the lock, like the old storage.
    std::unique_ptr<std::atomic<std::uint8_t>[]> freshLive(
        new std::atomic<std::uint8_t>[static_cast<std::size_t>(count)]());

    // A restored model of this path is laid first, from a copy taken under
    // the lock (the engine's restore runs without it).
    MInstrumentSettings laySettings {};
    std::vector<MGroupSettings> layRecords;
    int layCurrent = -1;
    bool lay = false;
    bool layWithGroups = false;
    std::uint64_t restoreMark = 0;
    for (;;) {
        std::size_t need = 0;
        {
            const auto hold = holdModel();
            need = storage.groups.size();
        }
        // Reserved outside the lock; the count is checked again under it, and the loop retries if
        // a restore grew it meanwhile.
        layRecords.reserve(need);
        const auto hold = holdModel();
        if (storage.groups.size() > layRecords.capacity())
            continue;
        restoreMark = restores;
        // Laid only when the restored path equals the loaded one by value; layPending is cleared
        // so the restore is laid once.
        if (layPending && path != nullptr && loadedPath != nullptr && *path == *loadedPath) {
            lay = true;
            layPending = false;
            laySettings = settings;
            layWithGroups = layGroups;
            layRecords.assign(storage.groups.begin(), storage.groups.end());
            layCurrent = currentGroup;
        }
        break;
    }
    // Writes made while this runs without the lock stay pending and are applied below, over the
    // laid state.
    if (lay)
        engine.restoreSavedState(laySettings, layWithGroups ? layRecords.data() : nullptr,
                                 static_cast<int>(layRecords.size()), layCurrent);

    const auto hold = holdModel();
    // Processing is suspended: the audio thread holds no pointer into the
    // old flags.
    std::swap(live, freshLive);
    liveCount = count;
    // A restore arrived since the copy, so its model waits for its own load; recording and the
    // pending writes stay as they are, while the new flags still get this engine's groups.
    if (restores != restoreMark) {
        publishLive(engine);
        return Settled::waiting;
    }
    // Writes made since the load was requested that the render gave the
    // instrument playing meanwhile: the new one takes them too, in order.
    for (const std::uint32_t key : storage.replayOrder) {
        storage.replay[key] = 0;
        // markPending skips keys still pending, so those keep their earlier place, and the rest
        // follow in first-recorded order.
        markPending(key);
    }
    storage.replayOrder.clear();
    recording = false;
    // Pending and replayed writes land over the new instrument; keys of groups it lacks are
    // skipped.
    applyPending(engine);
    engine.selectGroup(settledCurrentGroup(engine.currentGroupIndex(), count));
    publishLive(engine);
    for (int g = 0; g < count; ++g)
        fresh.groups[static_cast<std::size_t>(g)] = engine.groupAt(g)->settings;
    // same tells the caller whether taking the model from the engine changes what a reader would
    // see.
    const bool same = std::memcmp(&settings, &engine.settings(), sizeof settings) == 0
        && currentGroup == engine.currentGroupIndex() && storage.groups.size() == fresh.groups.size()
        && (fresh.groups.empty()
            || std::memcmp(storage.groups.data(), fresh.groups.data(), fresh.groups.size() * sizeof(MGroupSettings)) == 0);
    settings = engine.settings();
    currentGroup = engine.currentGroupIndex();
    // fresh now holds the engine's records with no pending or recorded keys; the old storage is
    // freed with fresh after the lock.
    std::swap(storage, fresh);
    // The old path and names leave with the parameters, after the lock.
    std::swap(path, loadedPath);
    std::swap(names, loadedNames);
    if (settledFrom != nullptr)
        *settledFrom = changes;
    ++changes;
    return same ? Settled::unchanged : Settled::changed;
}

void MControlInbox::publishLive(const MInstrument& engine)
{
    const int count = std::min(liveCount, engine.groupCount());
    for (int g = 0; g < count; ++g)
        live[static_cast<std::size_t>(g)].store(engine.isGroupActive(engine.groupAt(g)) ? 1 : 0,
                                                std::memory_order_relaxed);
}

void MControlInbox::read(View& into)
{
    // Moved out so the reader's old names and path are released on return, after the lock, not
    // under it.
    auto previousNames = std::move(into.names);
    auto previousPath = std::move(into.path);
    for (;;) {
        std::size_t need = 0;
        std::size_t liveNeed = 0;
        {
            const auto hold = holdModel();
            need = storage.groups.size();
            liveNeed = static_cast<std::size_t>(liveCount);
        }
        // Reserved outside the lock; if a settle or restore grew either count meanwhile, the loop
        // reserves again rather than allocate under the lock.
        into.groups.reserve(need);
        into.liveActive.reserve(liveNeed);
        const auto hold = holdModel();
        if (storage.groups.size() > into.groups.capacity()
            || static_cast<std::size_t>(liveCount) > into.liveActive.capacity())
            continue;
        into.liveActive.clear();
        for (int g = 0; g < liveCount; ++g)
            into.liveActive.push_back(live[static_cast<std::size_t>(g)].load(std::memory_order_relaxed));
        into.settings = settings;
        into.groups.assign(storage.groups.begin(), storage.groups.end());
        into.currentGroup = currentGroup;
        into.pitchBend = bend;
        into.names = names;
        into.path = path;
        into.version = changes;
        return;
    }
}

std::uint64_t MControlInbox::version()
{
    const auto hold = holdModel();
    return changes;
}

