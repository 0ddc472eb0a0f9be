#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// What the editor and the processor ask of a file chooser: one existing file
// or folder, answered later on the message thread with the choice, or with
// a default File for a cancel.
struct FileChooserRequest {
    juce::String title;
    juce::File start;
    juce::String patterns;    // "*.tak"; empty for every file
    bool directories = false; // a folder instead of a file
};

using FileChooserAnswer = std::function<void(const juce::File& chosen)>;

// Message thread. Opens the platform's dialog asynchronously (JUCE's modal
// loops are compiled out) and returns at once. holder keeps the dialog alive
// until it answers; resetting holder closes it unanswered. Where there is no
// display it answers at once with nothing.
void launchPlatformChooser(std::unique_ptr<juce::FileChooser>& holder, const FileChooserRequest& request,
                           FileChooserAnswer answer);
