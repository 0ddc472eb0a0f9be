#pragma once

#include "plugin/CKov.h"

// Tests look at a processor's engine through this peer, and only while no
// load runs and no block renders (what a load or the render changes may be
// read half-way otherwise). Nothing outside the tests reads the engine: the
// editor works from the panel description and the user model. It also
// reaches what only tests ask of the processor and its library.
class CKovTestPeer {
public:
    static const MInstrument& engine(const CKov& processor) { return processor.engine; }
    // For the test peer of the engine, which takes what the editor queued
    // as a render would.
    static MInstrument& mutableEngine(CKov& processor) { return processor.engine; }
    // [any] but the audio thread: the instrument last asked for.
    static juce::String requestedInstrumentPath(const CKov& processor) { return processor.loads.requestedPath(); }
    static HostParameterSync& hostParameters(CKov& processor) { return processor.hostParameters; }
    // Message thread, while no import runs: a stand-in for the importer.
    static void replaceImporter(CKov& processor, InstrumentImport::Importer importer)
    {
        processor.imports.replaceImporter(std::move(importer));
    }
    // The request an open editor takes at its timer tick.
    static EditorRefreshRequest& editorRefresh(CKov& processor) { return processor.editorRefresh; }
    // [any] Loads or state jobs queued or running.
    static bool hasLoaderJobs(const CKov& processor) { return processor.loads.hasJobs(); }
    // The search path the library was scanned from.
    static const juce::String& searchPath(const InstrumentLibrary& library) { return library.folder; }
};
