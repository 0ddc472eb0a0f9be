#include "plugin/MissingSampleLocator.h"

#include "editor/PlatformFileChooser.h"
#include "engine/files/SamplePath.h"
#include "platform/FolderIdentity.h"
#include "plugin/InstrumentFolder.h"
#include "plugin/MessageThreadHandOff.h"
#include "plugin/MessageThreadRule.h"

#include <set>

namespace {

// How many folders below a search root the search goes.
constexpr int kMaxFolderDepth = 64;
constexpr const char* kChooserTitle = "Locate Sample Folder for ";

// The real folders one search has entered, whichever path or link led there.
using VisitedFolders = std::set<platform::FolderIdentity>;

// True the first time a search reaches this real folder; a folder whose
// identity cannot be read is never entered, so that no loop can hide in it.
bool firstVisit(const juce::File& folder, VisitedFolders& visited)
{
    platform::FolderIdentity identity;
    return platform::folderIdentity(folder.getFullPathName().toStdString(), identity)
           && visited.insert(identity).second;
}

// Depth first, in directory order, a folder's entries before the next
// sibling: the first match is the one a full collection would list first.
// Linked folders are followed (a sample library often lives on another disk
// and is linked in), each real folder once, so that links leading back to
// an ancestor or to each other end the walk instead of repeating it.
juce::File findUnder(const juce::File& folder, const juce::String& fileName, int depth, VisitedFolders& visited,
                     const std::atomic<bool>& abandon)
{
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories)) {
        if (abandon.load())
            return {};
        const juce::File child = entry.getFile();
        if (entry.isDirectory()) {
            // Deeper folder trees are not walked further (and cannot exhaust the stack).
            if (depth >= kMaxFolderDepth || !firstVisit(child, visited))
                continue;
            const juce::File found = findUnder(child, fileName, depth + 1, visited, abandon);
            if (found != juce::File())
                return found;
        } else if (kovwin::samePathName(child.getFileName(), fileName)) {
            return child;
        }
    }
    return {};
}

// The sample's folder and file name from the path the engine asks for.
// Instrument files written on Windows use either separator; a drive path
// names no folder here, so only its file name is searched for.
struct SampleLocation {
    juce::String folder;
    juce::String fileName;
};

SampleLocation splitMissingPath(const juce::String& missingPath)
{
    const std::string path = toOpenablePath(missingPath.toStdString());
    const auto cut = path.rfind('/');
    SampleLocation location;
    location.fileName = juce::String::fromUTF8(cut == std::string::npos ? path.c_str() : path.c_str() + cut + 1);
    if (cut == std::string::npos)
        return location;
    const juce::String folder = juce::String::fromUTF8(path.substr(0, cut).c_str());
#if !JUCE_WINDOWS
    if (isDrivePath(path))
        return location;
#endif
    if (juce::File::isAbsolutePath(folder))
        location.folder = juce::File(folder).getFullPathName();
    return location;
}

} // namespace

MissingSampleLocator::MissingSampleLocator(juce::PropertiesFile& settingsFile, const std::atomic<bool>& abandonFlag,
                                           AskingNotice askingNotice)
    : settings(settingsFile)
    , abandon(abandonFlag)
    , beforeAsking(std::move(askingNotice))
    , folderChooser([this](const juce::String& title, const juce::File& start,
                           std::function<void(const juce::File&)> reply) {
        openPlatformChooser(title, start, std::move(reply));
    })
    , lifeline(kovwin::Lifeline<MissingSampleLocator>::create(*this))
{
}

MissingSampleLocator::~MissingSampleLocator()
{
    lifeline->sever();
}

void MissingSampleLocator::setFolderChooser(FolderChooser chooser)
{
    kovwin::expectMessageThread("MissingSampleLocator::setFolderChooser");
    folderChooser = std::move(chooser);
}

void MissingSampleLocator::answer(const std::string& missingPath, char replacementPath[kAnswerBytes])
{
    replacementPath[0] = '\0';
    if (abandon)
        return;
    const juce::String found = locate(juce::String::fromUTF8(missingPath.c_str()));
    if (abandon || found.isEmpty() || found.getNumBytesAsUTF8() >= static_cast<std::size_t>(kAnswerBytes))
        return;
    found.copyToUTF8(replacementPath, kAnswerBytes);
}

juce::String MissingSampleLocator::findFileInSearchPath(const juce::String& searchPath,
                                                        const juce::String& fileName) const
{
    if (fileName.isEmpty())
        return {};
    const juce::FileSearchPath folders(searchPath);
    VisitedFolders visited;
    for (int i = 0; i < folders.getNumPaths(); ++i) {
        const juce::File folder = folders[i];
        if (!folder.isDirectory() || !firstVisit(folder, visited))
            continue;
        const juce::File found = findUnder(folder, fileName, 0, visited, abandon);
        if (found != juce::File())
            return found.getFullPathName();
    }
    return {};
}

juce::String MissingSampleLocator::locate(const juce::String& missingPath)
{
    const SampleLocation sample = splitMissingPath(missingPath);
    if (sample.fileName.isEmpty())
        return {};
    if (sample.folder.isNotEmpty()) {
        const juce::String found = findFileInSearchPath(sample.folder, sample.fileName);
        if (found.isNotEmpty())
            return found;
    }

    juce::String root = settings.getValue(kFolderKey, {});
    // Never the whole file system: the user's home folder unless chosen.
    if (root.isEmpty())
        root = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName();
    const juce::String found = findFileInSearchPath(root, sample.fileName);
    if (found.isNotEmpty())
        return found;

    const juce::File start(juce::File::isAbsolutePath(root) ? root : juce::String());
    const juce::File chosen = askForFolder(sample.fileName, start);
    if (chosen == juce::File())
        return {};
    // A chosen folder becomes the root, whether or not it holds the file.
    settings.setValue(kFolderKey, chosen.getFullPathName());
    return findFileInSearchPath(chosen.getFullPathName(), sample.fileName);
}

juce::File MissingSampleLocator::askForFolder(const juce::String& fileName, const juce::File& start)
{
    // Shared with the chooser's answer, which may come after the wait ended.
    auto answer = std::make_shared<juce::File>();
    const auto ask = [line = lifeline, answer, fileName, start](const kovwin::HandOffReply& reply) {
        line->run([&](MissingSampleLocator& locator) {
            // A locator being shut down opens no more dialogs.
            if (locator.abandon)
                return;
            if (locator.beforeAsking)
                locator.beforeAsking(fileName);
            const juce::String title = kChooserTitle + fileName;
            locator.activeChooser.reset();
            locator.folderChooser(title, start, [answer, reply](const juce::File& chosen) {
                *answer = chosen;
                reply();
            });
        });
    };
    return kovwin::askMessageThreadAndWait(ask, abandon) ? *answer : juce::File();
}

void MissingSampleLocator::openPlatformChooser(const juce::String& title, const juce::File& start,
                                               std::function<void(const juce::File&)> reply)
{
    kovwin::expectMessageThread("MissingSampleLocator::openPlatformChooser");
    launchPlatformChooser(activeChooser, { title, start, "*", true }, std::move(reply));
}
