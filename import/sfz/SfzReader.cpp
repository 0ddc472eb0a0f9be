#include "import/sfz/SfzReader.h"

namespace kovwin::importer {

ReadResult readSfz(const std::string&)
{
    ReadResult result;
    result.reason = "not built yet";
    return result;
}

} // namespace kovwin::importer
