/*
 * A minimal VST3 host built directly on the SDK interfaces, used by tests to see exactly what a
 * plug-in reports to its host. The constructor creates the module's first audio-effect class and
 * its controller, initialises both with one process-wide host context, connects them, records the
 * parameters a host would list, installs the component handler and starts processing. Parameter
 * moves are queued in toSend, and runBlocks delivers them as input changes with the next block.
 * processOneBlock runs each block on a new thread and folds any output parameter changes into the
 * host's copy of the values under valuesMutex. The handler counts edits and restarts by thread; a
 * restart that arrives off the UI thread waits for pump(). Other calls depend on the constructor
 * having got as far as isRunning reports.
 */
#include "RawVst3Host.h"

#include <juce_events/juce_events.h>

#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kovwin::host {

using namespace Steinberg;

namespace {

// The host owns these objects; the plug-in's references never free them.
#define KOVWIN_HOST_OWNED_FUNKNOWN(Interface)                                                                       \
    tresult PLUGIN_API queryInterface(const TUID queried, void** object) override                                       \
    {                                                                                                                 \
        if (FUnknownPrivate::iidEqual(queried, Interface::iid) || FUnknownPrivate::iidEqual(queried, FUnknown::iid)) {      \
            *object = this;                                                                                           \
            return kResultOk;                                                                                         \
        }                                                                                                             \
        *object = nullptr;                                                                                            \
        return kNoInterface;                                                                                          \
    }                                                                                                                 \
    uint32 PLUGIN_API addRef() override { return 1; }                                                                \
    uint32 PLUGIN_API release() override { return 1; }

// One parameter's points, kept in the order they were added. Points are never sorted or merged.
class Queue : public Vst::IParamValueQueue {
public:
    explicit Queue(Vst::ParamID parameter)
        : id(parameter)
    {
    }
    KOVWIN_HOST_OWNED_FUNKNOWN(Vst::IParamValueQueue)
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kInvalidArgument;
        offset = points[static_cast<std::size_t>(index)].first;
        value = points[static_cast<std::size_t>(index)].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32 offset, Vst::ParamValue value, int32& index) override
    {
        // The new point's index is the count before it is stored, so the first point gets index 0.
        index = getPointCount();
        points.emplace_back(offset, value);
        return kResultOk;
    }

private:
    Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

} // namespace

// Holds one queue per parameter id. Adding an id that is already present returns its existing
// queue, so several values for one parameter become several points in a single queue.
class RawVst3Host::Changes : public Vst::IParameterChanges {
public:
    KOVWIN_HOST_OWNED_FUNKNOWN(Vst::IParameterChanges)
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        // An index outside the list gives null rather than an error code.
        return index >= 0 && index < getParameterCount() ? queues[static_cast<std::size_t>(index)].get() : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override
    {
        for (std::size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->getParameterId() == id) {
                index = static_cast<int32>(i);
                return queues[i].get();
            }
        index = getParameterCount();
        queues.push_back(std::make_unique<Queue>(id));
        return queues.back().get();
    }

private:
    std::vector<std::unique_ptr<Queue>> queues;
};

// Stores copies of the events in the order given; nothing sorts them by sample offset.
class RawVst3Host::Events : public Vst::IEventList {
public:
    KOVWIN_HOST_OWNED_FUNKNOWN(Vst::IEventList)
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& event) override
    {
        if (index < 0 || index >= getEventCount())
            return kInvalidArgument;
        event = events[static_cast<std::size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Vst::Event& event) override
    {
        events.push_back(event);
        return kResultOk;
    }

private:
    std::vector<Vst::Event> events;
};

// What the host does with the plug-in's calls. A restart on a thread that is
// not the UI thread waits for the UI loop.
class RawVst3Host::Handler : public Vst::IComponentHandler {
public:
    explicit Handler(RawVst3Host& host)
        : owner(host)
    {
    }
    KOVWIN_HOST_OWNED_FUNKNOWN(Vst::IComponentHandler)
    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    // Counts each edit by the thread it arrives on. Only a host of the editsAndRestarts kind
    // copies the value, and only for an id in its list, so edits to unlisted parameters are
    // counted and then dropped. The lock is needed because edits can arrive from the audio thread
    // while the test reads hostValues.
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override
    {
        const bool onUi = std::this_thread::get_id() == owner.uiThread;
        // The conditional picks which atomic counter to increment, and the increment itself is
        // atomic.
        ++(onUi ? editsOnUi : editsElsewhere);
        if (owner.listens == Listens::editsAndRestarts) {
            const std::lock_guard<std::mutex> lock(owner.valuesMutex);
            const auto at = std::find(owner.ids.begin(), owner.ids.end(), id);
            if (at != owner.ids.end())
                owner.values[static_cast<std::size_t>(at - owner.ids.begin())] = value;
        }
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        const bool onUi = std::this_thread::get_id() == owner.uiThread;
        ++(onUi ? restartsOnUi : restartsElsewhere);
        // Only kParamValuesChanged leads to a re-read, and only for editsAndRestarts. Off the UI
        // thread the restart is just flagged, and pump() reads the values later.
        if ((flags & Vst::kParamValuesChanged) != 0 && owner.listens == Listens::editsAndRestarts) {
            if (onUi)
                owner.readAllFromController();
            else
                valuesRestartWaiting = true;
        }
        return kResultOk;
    }

