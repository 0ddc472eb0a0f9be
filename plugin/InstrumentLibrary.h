#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The instrument library: the instrument files ("*.tak") found under a search
// path, in program order, each with the instrument name from its header, and
// the vendor name the scan leaves. The host sees it as the list of programs;
// the editor offers it in its instrument menu.
//
// Threads: a library never changes once made. scan() reads files and runs
// on the thread that asks for it: the processor's constructor (which JUCE 7
// may run off the message thread) or the message thread (the editor's folder
// choice); a made library is read from any thread. A rescan never touches the library in use: it makes a new one
// beside it and publishes it whole through CurrentInstrumentLibrary, so a
// reader that took one library sees the same files and names for as long as
// it holds it. The audio thread never reads either.
class InstrumentLibrary {
public:
    // An empty library of searchPath (before any scan).
    InstrumentLibrary(juce::String searchPath, juce::String vendorName);

    // The processor's constructor's thread or the message thread (never the
    // audio thread: it reads files): every instrument file under the folders
    // of searchPath, in program order, named from its header; files whose
    // header names no author are not instruments of ours and are left out.
    // The vendor name is the author of the last file visited (empty when that
    // file was left out), or vendorBefore when there was none.
    static std::shared_ptr<const InstrumentLibrary> scan(const juce::String& searchPath,
                                                         const juce::String& vendorBefore);

    int size() const { return static_cast<int>(entries.size()); }
    bool isEmpty() const { return entries.empty(); }
    // Program index's file and instrument name; a default File and an empty
    // name outside the list.
    juce::File file(int index) const;
    juce::String name(int index) const;
    // The program index of the file at path (compared as the platform's file
    // system compares paths); -1 when it is not listed.
    int indexOf(const juce::String& path) const;

    const juce::String& vendorName() const { return vendor; }
    // The search path scanned.
    const juce::String& searchPath() const { return folder; }

private:
    struct Entry {
        juce::File file;
        juce::String name;
    };

    std::vector<Entry> entries;
    // The search path scanned: folders separated by ";".
    juce::String folder;
    juce::String vendor;

    // Tests read the search path through it (tests/plugin/CKovTestPeer.h).
    friend class CKovTestPeer;
};

// The library a processor offers now. publish() swaps in a whole new
// library; get() hands out the one in place, which stays whole while the
// caller holds it.
//
// Threads: any thread but the audio thread (the standard library guards the
// shared pointer's swap with a short lock of its own).
class CurrentInstrumentLibrary {
public:
    explicit CurrentInstrumentLibrary(std::shared_ptr<const InstrumentLibrary> initial);

    std::shared_ptr<const InstrumentLibrary> get() const;
    void publish(std::shared_ptr<const InstrumentLibrary> next);

private:
    std::shared_ptr<const InstrumentLibrary> library;
};
