#include "import/soundfont/SoundFontReader.h"

namespace kovwin::importer {

ReadResult readSoundFont(const std::string&, const std::vector<std::pair<int, int>>&)
{
    ReadResult result;
    result.reason = "not built yet";
    return result;
}

bool listSoundFontPresets(const std::string&, std::vector<PresetInfo>& out, std::string& reason)
{
    out.clear();
    reason = "not built yet";
    return false;
}

} // namespace kovwin::importer
