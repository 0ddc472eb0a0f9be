#include "plugin/CKov.h"

#include "plugin/MessageThreadRule.h"

#include <algorithm>

void CKov::scanInstrumentFolder(const juce::String& searchPath)
{
    kovwin::expectMessageThread("CKov::scanInstrumentFolder");
    scanFolder(searchPath, InstrumentLoader::Chooser::user);
}

// Publishes the library of the instruments under the search path, asks for
// the first one and remembers the path. Besides the message thread, the
// constructor scans, and JUCE 7 may construct the processor off the message
// thread (the VST3 wrapper on Linux, a host's loader thread).
void CKov::scanFolder(const juce::String& searchPath, InstrumentLoader::Chooser chooser)
{
    const auto scanned = publishScan(searchPath);
    if (scanned->isEmpty())
        return;

    loads.request(0, {}, chooser);
    // Always the built-in vendor's key: the constructor reads that one, so a
    // chosen folder survives a restart whoever wrote the last instrument.
    settings->setValue(kInstrumentFolderKey, searchPath);
    settings->saveIfNeeded();
}

std::shared_ptr<const InstrumentLibrary> CKov::publishScan(const juce::String& searchPath)
{
    auto scanned = InstrumentLibrary::scan(searchPath, library.get()->vendorName());
    library.publish(scanned);
    loads.libraryReplaced();
    return scanned;
}

// The program calls come on whatever thread the host makes them from (JUCE's
// VST3 controller sets the program from its program parameter): each takes
// the library once.
int CKov::getNumPrograms()
{
    return library.get()->size();
}

int CKov::getCurrentProgram()
{
    // While a load runs, the instrument it loads: a host reads the program
    // right after a restore or a program change, before the load can end.
    const juce::String shown = loads.isLoading() ? loads.requestedPath() : loads.loadedPath();
    return std::max(0, library.get()->indexOf(shown));
}

void CKov::setCurrentProgram(int index)
{
    if (index < 0 || index >= library.get()->size())
        return;
    loads.request(index, {}, InstrumentLoader::Chooser::host);
}

const juce::String CKov::getProgramName(int index)
{
    return library.get()->name(index);
}
