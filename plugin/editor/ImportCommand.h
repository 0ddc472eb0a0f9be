#pragma once

#include "editor/PlatformFileChooser.h"
#include "plugin/editor/EditorParts.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's "Import SFZ or SoundFont…" command: its item in the
// instrument menu, the request for its file chooser, which remembers the
// folder last imported from, and a line at the foot of the editor that
// shows the import's progress while it runs. The import itself is the
// processor's (InstrumentImports); a failure reaches showFailure only while
// the editor lives.
//
// Message thread only.
class ImportCommand {
public:
    // Beyond every instrument's item ID (its list index + 1).
    static constexpr int kMenuItemId = 0x7fff0000;
    static constexpr const char* kSourceFolderKey = "import source";
    static constexpr int kProgressLineHeight = 20;

    // The progress line is a child of editor, deleted with its children.
    ImportCommand(InstrumentImports& imports, juce::PropertiesFile& settings, juce::Component& editor,
                  std::function<void(const juce::String& message)> showFailure);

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
    InstrumentImports& imports;
    juce::PropertiesFile& settings;
    juce::Component& editor;
    const std::function<void(const juce::String& message)> showFailure;
    juce::Component::SafePointer<juce::Label> line;
};
