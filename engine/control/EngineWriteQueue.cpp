/*
 * Keeps the latest value of each settings word, each group word and three commands under one key
 * space, and applies waiting writes to an instrument in the order they were first made. A key is
 * marked pending only once, so a second write replaces the value but keeps the key's first place.
 * While recording is on, writes are also noted in a second list, which queueRecorded turns into
 * pending writes. applyTo drains the order, updates each changed group's zones once and reapplies
 * settings if an instrument word changed. Audio-thread writes go to separate atomic slots, one per
 * host parameter.
 */
#include "engine/control/EngineWriteQueue.h"

#include "engine/control/ParameterTable.h"
#include "engine/instrument/MInstrument.h"

#include <algorithm>
#include <cstddef>

namespace {

using control::kGroupWords;
using control::kInstrumentWords;

// Keys of the waiting writes: the settings block's words, the commands,
// then each group's words.
constexpr std::uint32_t kSelectKey = kInstrumentWords;
constexpr std::uint32_t kPanicKey = kSelectKey + 1;
constexpr std::uint32_t kBendKey = kSelectKey + 2;
// With N instrument words, key N selects a group, N + 1 is panic and N + 2 is the bend. Group g's
// word w is N + 3 + g * kGroupWords + w. For example, with 40 instrument words and 10 group words,
// group 2's word 5 is 43 + 20 + 5 = 68.
constexpr std::uint32_t kFirstGroupKey = kSelectKey + 3;
constexpr int kActiveWord = static_cast<int>(offsetof(MGroupSettings, active) / 4);
constexpr int kAllSoundOff = 120;
constexpr int kControlChange = 0xB0;

std::size_t keyCount(int groupCount)
{
    // A negative group count is sized as zero groups.
    return kFirstGroupKey + static_cast<std::size_t>(std::max(groupCount, 0)) * kGroupWords;
}

std::uint32_t groupKey(int group, int word)
{
    return kFirstGroupKey + static_cast<std::uint32_t>(group) * kGroupWords + static_cast<std::uint32_t>(word);
}

bool isFieldKey(std::uint32_t key)
{
    // Field keys are the settings words, the group words and the group selection; panic and bend
    // are commands and are not field keys.
    return key < kInstrumentWords || key >= kFirstGroupKey || key == kSelectKey;
}

void unmark(std::vector<std::uint8_t>& flags, std::vector<std::uint32_t>& order, std::uint32_t key)
{
    // A set flag guarantees the key is in the order list, so find never returns end here.
    if (flags[key] == 0)
        return;
    flags[key] = 0;
    order.erase(std::find(order.begin(), order.end(), key));
}

} // namespace

EngineWriteQueue::Storage::Storage(int groupCount)
    : values(keyCount(groupCount), 0)
    , pending(keyCount(groupCount), 0)
    , zonesStale(static_cast<std::size_t>(std::max(groupCount, 0)), 0)
    , recorded(keyCount(groupCount), 0)
{
    order.reserve(pending.size());
    recordedOrder.reserve(pending.size());
}

EngineWriteQueue::EngineWriteQueue()
    : storage(0)
{
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "audio slots are wait-free");
    const int count = control::hostParameterCount();
    for (int i = 0; i < count; ++i) {
        const control::HostParameter parameter = control::hostParameter(i);
        audioTargets.push_back({ parameter.row->field, parameter.group });
    }
    // Each slot starts at zero; audioTargets holds, at the same index, the field and group that
    // slot stands for.
    audioSlots.reset(new std::atomic<std::uint64_t>[static_cast<std::size_t>(count)]());
}

EngineWriteQueue::~EngineWriteQueue() = default;

void EngineWriteQueue::adopt(Storage& fresh)
{
    for (const std::uint32_t key : storage.order) {
        // Keys past the new key count belong to groups beyond the new count and are dropped; the
        // remaining keys keep their values and order.
        if (key >= fresh.pending.size())
            continue;
        fresh.values[key] = storage.values[key];
        fresh.pending[key] = 1;
        fresh.order.push_back(key);
    }
    for (const std::uint32_t key : storage.recordedOrder) {
        if (key >= fresh.recorded.size())
            continue;
        fresh.values[key] = storage.values[key];
        fresh.recorded[key] = 1;
        fresh.recordedOrder.push_back(key);
    }
    // After the swap, the caller's Storage holds the old lists.
    std::swap(storage, fresh);
}

void EngineWriteQueue::markPending(std::uint32_t key)
{
    if (storage.pending[key] != 0)
        return;
    storage.pending[key] = 1;
    storage.order.push_back(key); // never beyond the capacity reserved for every key
}

void EngineWriteQueue::markRecorded(std::uint32_t key)
{
    // Noted only while recording, and each key at most once.
    if (!recording || storage.recorded[key] != 0)
        return;
    storage.recorded[key] = 1;
    storage.recordedOrder.push_back(key);
}

void EngineWriteQueue::unmarkKey(std::uint32_t key)
{
    unmark(storage.pending, storage.order, key);
    unmark(storage.recorded, storage.recordedOrder, key);
}

