#include "editor/InstrumentMenu.h"

#include <algorithm>
#include <iterator>

std::vector<InstrumentMenuFolder> groupInstrumentsByFolder(const juce::StringArray& fullPaths,
                                                           juce::juce_wchar separator)
{
    std::vector<InstrumentMenuFolder> folders;
    for (int i = 0; i < fullPaths.size(); ++i) {
        const auto& path = fullPaths[i];
        const int cut = path.lastIndexOfChar(separator);
        const auto folder = cut < 0 ? path : path.substring(0, cut);
        auto found = std::find_if(folders.begin(), folders.end(),
                                  [&folder](const InstrumentMenuFolder& f) { return f.folder == folder; });
        if (found == folders.end()) {
            auto title = folder.substring(folder.lastIndexOfChar(separator) + 1);
            if (title.containsChar('.'))
                title = title.upToLastOccurrenceOf(".", false, false);
            folders.push_back({ folder, title, {} });
            found = std::prev(folders.end());
        }
        found->files.push_back(i);
    }
    return folders;
}
