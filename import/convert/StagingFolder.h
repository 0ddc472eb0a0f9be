#pragma once

#include <filesystem>
#include <string>

namespace kovwin::importer {

// A folder built under a temporary name beside where it is meant to go, and
// moved into place only when complete. Until commit succeeds the destination
// stays as it was; a staging folder that is never committed is removed with
// everything in it.
class StagingFolder {
public:
    // Creates a new, empty folder with a hidden temporary name inside parent;
    // valid() is false when none could be made.
    explicit StagingFolder(const std::filesystem::path& parent);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    bool valid() const { return !path.empty(); }
    const std::filesystem::path& folder() const { return path; }

    // Moves the folder to destination, replacing a folder (not a file or a
    // link) already there only once this one is in place. False, with the destination as it was,
    // when it cannot.
    bool commit(const std::filesystem::path& destination);

private:
    std::filesystem::path path;
    bool committed = false;
};

// A name inside parent that nothing uses yet, hidden and marked as the
// import's own; empty when none was found.
std::filesystem::path unusedTemporaryName(const std::filesystem::path& parent, const std::string& purpose);

} // namespace kovwin::importer
