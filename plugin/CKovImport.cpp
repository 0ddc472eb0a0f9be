// The import of other instrument formats into the library: where it writes,
// and what its end brings.
#include "plugin/CKov.h"

#include "plugin/InstrumentFolder.h"
#include "plugin/MessageThreadRule.h"

bool CKov::importInstruments(const juce::File& source, ImportFailureHandler showFailure)
{
    kovwin::expectMessageThread("CKov::importInstruments");
    if (imports.isRunning())
        return false;
    // Only existing folders count: a scan of the search path must find
    // what the import writes.
    const auto folders = kovwin::searchPathFolders(library.get()->searchPath());
    if (folders.isEmpty()) {
        showImportFailure(source, "there is no instrument folder to import into", showFailure);
        return false;
    }
    const bool started = imports.start(source, folders.getFirst().getChildFile(kImportedFolder),
                                       [this, showFailure](const InstrumentImport::Outcome& outcome) {
                                           importEnded(outcome, showFailure);
                                       });
    if (!started)
        showImportFailure(source, "the import could not be started", showFailure);
    return started;
}

// Message thread. The library is scanned again as a folder choice scans it,
// but the import's first instrument loads, not the library's first: loading
// that one as well would only hold the import's load up.
void CKov::importEnded(const InstrumentImport::Outcome& outcome, const ImportFailureHandler& showFailure)
{
    if (!outcome.succeeded) {
        showImportFailure(outcome.source, outcome.reason, showFailure);
        return;
    }
    publishScan(library.get()->searchPath());
    if (!outcome.instruments.isEmpty())
        loadInstrument(-1, outcome.instruments[0]);
}

// The importer's reason may name the source itself, as its command line
// shows it; the alert names it once.
void CKov::showImportFailure(const juce::File& source, const juce::String& reason,
                             const ImportFailureHandler& showFailure)
{
    const juce::String namedAgain = "cannot import " + source.getFileName() + ": ";
    const juce::String why = reason.startsWith(namedAgain) ? reason.substring(namedAgain.length()) : reason;
    if (showFailure)
        showFailure("Unable to import " + source.getFileName() + ": " + why);
}
