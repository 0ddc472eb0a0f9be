/*
 * Opens the platform's file or folder dialog asynchronously and keeps it alive in the caller's
 * holder. The answer callback later gets the chosen File, or a default File on cancel.
 */
#include "editor/PlatformFileChooser.h"

void launchPlatformChooser(std::unique_ptr<juce::FileChooser>& holder, const FileChooserRequest& request,
                           FileChooserAnswer answer)
{
    // With no primary display no dialog can be shown, so the answer is given with a default File
    // before this function returns.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr) {
        answer({});
        return;
    }
    holder = std::make_unique<juce::FileChooser>(request.title, request.start, request.patterns, true);
    const int flags = juce::FileBrowserComponent::openMode
                      | (request.directories ? juce::FileBrowserComponent::canSelectDirectories
                                             : juce::FileBrowserComponent::canSelectFiles);
    // The answer is moved into the dialog's callback, so it lives exactly as long as the dialog
    // held in holder.
    holder->launchAsync(flags, [answer = std::move(answer)](const juce::FileChooser& chooser) {
        answer(chooser.getResult());
    });
}
