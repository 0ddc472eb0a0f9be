/*
 * Builds an instrument library by listing the instrument files under the search path, sorting them
 * and reading each file's header once. Index and path lookups then run over that finished list.
 * CurrentInstrumentLibrary swaps whole libraries atomically, so a reader keeps the one it took.
 */
#include "plugin/InstrumentLibrary.h"

#include "engine/instrument/MInstrument.h"
#include "plugin/InstrumentFolder.h"

#include <atomic>
#include <string>
#include <utility>

InstrumentLibrary::InstrumentLibrary(juce::String searchPath, juce::String vendorName)
    : folder(std::move(searchPath))
    , vendor(std::move(vendorName))
{
}

std::shared_ptr<const InstrumentLibrary> InstrumentLibrary::scan(const juce::String& searchPath,
                                                                 const juce::String& vendorBefore)
{
    auto library = std::make_shared<InstrumentLibrary>(searchPath, vendorBefore);
    juce::Array<juce::File> found = kovwin::findInstrumentFiles(searchPath);
    kovwin::sortInstrumentFiles(found);
    library->entries.reserve(static_cast<std::size_t>(found.size()));
    for (const auto& candidate : found) {
        // One read per file: on a slow disk this runs while the host waits.
        std::string name, author;
        MInstrument::readHeader(candidate.getFullPathName().toStdString(), name, author);
        // Set on every visited file, before the author check: with file A (author X) then file B
        // (no author), the vendor ends empty even though A is listed.
        library->vendor = juce::String::fromUTF8(author.c_str());
        // A file without an author is not an instrument of ours.
        if (author.empty())
            continue;
        library->entries.push_back({ candidate, juce::String::fromUTF8(name.c_str()) });
    }
    return library;
}

juce::File InstrumentLibrary::file(int index) const
{
    // Out-of-range indices, including the -1 that indexOf returns, give a default File instead of
    // failing.
    if (index < 0 || index >= size())
        return {};
    return entries[static_cast<std::size_t>(index)].file;
}

juce::String InstrumentLibrary::name(int index) const
{
    if (index < 0 || index >= size())
        return {};
    return entries[static_cast<std::size_t>(index)].name;
}

int InstrumentLibrary::indexOf(const juce::String& path) const
{
    if (path.isEmpty())
        return -1;
    // Linear search where the first match wins; samePathName applies the platform's path
    // comparison.
    for (int i = 0; i < size(); ++i)
        if (kovwin::samePathName(entries[static_cast<std::size_t>(i)].file.getFullPathName(), path))
            return i;
    return -1;
}

CurrentInstrumentLibrary::CurrentInstrumentLibrary(std::shared_ptr<const InstrumentLibrary> initial)
    : library(std::move(initial))
{
}

std::shared_ptr<const InstrumentLibrary> CurrentInstrumentLibrary::get() const
{
    // Pairs with publish's atomic store, so a reader gets either the old or the new library whole,
    // never a torn pointer.
    return std::atomic_load(&library);
}

void CurrentInstrumentLibrary::publish(std::shared_ptr<const InstrumentLibrary> next)
{
    std::atomic_store(&library, std::move(next));
}
