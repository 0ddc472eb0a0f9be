#pragma once

#include "plugin/Lifeline.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// Finds the sample files an instrument names where they no longer are: a
// file of exactly that name under the sample's own folder, then under the
// remembered root folder (the user's home folder until one is chosen), then
// under a folder the user picks, which becomes the root. Linked folders are
// followed, each real folder entered once.
//
// Threads: the loader thread asks (answer, locate): the folder walks run
// there, so a large sample tree never freezes the host's window. Only the
// folder chooser runs on the message thread: the question is handed there
// (MessageThreadHandOff.h) and the asking thread waits for the answer. Asked on the
// message thread itself, only a chooser that answers at once is heard.
// Shutdown: the owner raises the abandon flag, which ends a walk within one
// folder entry and a wait within one poll and keeps a chooser that is still
// to be opened shut; the owner then joins the asking thread and destroys
// the locator, which cuts its lifeline, so a question still queued for the
// message thread does nothing.
class MissingSampleLocator {
public:
    // The settings key of the remembered root folder.
    static constexpr const char* kFolderKey = "missing folder";
    // The engine's answer buffer: at most this many bytes, the NUL included.
    static constexpr int kAnswerBytes = 512;

    // Asks the user for a folder, asynchronously, on the message thread, and
    // calls answer there with it (a default File for a cancel).
    using FolderChooser = std::function<void(const juce::String& title, const juce::File& start,
                                             std::function<void(const juce::File&)> answer)>;

    // Message thread: the user is about to be asked for a folder holding
    // fileName (whichever chooser asks).
    using AskingNotice = std::function<void(const juce::String& fileName)>;

    // settings (where the root is remembered) and abandon outlive the
    // locator. beforeAsking runs on the message thread before any chooser
    // is asked.
    MissingSampleLocator(juce::PropertiesFile& settings, const std::atomic<bool>& abandon,
                         AskingNotice beforeAsking);
    ~MissingSampleLocator();
    MissingSampleLocator(const MissingSampleLocator&) = delete;
    MissingSampleLocator& operator=(const MissingSampleLocator&) = delete;

    // Message thread (checked), while nothing asks. The default opens the
    // platform's directory chooser, and answers at once where there is no
    // display.
    void setFolderChooser(FolderChooser chooser);

    // Loader thread: the engine's question. replacementPath receives the
    // found path in UTF-8, or stays empty: nothing found, abandoned, or a
    // path that does not fit whole (a cut path would name another file).
    void answer(const std::string& missingPath, char replacementPath[kAnswerBytes]);
    // Loader thread (any thread but the message thread): the full path of
    // the missing sample's file under its own folder, the root or a folder
    // the user picks; empty when none.
    juce::String locate(const juce::String& missingPath);
    // Any thread but the message thread: the first file named exactly
    // fileName (no wildcards) under the folders of searchPath, sub-folders
    // included; empty when there is none or the search was abandoned.
    juce::String findFileInSearchPath(const juce::String& searchPath, const juce::String& fileName) const;

private:
    // The asking thread: the folder the user picks, or a default File.
    juce::File askForFolder(const juce::String& fileName, const juce::File& start);
    // Message thread (checked).
    void openPlatformChooser(const juce::String& title, const juce::File& start,
                             std::function<void(const juce::File&)> answer);

    juce::PropertiesFile& settings;
    const std::atomic<bool>& abandon;
    AskingNotice beforeAsking;
    // Message thread only.
    FolderChooser folderChooser;
    std::unique_ptr<juce::FileChooser> activeChooser;
    std::shared_ptr<kovwin::Lifeline<MissingSampleLocator>> lifeline;
};
