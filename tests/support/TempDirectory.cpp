/*
 * Creates the folder on construction and deletes it with its contents on destruction.
 */
#include "support/TempDirectory.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace kovwin::test {

TempDirectory::TempDirectory()
{
    static std::atomic<int> counter{0};
    const char* output = std::getenv("KOVWIN_TEST_OUTPUT");
    // An unset or empty KOVWIN_TEST_OUTPUT falls back to the system temporary folder.
    const std::filesystem::path base = (output != nullptr && *output != '\0')
        ? std::filesystem::path(output)
        : std::filesystem::temp_directory_path();
    const std::filesystem::path dir = base
        / ("kovwin-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    root = dir.string();
}

TempDirectory::~TempDirectory()
{
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string TempDirectory::file(const std::string& name) const
{
    return (std::filesystem::path(root) / name).string();
}

} // namespace kovwin::test
