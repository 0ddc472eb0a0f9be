#pragma once

#include <string>

namespace kovwin::test {

// A fresh folder for one test's fixture files, removed with everything in it
// when the object goes. Lives under $KOVWIN_TEST_OUTPUT when CTest sets it,
// else under the system's temporary folder; unique per process and object so
// tests running in parallel never share files.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return root; }
    // The path of a file named `name` inside the folder.
    std::string file(const std::string& name) const;

private:
    std::string root;
};

} // namespace kovwin::test
