// Feeds arbitrary bytes to the instrument file reader as a file on disk: a
// full load into one engine that lives across inputs (so that each load also
// replaces what the previous one left), then the header read of the library
// scan.
#include "engine/MInstrument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Answers every missing sample with nothing and lets every load run to its end.
class QuietDelegate : public TakDelegate {
public:
    bool loadProgress(float, const std::string&, const std::string&) override { return true; }
    void activeGroupsChanged() override {}
    void locateMissingSample(const std::string&, char replacementPath[512]) override { replacementPath[0] = '\0'; }
    void settingsApplied() override {}
};

// In memory when the system has /dev/shm: rewriting a file on disk at every
// input makes the file system flush it at every close.
std::string scratchPath()
{
    const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string name = folder + "/kovwin-fuzz-instrument-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd >= 0)
        ::close(fd);
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MInstrument* instrument = [] {
        auto* engine = new MInstrument();
        static QuietDelegate delegate;
        engine->setDelegate(&delegate);
        return engine;
    }();
    static const std::string path = scratchPath();

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    instrument->loadFromFile(path);
    std::string text;
    MInstrument::readHeader(path, text, (size % 2) != 0);
    return 0;
}