    RawVst3Host& owner;
    std::atomic<int> editsOnUi { 0 }, editsElsewhere { 0 }, restartsOnUi { 0 }, restartsElsewhere { 0 };
    // Set from any thread and cleared by pump's exchange, so several restarts before one pump lead
    // to a single read.
    std::atomic<bool> valuesRestartWaiting { false };
};

// The host's context lives as long as the process, as a DAW's does: the
// plug-in may keep a reference to it past terminate(), so one released with
// each host would never be freed, and one deleted would dangle.
static FUnknown* processHostContext()
{
    // A function-local static is created once, even under concurrent calls, and is never deleted.
    static Vst::HostApplication* const context = new Vst::HostApplication();
    return context;
}

// Each early return below leaves running false, and any interface obtained so far is released by
// the destructor.
RawVst3Host::RawVst3Host(const juce::File& moduleFile, Listens kind)
    : listens(kind)
    , module(moduleFile)
    , handler(std::make_unique<Handler>(*this))
    , hostContext(processHostContext())
{
    if (module.factory == nullptr)
        return;
    PClassInfo info;
    // The loop stops as soon as an instance is created, so only the first audio-effect class that
    // instantiates is used.
    for (int32 i = 0; i < module.factory->countClasses() && component == nullptr; ++i)
        if (module.factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            module.factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
    if (component == nullptr || component->initialize(hostContext) != kResultOk)
        return;
    TUID controllerId;
    // The controller's class id comes from the component. The short-circuit stops at the first
    // failure, leaving controller null if its creation failed.
    if (component->getControllerClassId(controllerId) != kResultOk
        || module.factory->createInstance(controllerId, Vst::IEditController::iid, reinterpret_cast<void**>(&controller))
               != kResultOk
        || controller->initialize(hostContext) != kResultOk)
        return;
    component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    component->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
    controller->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint));
    if (processor == nullptr || componentPoint == nullptr || controllerPoint == nullptr)
        return;
    // The connection is made in both directions. The local references from queryInterface can then
    // be released, because the same objects stay held through component and controller.
    componentPoint->connect(controllerPoint);
    controllerPoint->connect(componentPoint);
    componentPoint->release();
    controllerPoint->release();

    // The parameters a host lists, saves and automates; not the stand-ins
    // for MIDI controllers, which a host applying them all at once would
    // turn into controller messages.
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        // Zero-initialised, so a failed getParameterInfo leaves the flags at 0 and the next check
        // skips the entry.
        Vst::ParameterInfo parameter {};
        controller->getParameterInfo(i, parameter);
        if ((parameter.flags & (Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsProgramChange)) == 0)
            continue;
        if ((parameter.flags & Vst::ParameterInfo::kIsProgramChange) != 0) {
            // program is the index within ids, not the controller's own index. stepCount gives the
            // number of steps, for example 1 for two programs.
            program = static_cast<int>(ids.size());
            programSteps = parameter.stepCount;
        }
        ids.push_back(parameter.id);
        // The title is UTF-16 in the SDK and is converted to UTF-8 for titleOf.
        titles.push_back(juce::String(juce::CharPointer_UTF16(
                                          reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(parameter.title)))
                             .toStdString());
    }
    // A host that reads the values only when told shows 0 until then (as
    // Carla does); one that reads output changes starts from the controller.
    values.assign(ids.size(), 0.0);
    // Runs before the handler is installed, so no call from the controller can reach the handler
    // during this first read.
    if (listens == Listens::outputChanges)
        readAllFromController();
    // With its list built, the host takes the plug-in's calls.
    controller->setComponentHandler(handler.get());

    // The block size and sample rate are the class constants, so every later ProcessData uses
    // kBlockSize samples.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, kBlockSize, kSampleRate };
    processor->setupProcessing(setup);
    for (int32 bus = 0; bus < component->getBusCount(Vst::kAudio, Vst::kOutput); ++bus)
        component->activateBus(Vst::kAudio, Vst::kOutput, bus, true);
    component->activateBus(Vst::kEvent, Vst::kInput, 0, true);
    // Every output bus gets two channels whatever its arrangement. For example, 16 buses give 32
    // vectors of 256 zeroed floats.
    outputs.assign(static_cast<std::size_t>(component->getBusCount(Vst::kAudio, Vst::kOutput)) * 2,
                   std::vector<float>(kBlockSize, 0.0f));
    // The component is activated before processing starts, and running becomes true only after
    // both calls.
    component->setActive(true);
    processor->setProcessing(true);
    running = true;
}