void EngineWriteQueue::putKey(std::uint32_t key, std::uint32_t bits)
{
    storage.values[key] = bits;
    markPending(key);
    markRecorded(key);
}

void EngineWriteQueue::put(control::Field field, int group, std::uint32_t bits)
{
    // Instrument fields use their word as the key; group fields are offset into that group's
    // range.
    putKey(field.scope == control::Scope::instrument ? field.word : groupKey(group, field.word), bits);
}

void EngineWriteQueue::putSelectGroup(int group, int groupCount)
{
    // Waiting activation writes for the first groupCount groups and any earlier selection are
    // removed, and the selection is re-added at the end of the order.
    for (int g = 0; g < groupCount; ++g)
        unmarkKey(groupKey(g, kActiveWord));
    unmarkKey(kSelectKey);
    putKey(kSelectKey, static_cast<std::uint32_t>(group));
}

void EngineWriteQueue::putPanic()
{
    // Panic carries no value; repeated calls before applyTo leave one pending panic.
    markPending(kPanicKey);
}

void EngineWriteQueue::putPitchBend(float position)
{
    // The bend is never recorded, so queueRecorded does not replay it.
    storage.values[kBendKey] = control::bitsOf(position);
    markPending(kBendKey);
}

void EngineWriteQueue::beginRecording()
{
    // Starting a recording forgets whatever an earlier one noted.
    for (const std::uint32_t key : storage.recordedOrder)
        storage.recorded[key] = 0;
    storage.recordedOrder.clear();
    recording = true;
}

void EngineWriteQueue::dropFieldWrites()
{
    // An exchange, as in a take: a slot stored before a raise it sees is
    // zeroed here, and one stored after raises the flag again.
    audioWritten.exchange(false, std::memory_order_acquire);
    for (std::size_t i = 0; i < audioTargets.size(); ++i)
        audioSlots[i].store(0, std::memory_order_relaxed);
    // Only field keys are dropped; a waiting panic or bend stays pending.
    storage.order.erase(std::remove_if(storage.order.begin(), storage.order.end(),
                                       [this](std::uint32_t key) {
                                           if (!isFieldKey(key))
                                               return false;
                                           storage.pending[key] = 0;
                                           return true;
                                       }),
                        storage.order.end());
    for (const std::uint32_t key : storage.recordedOrder)
        storage.recorded[key] = 0;
    storage.recordedOrder.clear();
}

void EngineWriteQueue::queueRecorded()
{
    for (const std::uint32_t key : storage.recordedOrder) {
        storage.recorded[key] = 0;
        // Each recorded key becomes pending with the value it holds now; a key that is already
        // pending keeps its place.
        markPending(key);
    }
    storage.recordedOrder.clear();
    recording = false;
}

void EngineWriteQueue::applyTo(MInstrument& engine)
{
    bool settingsChanged = false;
    const int engineGroups = engine.groupCount();
    for (const std::uint32_t key : storage.order) {
        storage.pending[key] = 0;
        const std::uint32_t bits = storage.values[key];
        // Instrument words are written raw into the settings block; applySettings runs once at the
        // end, however many words changed.
        if (key < kInstrumentWords) {
            control::setWord(engine.settings(), static_cast<int>(key), bits);
            settingsChanged = true;
        } else if (key == kSelectKey) {
            const int selected = static_cast<int>(bits);
            // A selection naming no existing group is skipped without clearing the active groups.
            if (MGroup* group = engine.groupAt(selected)) {
                engine.clearActiveGroups();
                engine.activateGroup(group);
                engine.selectGroup(selected);
            }
        } else if (key == kPanicKey) {
            engine.enqueueMidi(kControlChange, 0, kAllSoundOff, 0, -1);
        } else if (key == kBendKey) {
            engine.setPitchBend(control::realOf(bits));
        } else {
            // With kFirstGroupKey 43 and 10 group words, key 68 decodes to group 2, word 5.
            const int group = static_cast<int>((key - kFirstGroupKey) / kGroupWords);
            const int word = static_cast<int>((key - kFirstGroupKey) % kGroupWords);
            MGroup* target = group < engineGroups ? engine.groupAt(group) : nullptr;
            // A write for a group the engine no longer has is skipped; the pending flag is still
            // cleared.
            if (target == nullptr)
                continue;
            // The active word is not stored: any nonzero value activates the group and zero
            // deactivates it.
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
        // A stale mark for a group the engine lacks is cleared without an update.
        if (MGroup* target = engine.groupAt(static_cast<int>(g)))
            target->updateZones();
    }
    if (settingsChanged)
        engine.applySettings();
}

void EngineWriteQueue::writeFromAudio(int parameterIndex, std::uint32_t bits)
{
    // Indexes outside the parameter table are ignored.
    if (parameterIndex < 0 || parameterIndex >= static_cast<int>(audioTargets.size()))
        return;
    // The slot holds kAudioPending combined with the bits, and a later write replaces it before it
    // is taken. Because the flag is stored after the slot with release order, a reader that
    // acquires the flag also sees the slot.
    audioSlots[static_cast<std::size_t>(parameterIndex)].store(kAudioPending | bits, std::memory_order_release);
    audioWritten.store(true, std::memory_order_release);
}
