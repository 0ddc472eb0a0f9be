#pragma once

#include "import/convert/ImportFile.h"
#include "plugin/Lifeline.h"
#include "platform/Thread.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

// One import of an SFZ file or SoundFont at a time, run on a thread of its
// own: never the message thread (the dialog and the panel stay live), never
// the audio thread, and never the loader's, so a long import holds up no
// instrument load. Its end reaches the owner on the message thread.
//
// Threads: start and source on the message thread; isRunning and progress
// on any thread but the audio thread (the editor polls them); stop, and the
// destructor, on the owner's thread at its teardown: the running import is
// abandoned through its options and joined, never killed, and its end,
// posted or not, never reaches the owner afterwards.
class InstrumentImport {
public:
    using Importer = std::function<kovwin::importer::ImportResult(const std::string& sourcePath,
                                                                  const kovwin::importer::ImportOptions& options)>;

    struct Outcome {
        juce::File source;
        bool succeeded = false;
        // One line, when the import failed.
        juce::String reason;
        // The written instrument files, in source order.
        juce::StringArray instruments;
    };
    using Finished = std::function<void(const Outcome& outcome)>;

    explicit InstrumentImport(Importer importer = kovwin::importer::importFile);
    ~InstrumentImport() { stop(); }
    InstrumentImport(const InstrumentImport&) = delete;
    InstrumentImport& operator=(const InstrumentImport&) = delete;

    // Message thread: imports source into a folder of its own under
    // outFolder, then runs finished with the outcome on the message thread.
    // False, and nothing started, while an import runs (until its finished
    // has run), once stopped, or when no thread can be made.
    bool start(const juce::File& source, const juce::File& outFolder, Finished finished);
    // From start until its finished has run.
    bool isRunning() const { return running.load(); }
    // The fraction done, 0 to 1; below 0 before the importer first tells.
    double progress() const { return fraction.load(); }
    // Message thread: the file being imported (the last one, when none runs).
    const juce::File& source() const;

    // The owner's teardown: abandons the running import and joins its thread.
    void stop();

    // Message thread, while no import runs: tests stand in for the importer.
    void replaceImporter(Importer standIn);

private:
    void run(const juce::File& source, const juce::File& outFolder, Finished finished);

    Importer importer;
    std::atomic<bool> running { false };
    std::atomic<bool> stopped { false };
    // The importer's abandon flag: raised by stop().
    std::atomic<bool> abandon { false };
    std::atomic<double> fraction { -1.0 };
    juce::File current;
    std::shared_ptr<kovwin::Lifeline<InstrumentImport>> lifeline;
    // Declared last: joined before anything its import touches goes.
    platform::Thread worker;
};
