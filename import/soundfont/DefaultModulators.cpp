#include "import/soundfont/DefaultModulators.h"

#include <array>

namespace kovwin::importer::soundfont {
namespace {

// Source words: controller index, bit 7 a MIDI controller, bit 8 from high
// to low, bit 9 bipolar, bits 10.. the curve (1 concave).
constexpr std::array<ModulatorRecord, 10> kDefaults = {{
    {0x0502, 48, 960, 0, 0},      // velocity to attenuation
    {0x0102, 8, -2400, 0, 0},     // velocity to filter cut-off
    {0x000D, 6, 50, 0, 0},        // channel pressure to vibrato depth
    {0x0081, 6, 50, 0, 0},        // modulation wheel to vibrato depth
    {0x0587, 48, 960, 0, 0},      // volume to attenuation
    {0x028A, 17, 1000, 0, 0},     // pan controller to pan
    {0x058B, 48, 960, 0, 0},      // expression to attenuation
    {0x00DB, 16, 200, 0, 0},      // reverb controller to reverb send
    {0x00DD, 15, 200, 0, 0},      // chorus controller to chorus send
    {0x020E, 52, 12700, 0x0010, 0}, // pitch wheel, by its range, to pitch
}};

} // namespace

bool isDefaultModulator(const ModulatorRecord& record)
{
    for (const ModulatorRecord& known : kDefaults)
        if (record == known)
            return true;
    return false;
}

} // namespace kovwin::importer::soundfont
