#pragma once

#include "import/model/ImportedInstrument.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Imports one SFZ file or SoundFont into KovWin instruments: reads it, fits
// each of its instruments to groups and zones, writes the samples that need
// writing once, and one instrument file per SFZ file or SoundFont preset,
// into a folder of its own. Nothing half-written is left: the folder is
// built under a temporary name and renamed into place at the end; a failed
// or abandoned import leaves the destination as it was.
//
// Any thread but the audio thread; it reads and writes files and allocates.
namespace kovwin::importer {

struct ImportOptions {
    // The folder that receives the source's own folder (named after the
    // source, without its extension).
    std::string outFolder;
    // SoundFont presets to import as (bank, program); empty: all of them.
    std::vector<std::pair<int, int>> presets;
    // Called now and then with the fraction done (0 .. 1), on the importing thread.
    std::function<void(double)> progress;
    // Raised by another thread to stop the import; it then fails and writes nothing.
    const std::atomic<bool>* abandon = nullptr;
};

struct ImportResult {
    bool ok = false;
    std::string reason;                 // one line, when !ok
    std::string folder;                 // the folder the instruments were written to
    std::vector<std::string> instruments; // the written instrument files, in source order
    std::uint64_t bytesWritten = 0;
    ImportReport report;
};

ImportResult importFile(const std::string& sourcePath, const ImportOptions& options);

} // namespace kovwin::importer
