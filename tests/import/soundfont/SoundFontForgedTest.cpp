// Damaged and forged SoundFonts: each fails with a reason or is read with a
// report line, never a crash or a read outside the file.
#include "import/soundfont/SoundFontFixture.h"

#include <cstring>
#include <functional>

namespace kovwin::test::soundfont {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The offset of a chunk's body, past its four-byte id and four-byte size. Records inside are then
// reached by the writer's fixed layouts: a preset header is 38 bytes with its bag index at 24, and
// a sample header has start at 20, end at 24, loop start at 28, rate at 36 and type at 44.
std::size_t record(const Bytes& bytes, const char* id) { return findChunk(bytes, id) + 8; }

// Shortens a chunk to size bytes, and the list and file around it to match.
void cutChunk(Bytes& bytes, const char* id, const char* list, std::uint32_t size)
{
    const std::size_t at = findChunk(bytes, id);
    const std::uint32_t old = bytes[at + 4] | (bytes[at + 5] << 8) | (bytes[at + 6] << 16) | (bytes[at + 7] << 24);
    // old - size is the number of body bytes removed, so size must not exceed the old size. For
    // example, cutting the 10-byte 'imod' terminal to 0 removes 10 bytes.
    const auto cut = static_cast<std::ptrdiff_t>(old - size);
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + size), bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + size) + cut);
    putDword(bytes, at + 4, size);
    // findChunk finds the list's type tag, which follows 'LIST' and its size, so four bytes back
    // is the list's size field. That field and the RIFF size at offset 4 shrink by the same
    // amount, so the file still parses up to the damaged chunk.
    const std::size_t listSize = findChunk(bytes, list) - 4;
    putDword(bytes, listSize, static_cast<std::uint32_t>(bytes[listSize] | (bytes[listSize + 1] << 8) | (bytes[listSize + 2] << 16)) - static_cast<std::uint32_t>(cut));
    putDword(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
}

// One forgery: how it damages a freshly built sine SoundFont, whether the reader must still accept
// it, and the text expected in the failure reason or in one of the warnings. When wide is set, the
// 24-bit variant is built first.
struct ForgedCase {
    const char* what;
    std::function<void(Bytes&)> forge;
    bool ok;          // read, with the problem in the report
    const char* said; // part of the reason or of a report line
    bool wide = false;
};

using SoundFontForged = SoundFontTest;

