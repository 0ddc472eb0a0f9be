/*
 * Groups instrument paths by the folder part before their last separator, keeping folders in the
 * order first seen, and builds a popup menu from the groups. All paths in one folder give a flat
 * list; more folders give one submenu each, titled with the folder's last name without its
 * extension.
 */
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
        // A path with no separator counts as a folder of its own.
        const auto folder = cut < 0 ? path : path.substring(0, cut);
        auto found = std::find_if(folders.begin(), folders.end(),
                                  [&folder](const InstrumentMenuFolder& f) { return f.folder == folder; });
        if (found == folders.end()) {
            auto title = folder.substring(folder.lastIndexOfChar(separator) + 1);
            // Example: the folder "/lib/Piano.set" gives the title "Piano"; only the text from the
            // last dot on is cut.
            if (title.containsChar('.'))
                title = title.upToLastOccurrenceOf(".", false, false);
            folders.push_back({ folder, title, {} });
            found = std::prev(folders.end());
        }
        found->files.push_back(i);
    }
    return folders;
}

juce::PopupMenu buildInstrumentMenu(const juce::StringArray& fullPaths, const juce::StringArray& names,
                                    const juce::String& loadedPath, juce::juce_wchar separator)
{
    auto addItem = [&](juce::PopupMenu& menu, int index) {
        // Item IDs are the path index plus one, which keeps 0 free for a dismissed menu. The item
        // whose path equals loadedPath is ticked.
        menu.addItem(index + 1, names[index], true, fullPaths[index] == loadedPath);
    };
    const auto folders = groupInstrumentsByFolder(fullPaths, separator);
    juce::PopupMenu menu;
    if (folders.size() == 1) {
        for (int index : folders.front().files)
            addItem(menu, index);
        return menu;
    }
    for (const auto& folder : folders) {
        juce::PopupMenu sub;
        for (int index : folder.files)
            addItem(sub, index);
        menu.addSubMenu(folder.title, sub);
    }
    return menu;
}
