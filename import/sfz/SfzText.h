#pragma once

#include "import/sfz/BoundedReport.h"

#include <string>
#include <string_view>

namespace kovwin::importer::sfz {

// Receives the headers and opcodes of SFZ text in the order they appear,
// after comments, #define and #include have been dealt with.
class SfzTokenSink {
public:
    virtual ~SfzTokenSink() = default;
    virtual void header(std::string_view name) = 0;
    virtual void opcode(std::string_view name, std::string_view value) = 0;
};

// Reads the SFZ file at path and the files it includes (relative to the
// including file) into sink. False, with a one-line reason, when the file
// itself cannot be read or the text grows past what an SFZ file can
// sensibly be; a bad include, an include cycle or stray text is a report
// line, and reading goes on.
bool readSfzText(const std::string& path, SfzTokenSink& sink, BoundedReport& report, std::string& reason);

} // namespace kovwin::importer::sfz
