#include "engine/control/UserModel.h"

#include "engine/instrument/MInstrument.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// A model with groups always has a current group: the one it names when
// that exists, else the first. The panel shows it and the group menu and
// buttons step from it.
int settledCurrentGroup(int index, int groupCount)
{
    if (index >= 0 && index < groupCount)
        return index;
    return groupCount > 0 ? 0 : -1;
}

} // namespace

UserModel::UserModel()
    : settings(MInstrumentSettings::defaults())
{
}

UserModel::~UserModel() = default;

std::shared_ptr<const UserModel::Names> UserModel::namesOf(const MInstrument& engine)
{
    auto loaded = std::make_shared<Names>();
    loaded->instrument = engine.name();
    for (int i = 0; i < engine.groupCount(); ++i)
        loaded->groups.push_back(engine.groupAt(i)->name);
    return loaded;
}

std::unique_lock<platform::Mutex> UserModel::holdModel()
{
    std::unique_lock<platform::Mutex> hold(lock);
    writes.takeAudioWrites([this](control::Field field, int group, std::uint32_t bits) { applyWrite(field, group, bits); });
    return hold;
}

void UserModel::beginLoad()
{
    const auto hold = holdModel();
    writes.beginRecording();
}

bool UserModel::write(control::Field field, int group, std::uint32_t bits)
{
    const auto hold = holdModel();
    return applyWrite(field, group, bits);
}

bool UserModel::applyWrite(control::Field field, int group, std::uint32_t bits)
{
    if (field.scope == control::Scope::instrument) {
        control::setWord(settings, field.word, bits);
    } else {
        if (group < 0 || group >= static_cast<int>(groups.size()))
            return false;
        control::setWord(groups[static_cast<std::size_t>(group)], field.word, bits);
    }
    writes.put(field, group, bits);
    ++changes;
    return true;
}

bool UserModel::selectGroup(int index)
{
    const auto hold = holdModel();
    const int count = static_cast<int>(groups.size());
    if (index < 0 || index >= count)
        return false;
    for (auto& group : groups)
        group.active = 0;
    groups[static_cast<std::size_t>(index)].active = 1;
    currentGroup = index;
    writes.putSelectGroup(index, count);
    ++changes;
    return true;
}

bool UserModel::setGroupActive(int group, bool active)
{
    return write(control::groupInteger(offsetof(MGroupSettings, active)), group, control::bitsOf(active ? 1 : 0));
}

void UserModel::panic()
{
    const auto hold = holdModel();
    writes.putPanic();
}

void UserModel::setPitchBend(float position)
{
    const auto hold = holdModel();
    bend = position;
    writes.putPitchBend(position);
    ++changes;
}

bool UserModel::drainInto(MInstrument& engine)
{
    std::unique_lock<platform::Mutex> hold(lock, std::try_to_lock);
    if (!hold.owns_lock())
        return false;
    writes.takeAudioWrites([this](control::Field field, int group, std::uint32_t bits) { applyWrite(field, group, bits); });
    if (writes.hasWaiting())
        writes.applyTo(engine);
    return true;
}

std::uint64_t UserModel::restore(std::shared_ptr<const std::string> statePath, const MInstrumentSettings& stateSettings,
                                 const MGroupSettings* groupRecords, int recordCount, int stateCurrentGroup)
{
    const bool withGroups = groupRecords != nullptr && recordCount >= 0;
    for (;;) {
        int count = recordCount;
        if (!withGroups) {
            std::lock_guard<platform::Mutex> hold(lock);
            count = static_cast<int>(groups.size());
        }
        // Sized outside the lock; the replaced storage leaves after it.
        EngineWriteQueue::Storage fresh(count);
        std::vector<MGroupSettings> freshGroups(static_cast<std::size_t>(count));
        if (withGroups)
            std::copy(groupRecords, groupRecords + count, freshGroups.begin());
        {
            std::lock_guard<platform::Mutex> hold(lock);
            if (!withGroups) {
                if (static_cast<int>(groups.size()) != count)
                    continue; // a load changed the count meanwhile
                std::copy(groups.begin(), groups.end(), freshGroups.begin());
            }
            // Field writes made before the state are superseded by it, those
            // of the audio thread too.
            writes.dropFieldWrites();
            writes.adopt(fresh);
            std::swap(groups, freshGroups);
            settings = stateSettings;
            if (withGroups)
                currentGroup = settledCurrentGroup(stateCurrentGroup, count);
            std::swap(path, statePath);
            layPending = true;
            layGroups = withGroups;
            ++restores;
            return ++changes;
        }
    }
}

