#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

// The instrument menu: one item per file, its ID the file's index + 1, its
// text names[index], ticked when its path is loadedPath. Files of one folder
// form a flat menu; otherwise each folder is a submenu named by its title.
juce::PopupMenu buildInstrumentMenu(const juce::StringArray& fullPaths, const juce::StringArray& names,
                                    const juce::String& loadedPath, juce::juce_wchar separator);
