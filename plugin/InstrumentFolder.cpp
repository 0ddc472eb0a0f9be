#include "plugin/InstrumentFolder.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kovwin {

namespace {
constexpr const char* kInstrumentFolderSuffix = ".instruments";
constexpr const char* kInstrumentPattern = "*.tak";
}

juce::String defaultInstrumentFolder(const juce::String& modulePath)
{
    if (modulePath.isEmpty() || !juce::File::isAbsolutePath(modulePath))
        return {};
    juce::File module(modulePath);
    const juce::File archFolder = module.getParentDirectory();
    const juce::File contents = archFolder.getParentDirectory();
    const juce::File bundle = contents.getParentDirectory();
    // A bundle's module sits in Contents/<architecture>-linux or -win: the
    // folder then goes beside the bundle, which is what users see and move.
    const juce::String arch = archFolder.getFileName();
    if ((arch.endsWith("-linux") || arch.endsWith("-win")) && contents.getFileName() == "Contents"
        && bundle.getFileName().endsWithIgnoreCase(".vst3"))
        module = bundle;

    // A dot that starts the name is not an extension.
    const juce::String name = module.getFileName();
    const int dot = name.lastIndexOfChar('.');
    const juce::String base = dot > 0 ? name.substring(0, dot) : name;
    if (base.isEmpty())
        return {};
    return module.getParentDirectory().getChildFile(base + kInstrumentFolderSuffix).getFullPathName();
}

juce::Array<juce::File> searchPathFolders(const juce::String& searchPath)
{
    juce::StringArray tokens;
    tokens.addTokens(searchPath, ";", "\"");
    tokens.trim();
    tokens.removeEmptyStrings();

    juce::Array<juce::File> folders;
    for (auto token : tokens) {
        token = token.unquoted().trim();
        if (token.isEmpty() || !juce::File::isAbsolutePath(token))
            continue;
        const juce::File folder(token);
        if (folder.getParentDirectory() == folder || !folder.isDirectory())
            continue;
        folders.add(folder);
    }
    return folders;
}

juce::Array<juce::File> findInstrumentFiles(const juce::String& searchPath)
{
    juce::Array<juce::File> files;
    for (const auto& folder : searchPathFolders(searchPath))
        files.addArray(folder.findChildFiles(juce::File::findFiles, true, kInstrumentPattern,
                                             juce::File::FollowSymlinks::noCycles));
    return files;
}

namespace {

// What program order compares of a file: its full path, and that path in
// upper case.
struct OrderKey {
    juce::String path;
    juce::String upper;
};

OrderKey orderKeyOf(const juce::File& file)
{
    juce::String path = file.getFullPathName();
    juce::String upper = path.toUpperCase();
    return { std::move(path), std::move(upper) };
}

bool orderKeyLess(const OrderKey& a, const OrderKey& b)
{
    const int order = a.upper.compareNatural(b.upper);
    if (order != 0)
        return order < 0;
    return juce::File::areFileNamesCaseSensitive() && a.path.compare(b.path) < 0;
}

} // namespace

bool instrumentFileLess(const juce::File& a, const juce::File& b)
{
    return orderKeyLess(orderKeyOf(a), orderKeyOf(b));
}

// Every instance sorts the whole library as it starts, on the host's thread:
// each file's key is made once, not at each of its comparisons.
void sortInstrumentFiles(juce::Array<juce::File>& files)
{
    std::vector<std::pair<OrderKey, juce::File>> keyed;
    keyed.reserve(static_cast<std::size_t>(files.size()));
    for (const auto& file : files)
        keyed.emplace_back(orderKeyOf(file), file);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return orderKeyLess(a.first, b.first); });
    for (int i = 0; i < files.size(); ++i)
        files.getReference(i) = keyed[static_cast<std::size_t>(i)].second;
}

bool samePathName(const juce::String& a, const juce::String& b)
{
    return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase(b);
}

} // namespace kovwin
