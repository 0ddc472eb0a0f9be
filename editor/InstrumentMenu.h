#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The instrument menu's folders: the instrument files grouped by the folder
// they lie in, folders in order of first appearance, files in list order.
struct InstrumentMenuFolder {
    juce::String folder;     // the full folder path as text
    juce::String title;      // its last component without the extension
    std::vector<int> files;  // indexes into the instrument file list
};

// Folders are split at the platform's separator and compared exactly.
std::vector<InstrumentMenuFolder> groupInstrumentsByFolder(const juce::StringArray& fullPaths,
                                                           juce::juce_wchar separator);
