#pragma once

#include "import/audio/SampleFile.h"
#include "import/model/ImportedInstrument.h"
#include "import/sfz/BoundedReport.h"
#include "import/sfz/SfzOpcodes.h"
#include "import/sfz/SfzText.h"

#include <map>
#include <string>
#include <vector>

namespace kovwin::importer::sfz {

// Turns the headers and opcodes of an SFZ file into regions: each <region>
// takes what its <global>, <master> and <group> said, then its own opcodes,
// the later overriding the earlier. A region's sample is opened when the
// region ends; a region that cannot play (no sample, a missing or unreadable
// one, an empty range) is skipped with a report line.
class SfzInstrumentBuilder final : public SfzTokenSink {
public:
    SfzInstrumentBuilder(const std::string& sfzPath, ImportSource& source, BoundedReport& report);

    void header(std::string_view name) override;
    void opcode(std::string_view name, std::string_view value) override;
    // Ends the last region and adds the summary lines; call once at the end.
    void finish();

private:
    enum class Level { none, control, global, master, group, region, unsupported };

    void endRegion();
    bool buildRegion(Region& region);
    int sampleIndex(const std::string& path);
    void skipRegion(const std::string& why);

    const std::string folder;
    ImportSource& source;
    ImportedInstrument& instrument;
    BoundedReport& report;
    Level level = Level::none;
    std::string defaultPath;
    std::vector<SfzSetting> global, master, group, region;
    // What a region needs of a sample file it names.
    struct KnownSample {
        SampleSource source;
        std::int64_t frames = 0;
        int rootKey = 60;
    };
    // Samples opened so far by path: an index into knownSamples, or -1 for
    // one that cannot be used (reported once).
    std::map<std::string, int> samplesByPath;
    std::vector<KnownSample> knownSamples;
    bool regionLimitReported = false;
    bool opcodesBeforeHeaderReported = false;
    std::size_t regionsSkipped = 0;
};

} // namespace kovwin::importer::sfz
