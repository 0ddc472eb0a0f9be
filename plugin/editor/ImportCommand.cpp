/*
 * Carries out the import command for the editor. addMenuItem and chooserRequest prepare the menu
 * and the file chooser. sourceChosen stores the chosen folder and hands the file to
 * InstrumentImports. showProgress mirrors the running import on a label that the constructor adds
 * as the editor's child.
 */
#include "plugin/editor/ImportCommand.h"

#include "plugin/MessageThreadRule.h"

#include <cmath>

ImportCommand::ImportCommand(InstrumentImports& importer, juce::PropertiesFile& settingsFile,
                             juce::Component& parent, std::function<void(const juce::String& message)> failure)
    : imports(importer)
    , settings(settingsFile)
    , editor(parent)
    , showFailure(std::move(failure))
{
    // Added hidden by addChildComponent, and owned by the editor. line is a SafePointer, so it
    // turns null if the label is deleted, which showProgress checks.
    auto* label = new juce::Label({}, {});
    label->setJustificationType(juce::Justification::centredLeft);
    label->setColour(juce::Label::backgroundColourId, juce::Colours::black.withAlpha(0.6f));
    label->setColour(juce::Label::textColourId, juce::Colours::white);
    label->setInterceptsMouseClicks(false, false);
    editor.addChildComponent(label);
    line = label;
}

juce::String ImportCommand::menuText()
{
    // Built from UTF-8 bytes, so the non-ASCII character reads the same whatever the source file's
    // encoding.
    return juce::String(juce::CharPointer_UTF8("Import SFZ or SoundFont\xe2\x80\xa6"));
}

void ImportCommand::addMenuItem(juce::PopupMenu& menu) const
{
    kovwin::expectMessageThread("ImportCommand::addMenuItem");
    // An empty menu gets no separator before its first item.
    if (menu.getNumItems() > 0)
        menu.addSeparator();
    menu.addItem(kMenuItemId, menuText(), !imports.instrumentImport().isRunning());
}

FileChooserRequest ImportCommand::chooserRequest() const
{
    kovwin::expectMessageThread("ImportCommand::chooserRequest");
    // The settings file is outside input too: only an existing absolute folder.
    const juce::String stored = settings.getValue(kSourceFolderKey);
    const bool useStored = juce::File::isAbsolutePath(stored) && juce::File(stored).isDirectory();
    return { "Import SFZ or SoundFont",
             useStored ? juce::File(stored) : juce::File::getSpecialLocation(juce::File::userHomeDirectory),
             "*.sfz;*.sf2", false };
}

void ImportCommand::sourceChosen(const juce::File& source)
{
    kovwin::expectMessageThread("ImportCommand::sourceChosen");
    if (source == juce::File())
        return;
    // Stored before the import starts, so the next chooser opens in this folder even if the import
    // fails.
    settings.setValue(kSourceFolderKey, source.getParentDirectory().getFullPathName());
    // The import may end after this editor closed: then nobody is told.
    juce::Component::SafePointer<juce::Component> alive(&editor);
    // The callback keeps its own copy of showFailure and checks the editor's SafePointer, which
    // JUCE nulls when that component is deleted.
    imports.importInstruments(source, [alive, report = showFailure](const juce::String& message) {
        if (alive != nullptr && report)
            report(message);
    });
    showProgress();
}

void ImportCommand::showProgress()
{
    kovwin::expectMessageThread("ImportCommand::showProgress");
    if (line == nullptr)
        return;
    const auto& running = imports.instrumentImport();
    if (!running.isRunning()) {
        line->setVisible(false);
        return;
    }
    juce::String text = "Importing " + running.source().getFileName() + juce::String(juce::CharPointer_UTF8("\xe2\x80\xa6"));
    const double done = running.progress();
    // A negative progress shows no percentage. A progress of 0.456 gives lround(45.6) = 46, so the
    // text ends in " 46%".
    if (done >= 0.0)
        text << " " << static_cast<int>(std::lround(done * 100.0)) << "%";
    line->setText(text, juce::dontSendNotification);
    // Laid out on every call, so it follows the editor's current size. toFront runs only when the
    // line first appears, raising it above the panel.
    line->setBounds(0, editor.getHeight() - kProgressLineHeight, editor.getWidth(), kProgressLineHeight);
    if (!line->isVisible()) {
        line->setVisible(true);
        line->toFront(false);
    }
}
