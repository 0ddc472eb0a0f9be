/*
 * Creates the hidden staging folder and moves it into place. unusedTemporaryName builds names from
 * a clock stamp and a process-wide counter. The constructor keeps trying until create_directory
 * makes a fresh folder. commit moves any existing destination folder aside and renames the staging
 * folder in. If that rename fails, it puts the old folder back; it deletes the old folder only
 * after success. The destructor removes a folder that was never committed.
 */
#include "import/convert/StagingFolder.h"

#include <atomic>
#include <chrono>
#include <system_error>

namespace kovwin::importer {

namespace {
constexpr int kNameAttempts = 100;
std::atomic<unsigned> nameCounter { 0 };
}

std::filesystem::path unusedTemporaryName(const std::filesystem::path& parent, const std::string& purpose)
{
    const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // The atomic counter keeps apart names made with equal stamps, including those made on
        // other threads.
        const std::string name = ".kovwin-" + purpose + "-" + std::to_string(stamp % 1000000007ULL) + "-" + std::to_string(nameCounter++);
        std::error_code error;
        const std::filesystem::path candidate = parent / name;
        // A name whose existence cannot be checked is treated as taken.
        if (!std::filesystem::exists(candidate, error) && !error)
            return candidate;
    }
    return {};
}

StagingFolder::StagingFolder(const std::filesystem::path& parent)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::filesystem::path candidate = unusedTemporaryName(parent, "import");
        if (candidate.empty())
            return;
        std::error_code error;
        // create_directory is false for a folder that appeared meanwhile: try another name.
        if (std::filesystem::create_directory(candidate, error)) {
            path = candidate;
            return;
        }
        // A real error, as opposed to a name already taken, ends the attempts and leaves valid()
        // false.
        if (error)
            return;
    }
}

StagingFolder::~StagingFolder()
{
    if (!committed && valid()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

bool StagingFolder::commit(const std::filesystem::path& destination)
{
    if (!valid() || committed)
        return false;
    std::error_code error;
    // symlink_status does not follow a link at destination, so a link to a folder is refused just
    // like a file.
    const auto status = std::filesystem::symlink_status(destination, error);
    const bool replacing = std::filesystem::exists(status);
    // Only an earlier import (a folder) is replaced, never a file of that name.
    if (replacing && !std::filesystem::is_directory(status))
        return false;
    std::filesystem::path previous;
    if (replacing) {
        previous = unusedTemporaryName(destination.parent_path(), "replaced");
        if (previous.empty())
            return false;
        std::filesystem::rename(destination, previous, error);
        if (error)
            return false;
    }
    std::filesystem::rename(path, destination, error);
    if (error) {
        if (replacing) {
            std::error_code ignored;
            std::filesystem::rename(previous, destination, ignored);
        }
        return false;
    }
    committed = true;
    if (replacing) {
        std::error_code ignored;
        std::filesystem::remove_all(previous, ignored);
    }
    return true;
}

} // namespace kovwin::importer
