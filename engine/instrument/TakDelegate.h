#pragma once

#include <string>

// The engine's callback interface to its owner (the plug-in processor; a spy
// in tests). Every call is skipped while the engine has no delegate. Calls
// arrive on the thread that caused them; an implementation must never block
// the audio thread.
class TakDelegate {
public:
    virtual ~TakDelegate() = default;

    // Once per zone while an instrument loads (loading thread). Return false
    // to stop the load.
    virtual bool loadProgress(float fraction, const std::string& groupName, const std::string& samplePath) = 0;
    // After a group joined or left the active groups (thread of the change).
    virtual void activeGroupsChanged() = 0;
    // A sample could not be opened (loading thread). Write a NUL-terminated
    // replacement path of at most 511 bytes, or leave the buffer empty.
    virtual void locateMissingSample(const std::string& missingPath, char replacementPath[512]) = 0;
    // At the end of MInstrument::applySettings (thread that applied them).
    virtual void settingsApplied() = 0;
};
