#include "plugin/CKov.h"

#include "plugin/InstrumentFolder.h"

#include <string>

// Message thread. Replaces the library with the instruments under the search
// path, asks for the first one and remembers the path.
void CKov::scanInstrumentFolder(const juce::String& searchPath)
{
    instrumentFiles.clear();
    instrumentNames.clear();
    currentProgramIndex = -1;
    instrumentFolder = searchPath;

    juce::Array<juce::File> found = kovwin::findInstrumentFiles(searchPath);
    kovwin::sortInstrumentFiles(found);

    for (const auto& file : found) {
        // One read per file: on a slow disk this runs while the host waits.
        std::string name, author;
        MInstrument::readHeader(file.getFullPathName().toStdString(), name, author);
        vendorName = juce::String::fromUTF8(author.c_str());
        // A file without an author is not an instrument of ours.
        if (author.empty())
            continue;
        instrumentNames.set(file.getFullPathName(), juce::String::fromUTF8(name.c_str()));
        instrumentFiles.add(file);
    }
    if (instrumentFiles.isEmpty())
        return;

    loadInstrument(0, {}, {}, false);
    // Always the built-in vendor's key: the constructor reads that one, so a
    // chosen folder survives a restart whoever wrote the last instrument.
    settings->setValue(kInstrumentFolderKey, searchPath);
    settings->saveIfNeeded();
}

int CKov::getNumPrograms()
{
    return instrumentFiles.size();
}

int CKov::getCurrentProgram()
{
    // While a load runs, the instrument it loads: a host reads the program
    // right after a restore or a program change, before the load can end.
    const juce::String shown = isLoading ? getRequestedInstrumentPath() : getLoadedInstrumentPath();
    for (int i = 0; i < instrumentFiles.size(); ++i)
        if (instrumentFiles.getReference(i).getFullPathName() == shown)
            return i;
    return 0;
}

void CKov::setCurrentProgram(int index)
{
    if (index < 0 || index >= instrumentFiles.size())
        return;
    loadInstrument(index, {}, {}, false);
}

const juce::String CKov::getProgramName(int index)
{
    if (index < 0 || index >= instrumentFiles.size())
        return {};
    return instrumentNames[instrumentFiles.getReference(index).getFullPathName()];
}