UserModel::Settled UserModel::settleAfterRebuild(MInstrument& engine, std::shared_ptr<const std::string> loadedPath,
                                                 std::shared_ptr<const Names> loadedNames, std::uint64_t* settledFrom)
{
    const int count = engine.groupCount();
    // Sized outside the lock, and freed after it, like the old storage.
    EngineWriteQueue::Storage fresh(count);
    std::vector<MGroupSettings> freshGroups(static_cast<std::size_t>(count));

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
            need = groups.size();
        }
        layRecords.reserve(need);
        const auto hold = holdModel();
        if (groups.size() > layRecords.capacity())
            continue;
        restoreMark = restores;
        if (layPending && path != nullptr && loadedPath != nullptr && *path == *loadedPath) {
            lay = true;
            layPending = false;
            laySettings = settings;
            layWithGroups = layGroups;
            layRecords.assign(groups.begin(), groups.end());
            layCurrent = currentGroup;
        }
        break;
    }
    if (lay)
        engine.restoreSavedState(laySettings, layWithGroups ? layRecords.data() : nullptr,
                                 static_cast<int>(layRecords.size()), layCurrent);
    // Processing is suspended: the audio thread holds no pointer into the
    // old flags.
    live.replace(engine);

    const auto hold = holdModel();
    if (restores != restoreMark)
        return Settled::waiting;
    // Writes made since the load was requested that the render gave the
    // instrument playing meanwhile: the new one takes them too, in order.
    writes.queueRecorded();
    writes.applyTo(engine);
    engine.selectGroup(settledCurrentGroup(engine.currentGroupIndex(), count));
    live.publish(engine);
    for (int g = 0; g < count; ++g)
        freshGroups[static_cast<std::size_t>(g)] = engine.groupAt(g)->settings;
    const bool same = std::memcmp(&settings, &engine.settings(), sizeof settings) == 0
        && currentGroup == engine.currentGroupIndex() && groups.size() == freshGroups.size()
        && (freshGroups.empty()
            || std::memcmp(groups.data(), freshGroups.data(), freshGroups.size() * sizeof(MGroupSettings)) == 0);
    settings = engine.settings();
    currentGroup = engine.currentGroupIndex();
    std::swap(groups, freshGroups);
    // Nothing waits after applyTo: the fresh storage takes nothing.
    writes.adopt(fresh);
    // The old path and names leave with the parameters, after the lock.
    std::swap(path, loadedPath);
    std::swap(names, loadedNames);
    if (settledFrom != nullptr)
        *settledFrom = changes;
    ++changes;
    return same ? Settled::unchanged : Settled::changed;
}

void UserModel::read(View& into)
{
    auto previousNames = std::move(into.names);
    auto previousPath = std::move(into.path);
    for (;;) {
        std::size_t need = 0;
        {
            const auto hold = holdModel();
            need = groups.size();
        }
        into.groups.reserve(need);
        const auto hold = holdModel();
        if (groups.size() > into.groups.capacity())
            continue;
        into.settings = settings;
        into.groups.assign(groups.begin(), groups.end());
        into.currentGroup = currentGroup;
        into.pitchBend = bend;
        into.names = names;
        into.path = path;
        into.version = changes;
        break;
    }
    live.copyInto(into.liveActive);
}

std::uint64_t UserModel::version()
{
    const auto hold = holdModel();
    return changes;
}
