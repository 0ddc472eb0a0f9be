// Writes small valid SoundFonts for the SoundFont reader's fuzzer, made by
// the tests' own writer:
//   kovwin_fuzz_soundfont_seeds OUT && kovwin_fuzz_soundfont OUT/soundfont
#include "import/soundfont/SoundFontWriter.h"

#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    using namespace kovwin::test::soundfont;
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "soundfont";
    std::filesystem::create_directories(folder);

    SoundFontSpec sine = sineSoundFont(50.0, 4);
    bool ok = writeBytes((folder / "sine.sf2").string(), buildSoundFont(sine));

    // A left and a right sample linked, 24-bit, with a global zone at both
    // levels and a few generators and a modulator the reader counts.
    SoundFontSpec stereo;
    stereo.wide = true;
    SampleEntry left{"left", {-300000, 1, 200000, -5, 70000, 8}, 1, 5, 32000, 62, 5, 1, 4};
    SampleEntry right{"right", {300000, -1, -200000, 5, -70000, -8}, 1, 5, 32000, 62, 5, 0, 2};
    stereo.samples = {left, right};
    stereo.instruments.push_back({"pair", {
        ZoneEntry{{gen(48, 30), gen(8, 9000)}, {}},
        ZoneEntry{{range(43, 0, 64), gen(17, -500), gen(54, 3), gen(53, 0)}, {{0x0081, 8, 1200, 0, 0}}},
        ZoneEntry{{range(43, 0, 64), gen(17, 500), gen(54, 3), gen(53, 1)}, {}},
    }});
    stereo.presets.push_back({"Pair", 1, 128, {ZoneEntry{{gen(51, 2)}, {}}, ZoneEntry{{range(44, 1, 100), gen(41, 0)}, {}}}});
    ok = writeBytes((folder / "stereo24.sf2").string(), buildSoundFont(stereo)) && ok;
    return ok ? 0 : 1;
}