TEST_F(SoundFontForged, EachFailsCleanlyOrIsReported)
{
    // Offsets follow the writer's layout. The sine font has one preset, so phdr's second record
    // (38 bytes in) is the terminal, whose bag index bounds the last preset's zones. ibag's second
    // bag (4 bytes in) is the terminal. In igen, 4 + 2 is the amount of the second generator, the
    // sample ID.
    const ForgedCase cases[] = {
        {"an empty file", [](Bytes& b) { b.clear(); }, false, "not a SoundFont"},
        {"another RIFF form", [](Bytes& b) { b[8] = 'W'; }, false, "not a SoundFont"},
        {"cut inside the header", [](Bytes& b) { b.resize(11); }, false, "not a SoundFont"},
        {"cut short", [](Bytes& b) { b.resize(b.size() / 2); }, false, "truncated"},
        {"cut by one byte", [](Bytes& b) { b.pop_back(); }, false, "truncated"},
        {"a chunk longer than the file", [](Bytes& b) { putDword(b, findChunk(b, "phdr") + 4, 0x7FFFFFF0); }, false,
            "runs past the end"},
        {"a list of part records", [](Bytes& b) { putDword(b, findChunk(b, "pbag") + 4, 6); }, false,
            "past the end"},
        {"a list without its terminal record", [](Bytes& b) { cutChunk(b, "imod", "pdta", 0); }, false,
            "'imod' list has no terminal record"},
        {"a list missing", [](Bytes& b) { std::memcpy(&b[findChunk(b, "shdr")], "xxxx", 4); }, false, "no 'shdr' list"},
        {"preset zone indexes going back", [](Bytes& b) { putWord(b, record(b, "phdr") + 38 + 24, 0); putWord(b, record(b, "phdr") + 24, 1); },
            false, "not increasing"},
        {"preset zone indexes past their list", [](Bytes& b) { putWord(b, record(b, "phdr") + 38 + 24, 40); }, false,
            "run past their list"},
        {"generator indexes going back", [](Bytes& b) { putWord(b, record(b, "ibag"), 2); putWord(b, record(b, "ibag") + 4, 1); },
            false, "not increasing"},
        {"generator indexes past their list", [](Bytes& b) { putWord(b, record(b, "ibag") + 4, 9); }, false,
            "run past their list"},
        {"version 3", [](Bytes& b) { putWord(b, record(b, "ifil"), 3); }, false, "version 3"},
        {"an instrument that is not there", [](Bytes& b) { putWord(b, record(b, "pgen") + 2, 7); }, true,
            "name an instrument the SoundFont does not have"},
        {"a sample that is not there", [](Bytes& b) { putWord(b, record(b, "igen") + 4 + 2, 300); }, true,
            "name a sample the SoundFont does not have"},
        {"a sample past the data", [](Bytes& b) { putDword(b, record(b, "shdr") + 24, 0x40000000); }, true,
            "lies outside the sample data"},
        {"a sample ending before its start", [](Bytes& b) { putDword(b, record(b, "shdr") + 20, 100000); }, true,
            "lies outside the sample data"},
        {"a zero-length sample", [](Bytes& b) { putDword(b, record(b, "shdr") + 24, 0); }, true, "is empty"},
        {"a sample in sound card memory", [](Bytes& b) { putWord(b, record(b, "shdr") + 44, 0x8001); }, true,
            "sound card"},
        {"a sample rate of zero", [](Bytes& b) { putDword(b, record(b, "shdr") + 36, 0); }, true, "sample rate"},
        {"a loop outside its sample", [](Bytes& b) { putDword(b, record(b, "shdr") + 28, 0xFFFFFF00); }, true,
            "played without a loop"},
        {"24-bit data of the wrong size", [](Bytes& b) { cutChunk(b, "sm24", "sdta", 10); }, true,
            "read as 16-bit", true},
    };
    for (const ForgedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new build, so one forgery never carries into the next.
        SoundFontSpec spec = sineSoundFont();
        spec.wide = c.wide;
        Bytes bytes = buildSoundFont(spec);
        c.forge(bytes);
        const auto result = readBytes(bytes);
        ASSERT_EQ(result.ok, c.ok) << result.reason;
        if (!c.ok) {
            EXPECT_NE(result.reason.find(c.said), std::string::npos) << result.reason;
            // A failure reason must fit on one line, and a failed read must carry no instruments.
            EXPECT_EQ(result.reason.find('\n'), std::string::npos);
            EXPECT_TRUE(result.source.instruments.empty());
            continue;
        }
        std::string lines;
        for (const auto& line : result.source.report.warnings)
            lines += line + "\n";
        EXPECT_NE(lines.find(c.said), std::string::npos) << lines;
        // Accepted files must still let every decoded sample be read whole, from frame 0 through
        // its last frame, without the read failing.
        for (const auto& sample : result.source.samples) {
            std::vector<std::int32_t> all(static_cast<std::size_t>(sample.frames * sample.channels));
            EXPECT_TRUE(sample.source->read(0, sample.frames, all.data()));
        }
    }
}

TEST_F(SoundFontForged, ZonesThatMultiplyBeyondTheFilesSizeFail)
{
    // 2000 instrument zones reached through 200 preset zones would make 400,000 regions from a far
    // smaller file. The reader must refuse this instead of building them.
    SoundFontSpec spec = sineSoundFont();
    spec.instruments[0].zones.assign(2000, zone({gen(Generator::sampleID, 0)}));
    spec.presets[0].zones.assign(200, zone({gen(Generator::instrument, 0)}));
    const auto result = read(spec);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find("more regions than a file of its size"), std::string::npos) << result.reason;
}

TEST_F(SoundFontForged, ASampleFileChangedAfterReadingIsNotTrusted)
{
    const Bytes bytes = buildSoundFont(sineSoundFont());
    const std::string path = write(bytes);
    const auto result = importer::readSoundFont(path, {});
    ASSERT_TRUE(result.ok) << result.reason;
    // Samples are read from the file on demand, so shrinking it to 200 bytes after a good read
    // must make the first sample read fail instead of returning data from outside the file.
    ASSERT_TRUE(writeBytes(path, Bytes(bytes.begin(), bytes.begin() + 200)));
    std::vector<std::int32_t> out(16);
    EXPECT_FALSE(result.source.samples.at(0).source->read(0, 16, out.data()));
}

} // namespace
} // namespace kovwin::test::soundfont
