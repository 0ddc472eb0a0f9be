#pragma once

#include "CKovTestPeer.h"
#include "plugin/CKov.h"
#include "plugin/CKovEditorLink.h"
#include "tools/instrument-writer/InstrumentWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kovwin::test {

// HOME (and so the settings file) in a temporary folder for the test's life,
// with JUCE's message thread on the test's thread.
class PluginTest : public testing::Test {
protected:
    PluginTest();
    ~PluginTest() override;

    juce::File home() const { return homeFolder; }
    juce::File folder(const juce::String& relative) const;

    // A small playable instrument (one looped tone over the keyboard).
    // missingSample: its one zone names a WAV file that does not exist, so a
    // load asks for the sample on the message thread. groups: copies of the
    // one group (the first active).
    juce::File writeInstrument(const juce::String& relativePath, const juce::String& name,
                               const juce::String& author = "Author", bool missingSample = false,
                               int groups = 1) const;

    // The same instrument, with adjust(spec) run on its description before
    // it is written (a layout, a picture, a colour).
    juce::File writeInstrument(const juce::String& relativePath, const juce::String& name,
                               const std::function<void(kovwin::writer::InstrumentSpec&)>& adjust) const;

    // Stores the instrument folder as a previous session would have.
    void storeInstrumentFolder(const juce::String& searchPath) const;
    juce::String storedValue(const juce::String& key) const;

    // Delivers messages until the processor's load has ended.
    static bool waitForLoad(CKov& processor, int timeoutMs = 10000);

    // The wrapper's way of calling processBlock: under the callback lock,
    // silence while processing is suspended.
    static void processAsHost(CKov& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    // One short block as the host plays it: the engine takes the user's
    // changes made since the last one.
    static void renderBlock(CKov& processor);
    // A copy of the processor's user model.
    static UserModel::View modelOf(CKov& processor);

private:
    juce::File writeInstrumentFile(const juce::String& relativePath, const juce::String& name,
                                   const juce::String& author, bool missingSample, int groups,
                                   const std::function<void(kovwin::writer::InstrumentSpec&)>& adjust) const;

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File homeFolder;
    juce::String previousHome;
};

// A folder chooser that records what it is asked and answers at once with
// `answer` (a default File is a cancel), in place of the platform's dialog.
struct FakeFolderChooser {
    juce::File answer;
    juce::StringArray titles;
    std::vector<juce::File> starts;

    CKov::FolderChooser function()
    {
        return [this](const juce::String& title, const juce::File& start, std::function<void(const juce::File&)> reply) {
            titles.add(title);
            starts.push_back(start);
            reply(answer);
        };
    }
};

// Cancels every request: for tests whose loads ask for a missing sample.
inline CKov::FolderChooser cancellingFolderChooser()
{
    return [](const juce::String&, const juce::File&, std::function<void(const juce::File&)> reply) { reply({}); };
}

// A chooser that keeps a load waiting at its first missing sample until the
// test lets it go: then that request and every later one is cancelled. Its
// calls come on the message thread, which the test pumps.
class HeldFolderChooser {
public:
    CKov::FolderChooser chooser()
    {
        auto shared = state;
        return [shared](const juce::String&, const juce::File&, std::function<void(const juce::File&)> reply) {
            if (shared->released)
                reply({});
            else
                shared->pending = std::move(reply);
        };
    }
    bool isHoldingALoad() const { return static_cast<bool>(state->pending); }
    void release()
    {
        state->released = true;
        if (auto reply = std::move(state->pending)) {
            state->pending = nullptr;
            reply({});
        }
    }

private:
    struct State {
        bool released = false;
        std::function<void(const juce::File&)> pending;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

// An editor link that records the host notes the audio thread mirrors.
class SpyEditor : public CKovEditorLink {
public:
    bool isShowingHostNotes() const override { return showing; }
    void reflectHostMidi(const juce::MidiMessage& message) override;

    std::vector<juce::MidiMessage> reflectedMessages() const;

    bool showing = true;

private:
    mutable std::mutex reflectedMutex;
    std::vector<juce::MidiMessage> reflected;
};

// A load listener that records what the loader tells it; read on the
// message thread (the test's), except starts.
class LoadEventSpy : public LoadListener {
public:
    void loadRequested() override { ++requests; }
    void loadStarting(const juce::String&) override { ++starts; }
    void loadProgress(double fraction) override { progress.push_back(fraction); }
    void sampleMissing(const juce::String& fileName) override { missingSamples.add(fileName); }
    void loadFinished(const LoadOutcome&) override { ++finished; }
    void loadFailed(const LoadOutcome& outcome) override { failures.add(outcome.path); }

    int requests = 0;
    std::atomic<int> starts { 0 };
    std::vector<double> progress;
    int finished = 0;
    juce::StringArray failures;
    juce::StringArray missingSamples;
};

// Attaches a spy editor link and registers a load listener for the scope,
// as an editor does in its constructor and destructor.
class AttachedSpy {
public:
    explicit AttachedSpy(CKov& attached) : processor(attached)
    {
        processor.loadEvents().addListener(loads);
        processor.attachEditor(&spy);
    }
    ~AttachedSpy()
    {
        processor.loadEvents().removeListener(loads.get());
        processor.detachEditor(&spy);
    }
    SpyEditor spy;
    const std::shared_ptr<LoadEventSpy> loads = std::make_shared<LoadEventSpy>();

private:
    CKov& processor;
};

} // namespace kovwin::test
