#include "plugin/CKov.h"

#include "plugin/InstrumentFolder.h"

#include <string>

namespace {

juce::String readHeaderText(MInstrument& engine, const juce::File& file, bool wantAuthor)
{
    std::string text;
    engine.readHeader(file.getFullPathName().toStdString(), text, wantAuthor);
    return juce::String::fromUTF8(text.c_str());
}

} // namespace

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
        // A file without an author is not an instrument of ours.
        const juce::String author = readHeaderText(engine, file, true);
        vendorName = author;
        if (author.isEmpty())
            continue;
        instrumentNames.set(file.getFullPathName(), readHeaderText(engine, file, false));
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
    const juce::String loaded = getLoadedInstrumentPath();
    for (int i = 0; i < instrumentFiles.size(); ++i)
        if (instrumentFiles.getReference(i).getFullPathName() == loaded)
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
