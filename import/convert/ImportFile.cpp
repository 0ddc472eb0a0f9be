#include "import/convert/ImportFile.h"

namespace kovwin::importer {

ImportResult importFile(const std::string& sourcePath, const ImportOptions& options)
{
    (void)options;
    ImportResult result;
    result.reason = "cannot import " + sourcePath + ": the importer is not built yet";
    return result;
}

} // namespace kovwin::importer
