#pragma once

#include "editor/PlatformFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CKov;

// The editor's "Import SFZ or SoundFont…" command: its item in the
// instrument menu, the request for its file chooser, which remembers the
// folder last imported from, and a line at the foot of the editor that
// shows the import's progress while it runs. The import itself is the
// processor's (CKov::importInstruments).
//
// Message thread only.
class ImportCommand {
public:
    // Beyond every instrument's item ID (its list index + 1).
    static constexpr int kMenuItemId = 0x7fff0000;
    static constexpr const char* kSourceFolderKey = "import source";
    static constexpr int kProgressLineHeight = 20;

    // The progress line is a child of editor, deleted with its children.
    ImportCommand(CKov& owner, juce::Component& editor);

    static juce::String menuText();
    // Disabled while an import runs: one at a time.
    void addMenuItem(juce::PopupMenu& menu) const;
    FileChooserRequest chooserRequest() const;
    // The chooser's answer (a default File is a cancel): the folder is
    // remembered and the import starts.
    void sourceChosen(const juce::File& source);
    // Shows the import's progress, or hides the line when none runs.
    void showProgress();

    const juce::Label* progressLine() const { return line.getComponent(); }

private:
    CKov& owner;
    juce::Component& editor;
    juce::Component::SafePointer<juce::Label> line;
};
