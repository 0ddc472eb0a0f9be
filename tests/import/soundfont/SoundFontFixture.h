#pragma once

#include "import/soundfont/SoundFontWriter.h"
#include "import/soundfont/Generator.h"
#include "import/soundfont/SoundFontReader.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

// Writes a SoundFont made by the test and reads it back.
namespace kovwin::test::soundfont {

using importer::soundfont::Generator;

inline GeneratorEntry gen(Generator g, int value) { return gen(static_cast<int>(g), value); }
inline GeneratorEntry range(Generator g, int low, int high) { return range(static_cast<int>(g), low, high); }

inline ZoneEntry zone(std::vector<GeneratorEntry> generators) { return ZoneEntry{std::move(generators), {}}; }

// Each file stays until the test ends: its samples are read from it on demand.
class SoundFontTest : public ::testing::Test {
protected:
    std::string write(const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = folder_.file("test" + std::to_string(files_++) + ".sf2");
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }
    importer::ReadResult readBytes(const std::vector<std::uint8_t>& bytes, const std::vector<std::pair<int, int>>& presets = {})
    {
        return importer::readSoundFont(write(bytes), presets);
    }
    importer::ReadResult read(const SoundFontSpec& spec) { return readBytes(buildSoundFont(spec)); }

private:
    TempDirectory folder_;
    int files_ = 0;
};

} // namespace kovwin::test::soundfont
