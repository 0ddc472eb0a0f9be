/*
 * Runs one instrument import at a time on a worker thread that the message thread starts. start
 * marks the import as running and passes the source, the output folder and the callback to run.
 * run calls the importer, turns its result or exception into an Outcome, and posts the callback
 * through the lifeline. The worker writes progress into fraction, and abandon asks the importer to
 * give up. stop severs the lifeline and joins the worker.
 */
#include "plugin/InstrumentImport.h"

#include "plugin/MessageThreadRule.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <exception>
#include <system_error>

InstrumentImport::InstrumentImport(Importer importFunction)
    : importer(std::move(importFunction))
    , lifeline(kovwin::Lifeline<InstrumentImport>::create(*this))
{
}

bool InstrumentImport::start(const juce::File& source, const juce::File& outFolder, Finished finished)
{
    kovwin::expectMessageThread("InstrumentImport::start");
    // After stop, every start is refused, and so is a second start while an import is running.
    if (stopped.load() || running.load())
        return false;
    // running is set before the thread starts, so a second start is refused even before run
    // begins.
    running = true;
    // fraction starts at -1, which is below the 0 to 1 range that progress stores.
    fraction = -1.0;
    current = source;
    try {
        // Joins the previous import's thread first, which has already posted
        // its end and only returns.
        worker.start([this, source, outFolder, done = std::move(finished)] { run(source, outFolder, done); });
    } catch (const std::system_error&) {
        // The thread could not be created, so running is cleared and a later start can still run.
        running = false;
        return false;
    }
    return true;
}

const juce::File& InstrumentImport::source() const
{
    kovwin::expectMessageThread("InstrumentImport::source");
    return current;
}

void InstrumentImport::replaceImporter(Importer standIn)
{
    kovwin::expectMessageThread("InstrumentImport::replaceImporter");
    // The importer is not swapped while a running import may be using it.
    if (!running.load())
        importer = std::move(standIn);
}

void InstrumentImport::stop()
{
    // stopped is set first, so no new start gets in between these steps. abandon then asks the
    // running importer to give up, and the lifeline is severed before the join waits for the
    // worker.
    stopped = true;
    abandon = true;
    lifeline->sever();
    worker.join();
}

// The import's own thread. An importer that throws (memory running out on a
// forged file) fails like one that says no.
void InstrumentImport::run(const juce::File& source, const juce::File& outFolder, Finished finished)
{
    kovwin::importer::ImportOptions options;
    options.outFolder = outFolder.getFullPathName().toStdString();
    options.abandon = &abandon;
    options.progress = [this](double done) {
        // Non-finite values are ignored, and the rest are clamped to 0 to 1, so 1.3 becomes 1.0.
        if (std::isfinite(done))
            fraction = juce::jlimit(0.0, 1.0, done);
    };

    Outcome outcome;
    outcome.source = source;
    try {
        const auto result = importer(source.getFullPathName().toStdString(), options);
        outcome.succeeded = result.ok;
        outcome.reason = juce::String::fromUTF8(result.reason.c_str());
        for (const auto& path : result.instruments)
            outcome.instruments.add(juce::String::fromUTF8(path.c_str()));
    } catch (const std::exception& error) {
        outcome.succeeded = false;
        outcome.reason = juce::String::fromUTF8(error.what());
    }

    const bool posted = juce::MessageManager::callAsync([line = lifeline, outcome, done = std::move(finished)] {
        line->run([&](InstrumentImport& self) {
            // running is cleared before the callback runs, so the callback may start the next
            // import.
            self.running = false;
            if (done)
                done(outcome);
        });
    });
    // If nothing was posted, running is cleared here, so that start is not refused from then on.
    if (!posted)
        running = false;
}