// Teardown runs in reverse order. The handler is removed before terminate, so the controller's
// last calls cannot reach the Handler that unique_ptr is about to free.
RawVst3Host::~RawVst3Host()
{
    if (running) {
        processor->setProcessing(false);
        component->setActive(false);
    }
    if (controller != nullptr) {
        controller->setComponentHandler(nullptr);
        controller->terminate();
        controller->release();
    }
    // processor is a separate reference obtained through queryInterface, so it is released on its
    // own.
    if (processor != nullptr)
        processor->release();
    if (component != nullptr) {
        component->terminate();
        component->release();
    }
}

std::string RawVst3Host::titleOf(int index) const
{
    // An index out of range gives an empty string.
    return index >= 0 && index < parameterCount() ? titles[static_cast<std::size_t>(index)] : std::string();
}

std::vector<double> RawVst3Host::hostValues() const
{
    const std::lock_guard<std::mutex> lock(valuesMutex);
    // Returns a copy taken under the lock, so a caller never reads while an edit or a block is
    // writing.
    return values;
}

// Asks the controller on the calling thread, without the host's lock.
std::vector<double> RawVst3Host::pluginValues() const
{
    std::vector<double> answered;
    for (const auto id : ids)
        answered.push_back(controller->getParamNormalized(id));
    return answered;
}

double RawVst3Host::programValue(int n) const
{
    // Program n maps to n over stepCount. With 3 steps, program 2 gives 0.667; with no steps,
    // every program gives 0.
    return programSteps > 0 ? static_cast<double>(n) / programSteps : 0.0;
}

void RawVst3Host::readAllFromController()
{
    // The controller is queried before the lock is taken, so the lock is held only for the
    // assignment.
    const auto answered = pluginValues();
    const std::lock_guard<std::mutex> lock(valuesMutex);
    values = answered;
}

void RawVst3Host::setParameter(int index, double value)
{
    // There is no range check: index must lie within parameterCount.
    const auto id = ids[static_cast<std::size_t>(index)];
    controller->setParamNormalized(id, value);
    // toSend is touched only by setParameter and runBlocks, both on the calling thread, so it
    // needs no lock.
    toSend.emplace_back(id, value);
    const std::lock_guard<std::mutex> lock(valuesMutex);
    values[static_cast<std::size_t>(index)] = value;
}

void RawVst3Host::chooseProgram(int n)
{
    // This requires a program parameter, because program is -1 without one.
    setParameter(program, programValue(n));
    if (listens == Listens::editsAndRestarts)
        readAllFromController();
}

std::vector<char> RawVst3Host::componentState()
{
    MemoryStream stream;
    component->getState(&stream);
    // Copies the stream's bytes, so the result outlives the stream.
    return std::vector<char>(stream.getData(), stream.getData() + stream.getSize());
}

RawVst3Host::Project RawVst3Host::save()
{
    // A host of the editsAndRestarts kind refreshes its copy first, so the saved values match the
    // controller at this moment.
    if (listens == Listens::editsAndRestarts)
        readAllFromController();
    return { componentState(), hostValues() };
}

void RawVst3Host::restore(const Project& project)
{
    // The bytes are copied because MemoryStream takes a non-const pointer. Each stream is built
    // separately, so both component and controller read from the start.
    std::vector<char> bytes = project.state;
    MemoryStream forComponent(bytes.data(), static_cast<TSize>(bytes.size()));
    component->setState(&forComponent);
    MemoryStream forController(bytes.data(), static_cast<TSize>(bytes.size()));
    controller->setComponentState(&forController);
    // Every saved value is reapplied, set in the controller and queued for the next block.
    // project.values needs at least parameterCount entries.
    for (int i = 0; i < parameterCount(); ++i)
        setParameter(i, project.values[static_cast<std::size_t>(i)]);
}

std::string RawVst3Host::statePath()
{
    const auto bytes = componentState();
    const auto nul = std::find(bytes.begin(), bytes.end(), '\0');
    // Returns the bytes before the first NUL, or an empty string if the state has none.
    return nul == bytes.end() ? std::string() : std::string(bytes.begin(), nul);
}

