/*
 * Stands in for the engine's delegate: each callback appends to a public vector or bumps a
 * counter, and its two answers come from public fields a test sets before loading.
 */
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/instrument/TakDelegate.h"

namespace kovwin::test {

// Records every engine callback; answers load progress with `continueLoading`
// and missing samples with `replacement` (empty for none).
class SpyDelegate : public TakDelegate {
public:
    bool loadProgress(float fraction, const std::string& groupName, const std::string& samplePath) override
    {
        progress.push_back({fraction, groupName, samplePath});
        return continueLoading;
    }
    void activeGroupsChanged() override { ++activeGroupsChangedCalls; }
    void locateMissingSample(const std::string& missingPath, char replacementPath[512]) override
    {
        missingSamples.push_back(missingPath);
        // The replacement is copied into the engine's 512-byte buffer, cut at 511 characters and
        // always terminated, so an empty replacement gives an empty string.
        std::strncpy(replacementPath, replacement.c_str(), 511);
        replacementPath[511] = '\0';
    }
    void settingsApplied() override { ++settingsAppliedCalls; }

    struct Progress {
        float fraction;
        std::string groupName;
        std::string samplePath;
    };

    bool continueLoading = true;
    std::string replacement;
    std::vector<Progress> progress;
    std::vector<std::string> missingSamples;
    int activeGroupsChangedCalls = 0;
    int settingsAppliedCalls = 0;
};

} // namespace kovwin::test
