#pragma once

#include <juce_core/juce_core.h>

namespace kovwin {

// The folder searched for instruments when the user has chosen none: beside
// the module, named after it with ".instruments". A module inside a VST3
// bundle (<X>.vst3/Contents/<arch>-linux/<X>.so) stands for the bundle, so
// the folder sits beside the bundle. An empty or relative module path gives
// no folder.
juce::String defaultInstrumentFolder(const juce::String& modulePath);

// The folders of a search path, split as juce::FileSearchPath does (";"
// separates, double quotes group, tokens trimmed, empty ones dropped). Only
// absolute paths of existing folders other than the file-system root are
// kept, so that a scan never walks the whole file system.
juce::Array<juce::File> searchPathFolders(const juce::String& searchPath);

// Every "*.tak" file under the folders of the search path, sub-folders
// included; symbolic links are followed but never round a loop. A folder
// named twice contributes its files twice.
juce::Array<juce::File> findInstrumentFiles(const juce::String& searchPath);

// Program order: full paths in upper case under natural comparison, so that
// "b2" comes before "b10". Where the file system tells letter case apart,
// paths equal but for case are ordered by their exact text.
bool instrumentFileLess(const juce::File& a, const juce::File& b);
void sortInstrumentFiles(juce::Array<juce::File>& files);

// Path equality as the platform's file system sees it.
bool samePathName(const juce::String& a, const juce::String& b);

} // namespace kovwin