void RawVst3Host::processOneBlock(Changes* input, Events* events)
{
    std::vector<float*> channels;
    for (auto& channel : outputs) {
        std::fill(channel.begin(), channel.end(), 0.0f);
        channels.push_back(channel.data());
    }
    // Each bus points at its own pair of channel buffers, for example bus 3 at channels 6 and 7.
    std::vector<Vst::AudioBusBuffers> buses(outputs.size() / 2);
    for (std::size_t bus = 0; bus < buses.size(); ++bus) {
        buses[bus].numChannels = 2;
        buses[bus].silenceFlags = 0;
        buses[bus].channelBuffers32 = channels.data() + 2 * bus;
    }
    Changes output;
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = kBlockSize;
    data.numOutputs = static_cast<int32>(buses.size());
    data.outputs = buses.data();
    data.inputParameterChanges = input;
    // Output changes are collected only for outputChanges. For the other host kind the plug-in
    // receives null and reports nothing.
    data.outputParameterChanges = listens == Listens::outputChanges ? &output : nullptr;
    data.inputEvents = events;
    // The block runs on a new thread that is joined at once, so anything the plug-in calls during
    // process arrives off the UI thread.
    std::thread audio([&] { processor->process(data); });
    audio.join();
    lastPeak = 0.0f;
    // The peak covers only bus one's two channels, and the guard covers a plug-in with no output
    // buses.
    for (int side = 0; side < 2 && side < static_cast<int>(outputs.size()); ++side)
        for (const float sample : outputs[static_cast<std::size_t>(side)])
            lastPeak = std::max(lastPeak, std::abs(sample));

    const std::lock_guard<std::mutex> lock(valuesMutex);
    for (int32 q = 0; q < output.getParameterCount(); ++q) {
        auto* queue = output.getParameterData(q);
        int32 offset = 0;
        Vst::ParamValue value = 0.0;
        const auto at = std::find(ids.begin(), ids.end(), queue->getParameterId());
        // On an empty queue the last index is -1, which getPoint rejects. Otherwise the last point
        // wins and is counted once per queue.
        if (at != ids.end() && queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk) {
            values[static_cast<std::size_t>(at - ids.begin())] = value;
            ++outputChangeCount;
        }
    }
}

void RawVst3Host::runBlocks(int count)
{
    for (int i = 0; i < count; ++i) {
        Changes input;
        // Everything queued goes with the first block at sample offset 0. Later blocks in the same
        // call carry an empty change list.
        for (const auto& [id, value] : toSend) {
            int32 index = 0;
            int32 point = 0;
            input.addParameterData(id, index)->addPoint(0, value, point);
        }
        toSend.clear();
        processOneBlock(&input, nullptr);
    }
    // Pumping happens once, after all the blocks have run.
    pump();
}

void RawVst3Host::pump()
{
    // Where the plug-in's messages run on this thread (Windows), they run
    // only while the host dispatches them.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    // The deferred restart is handled only after the message loop has run, so any restart raised
    // while dispatching is read in this same pump.
    if (handler->valuesRestartWaiting.exchange(false))
        readAllFromController();
}

bool RawVst3Host::runUntil(const std::function<bool()>& done, int timeoutMs)
{
    // done() is checked before each pair of blocks. Once the counter passes the deadline the call
    // returns false, even if blocks are still pending.
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        runBlocks(2);
    }
    return true;
}

float RawVst3Host::noteLevel(int note)
{
    const auto send = [&](bool on) {
        Events events;
        Vst::Event event {};
        event.type = on ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent;
        if (on) {
            event.noteOn.pitch = static_cast<int16>(note);
            // Velocity is normalised to 0 to 1; a noteId of -1 means the note is matched by pitch.
            event.noteOn.velocity = 0.8f;
            event.noteOn.noteId = -1;
        } else {
            event.noteOff.pitch = static_cast<int16>(note);
            event.noteOff.noteId = -1;
        }
        events.addEvent(event);
        processOneBlock(nullptr, &events);
        return lastPeak;
    };
    // The peak covers the note-on block and the 16 blocks after it: 17 blocks of 256 samples, or
    // 4352 samples.
    float peak = send(true);
    for (int i = 0; i < 16; ++i) {
        processOneBlock(nullptr, nullptr);
        peak = std::max(peak, lastPeak);
    }
    send(false);
    // These 64 blocks after the note off are run but their level is not counted.
    for (int i = 0; i < 64; ++i)
        processOneBlock(nullptr, nullptr);
    return peak;
}

RawVst3Host::Heard RawVst3Host::heard() const
{
    Heard seen;
    seen.editsOnUiThread = handler->editsOnUi;
    seen.editsElsewhere = handler->editsElsewhere;
    seen.restartsOnUiThread = handler->restartsOnUi;
    seen.restartsElsewhere = handler->restartsElsewhere;
    // outputChangeCount counts only queues whose id is listed and whose last point could be read.
    seen.outputChanges = outputChangeCount;
    return seen;
}

} // namespace kovwin::host
