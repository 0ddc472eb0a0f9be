#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kovwin::test {

// A menu as one line: "ID text" per item, "*" after a ticked one, "!" after
// a disabled one, a submenu as "title[...]"; entries separated by "; ".
inline juce::String menuText(const juce::PopupMenu& menu)
{
    juce::StringArray entries;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            entries.add(item.text + "[" + menuText(*item.subMenu) + "]");
        else
            entries.add(juce::String(item.itemID) + " " + item.text + (item.isTicked ? "*" : "")
                        + (item.isEnabled ? "" : "!"));
    }
    return entries.joinIntoString("; ");
}

} // namespace kovwin::test
