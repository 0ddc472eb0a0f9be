#pragma once

#include "Vst3Module.h"

#include <juce_core/juce_core.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kovwin::host {

// A VST3 host written straight against the SDK's interfaces, so that a test
// chooses what it hears of the plug-in. Hosts differ there, and a project
// must come back right in each:
// - Listens::editsAndRestarts: processes with no output parameter changes
//   and keeps its own copy of the values, updated from performEdit, from
//   restartComponent(kParamValuesChanged) by reading getParamNormalized,
//   and by reading every value after a program change and at each save
//   (as Qtractor does); until it is told, it shows every value at 0 (as
//   Carla does);
// - Listens::outputChanges: hears only the output parameter changes of its
//   process calls (as Ardour does with its automation lanes).
// Both save their copy beside the plug-in's state and apply it again after
// restoring the state, as project files do.
//
// The test's thread is the host's UI thread; blocks run on an audio thread
// of the host's. A restart that arrives on another thread is remembered and
// handled at the next pump(), as a host hands it to its UI loop.
class RawVst3Host {
public:
    enum class Listens { editsAndRestarts, outputChanges };
    static constexpr int kBlockSize = 256;
    static constexpr double kSampleRate = 44100.0;

    struct Project {
        std::vector<char> state;
        std::vector<double> values;
    };

    RawVst3Host(const juce::File& module, Listens listens);
    ~RawVst3Host();
    RawVst3Host(const RawVst3Host&) = delete;
    RawVst3Host& operator=(const RawVst3Host&) = delete;

    // Whether the plug-in was created, connected and is processing.
    bool isRunning() const { return running; }

    int parameterCount() const { return static_cast<int>(ids.size()); }
    std::string titleOf(int index) const;
    // The host's copy, and what the plug-in's controller answers.
    std::vector<double> hostValues() const;
    std::vector<double> pluginValues() const;
    // The program parameter's index; -1 without one.
    int programIndex() const { return program; }
    // The program parameter's normalised value for program n.
    double programValue(int n) const;

    // The user picks program n in the host's own list: the host sets the
    // program parameter, in the controller and in the next block.
    void chooseProgram(int n);
    // The user moves parameter index in the host: controller and next block.
    void setParameter(int index, double value);
    Project save();
    void restore(const Project& project);

    // Runs this many blocks on the audio thread, then handles what arrived
    // for the UI thread.
    void runBlocks(int count);
    // Runs blocks until done() holds; false after timeoutMs.
    bool runUntil(const std::function<bool()>& done, int timeoutMs);
    // The peak of bus one while a note plays for a few blocks.
    float noteLevel(int note);
    // The instrument path at the head of the plug-in's saved state.
    std::string statePath();

    // What reached the host, and on which thread: calls of the component
    // handler made on the host's UI thread, and elsewhere.
    struct Heard {
        int editsOnUiThread = 0;
        int editsElsewhere = 0;
        int restartsOnUiThread = 0;
        int restartsElsewhere = 0;
        int outputChanges = 0;
    };
    Heard heard() const;

private:
    class Handler;
    class Changes;
    class Events;

    void pump();
    void readAllFromController();
    void processOneBlock(Changes* input, Events* events);
    std::vector<char> componentState();

    const Listens listens;
    Vst3Module module;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    std::unique_ptr<Handler> handler;
    // Shared by every host of the process (see processHostContext).
    Steinberg::FUnknown* const hostContext;
    bool running = false;
    const std::thread::id uiThread = std::this_thread::get_id();

    std::vector<Steinberg::Vst::ParamID> ids;
    std::vector<std::string> titles;
    int program = -1;
    int programSteps = 0;
    mutable std::mutex valuesMutex;
    std::vector<double> values;
    // Changes the host sends with its next block.
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> toSend;
    std::vector<std::vector<float>> outputs;
    float lastPeak = 0.0f;
    int outputChangeCount = 0;
};

} // namespace kovwin::host
