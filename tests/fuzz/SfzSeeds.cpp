// Writes small SFZ texts for the SFZ reader's fuzzer into OUT/sfz, one file
// per seed: the main file, then after a zero byte the file it may include.
#include "support/WavWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Each seed is one fuzzer input: name becomes the file name, text the main file and included the
// file it may include. A text must hold no zero byte, since the fuzzer splits its input at the
// first one.
const struct {
    const char* name;
    const char* text;
    const char* included;
} kSfzSeeds[] = {
    { "region", "<region> sample=s.wav", "" },
    { "layers", "<global> ampeg_release=0.3 <group> lokey=c3 hikey=b4 pitch_keycenter=c4\n"
                "<region> sample=s.wav hivel=63 volume=-6\n<region> sample=s.wav lovel=64 tune=-12 pan=30", "" },
    { "include", "#define $KEY 60\n#include \"inc.sfz\"\n<region> sample=s.wav key=$KEY",
        "<group> seq_length=2 <region> sample=s.wav seq_position=1 <region> sample=s.wav seq_position=2" },
    { "self-include", "#include \"main.sfz\"\n<region> sample=s.wav", "" },
    { "loops", "<control> default_path=./\n<region> sample=s.wav loop_mode=loop_sustain loop_start=8 loop_end=40 "
               "offset=2 end=60 trigger=release", "" },
    { "switches", "<group> sw_lokey=c1 sw_hikey=d1 sw_default=c1 <region> sample=s.wav sw_last=c1 group=1 off_by=2\n"
                  "<region> sample=s.wav sw_last=d1 lorand=0 hirand=0.5 polyphony=2 amp_veltrack=50", "" },
    { "comments", "// line\n/* block <region> */ <region> sample=s.wav // trailing\n<curve> v000=0 <effect> type=x", "" },
};

} // namespace

int main(int argc, char** argv)
{
    // With no folder or extra arguments, nothing is written and the exit status is 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    // Seeds go to OUT/sfz, which create_directories makes along with any missing parents.
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "sfz";
    std::filesystem::create_directories(folder);
    for (const auto& seed : kSfzSeeds) {
        std::string text = seed.text;
        // Appended even when included is empty: the "region" seed becomes its 21 text bytes plus
        // the zero, 22 bytes, which the fuzzer splits into a 21-byte main.sfz and an empty
        // inc.sfz.
        text += '\0';
        text += seed.included;
        kovwin::test::writeBytes((folder / seed.name).string(), kovwin::test::Bytes(text.begin(), text.end()));
    }
    return 0;
}
