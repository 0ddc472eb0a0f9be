/*
 * Builds the file names an import writes. Instrument stems come from the instrument's name, else
 * the source's name, else a fixed fallback, with a bank and program prefix for presets. Sample
 * names are numbered by index. DistinctNames remembers every name it has handed out in upper case,
 * so later names are compared without regard to letter case.
 */
#include "import/convert/OutputNames.h"

#include "import/convert/SafeName.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kovwin::importer {

namespace {
// A SoundFont holds at most 65,536 samples: five digits sort them all.
constexpr std::size_t kSampleNumberDigits = 5;
}

std::string instrumentFileStem(const ImportedInstrument& instrument, const std::string& sourceName)
{
    const std::string name = safeFileName(instrument.name, safeFileName(sourceName, "Instrument"));
    if (instrument.bank < 0 || instrument.program < 0)
        return name;
    char prefix[32];
    // Bank 0, program 12 gives "000-012 ". Three digits is only a minimum width, so larger numbers
    // widen the prefix.
    std::snprintf(prefix, sizeof prefix, "%03d-%03d ", instrument.bank, instrument.program);
    return prefix + name;
}

std::string sampleFileName(const DecodedSample& sample, std::size_t index)
{
    std::string number = std::to_string(index);
    if (number.size() < kSampleNumberDigits)
        number.insert(0, kSampleNumberDigits - number.size(), '0');
    return number + " " + safeFileName(sample.name, "Sample") + ".wav";
}

std::string DistinctNames::take(const std::string& stem, const std::string& extension)
{
    const auto upper = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return s;
    };
    std::string name = stem + extension;
    // A first "Piano" with ".wav" is kept as is. A later "PIANO" with ".wav" becomes "PIANO
    // 2.wav", then "PIANO 3.wav".
    for (int n = 2; !taken.insert(upper(name)).second; ++n)
        name = stem + " " + std::to_string(n) + extension;
    return name;
}

} // namespace kovwin::importer
