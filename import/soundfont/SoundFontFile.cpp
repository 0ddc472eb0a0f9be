/*
 * Walks a SoundFont's RIFF structure. It checks the 'RIFF' 'sfbk' header, lists the top-level
 * chunks and hands each LIST, by its form type, to a reader. INFO gives the version, sdta gives
 * where the 16-bit and 24-bit sample data lie, and pdta gives the preset records, which are parsed
 * into the Hydra and then cross-checked. Every level goes through listChunks, which bounds each
 * chunk by its parent, so no size read from the file is followed past it. Warnings gather in the
 * output, and the first hard failure stops the walk with a reason.
 */
#include "import/soundfont/SoundFontFile.h"

#include "import/soundfont/FileHandle.h"
#include "platform/LittleEndian.h"

#include <cstring>

namespace kovwin::importer::soundfont {

using platform::littleEndian16;
using platform::littleEndian32;

namespace {

// Four bytes of id and four of size come before every chunk's data.
constexpr std::int64_t kChunkHeader = 8;
constexpr int kSupportedMajorVersion = 2;

struct Chunk {
    char id[4] = {};
    std::int64_t body = 0; // offset of its data
    std::int64_t size = 0;
};

bool isId(const char id[4], const char* name) { return std::memcmp(id, name, 4) == 0; }

// The chunks in [begin, end), each checked to lie inside it.
bool listChunks(FileHandle& file, std::int64_t begin, std::int64_t end, std::vector<Chunk>& out, std::string& reason)
{
    out.clear();
    std::int64_t at = begin;
    // A trailing stretch too short for a header is left unread rather than treated as an error.
    while (end - at >= kChunkHeader) {
        std::uint8_t header[kChunkHeader];
        if (!file.readAt(at, header, sizeof header)) {
            reason = "the SoundFont could not be read";
            return false;
        }
        Chunk chunk;
        std::memcpy(chunk.id, header, 4);
        chunk.body = at + kChunkHeader;
        chunk.size = littleEndian32(header + 4);
        // Compared as a remainder so a size near 4 GB cannot overflow. With end 100 and body 20, a
        // size of 81 is refused.
        if (chunk.size > end - chunk.body) {
            reason = "the SoundFont's '" + std::string(chunk.id, 4) + "' chunk runs past the end of the file";
            return false;
        }
        out.push_back(chunk);
        // RIFF pads odd-sized chunks with one byte: a 5-byte chunk whose header is at 12 has its
        // body at 20 and the next header at 26.
        at = chunk.body + chunk.size + (chunk.size & 1);
    }
    return true;
}

// A LIST chunk's form type, or empty when it is not a LIST.
std::string listType(FileHandle& file, const Chunk& chunk)
{
    char type[4];
    // The form type is the first four bytes of a LIST's data, so a LIST shorter than that has
    // none.
    if (!isId(chunk.id, "LIST") || chunk.size < 4 || !file.readAt(chunk.body, type, 4))
        return {};
    return std::string(type, 4);
}

bool readInfo(FileHandle& file, const Chunk& list, SoundFontFile& out, std::string& reason)
{
    std::vector<Chunk> chunks;
    // Subchunks start after the four-byte form type.
    if (!listChunks(file, list.body + 4, list.body + list.size, chunks, reason))
        return false;
    for (const Chunk& chunk : chunks) {
        if (!isId(chunk.id, "ifil"))
            continue;
        std::uint8_t version[4];
        if (chunk.size < 4 || !file.readAt(chunk.body, version, 4)) {
            reason = "the SoundFont's version record is damaged";
            return false;
        }
        // Only the first 16-bit half of the version record, the major number, is checked.
        const int major = littleEndian16(version);
        if (major != kSupportedMajorVersion) {
            reason = "the SoundFont is of version " + std::to_string(major) + ", not 2";
            return false;
        }
        // The first 'ifil' decides; later ones are not looked at.
        return true;
    }
    // A missing version record is only a warning.
    out.warnings.push_back("the SoundFont does not say its version; read as version 2");
    return true;
}

bool readSampleData(FileHandle& file, const Chunk& list, SoundFontFile& out, std::string& reason)
{
    std::vector<Chunk> chunks;
    if (!listChunks(file, list.body + 4, list.body + list.size, chunks, reason))
        return false;
    const Chunk* lowBytes = nullptr;
    for (const Chunk& chunk : chunks) {
        if (isId(chunk.id, "smpl")) {
            // If 'smpl' appears more than once, the last one wins. Its byte size halved is the
            // point count, with an odd trailing byte dropped.
            out.sampleDataOffset = chunk.body;
            out.sampleDataPoints = chunk.size / 2;
        } else if (isId(chunk.id, "sm24")) {
            lowBytes = &chunk;
        }
    }
    if (lowBytes != nullptr) {
        // One low byte per 16-bit point, the chunk padded to an even size.
        const std::int64_t expected = out.sampleDataPoints + (out.sampleDataPoints & 1);
        // Checked after the loop, so 'sm24' may come before 'smpl'. It is accepted with or without
        // its pad byte: 1001 points allow 1002 or 1001 bytes.
        if (lowBytes->size == expected || lowBytes->size == out.sampleDataPoints)
            out.lowByteOffset = lowBytes->body;
        else
            out.warnings.push_back("the SoundFont's 24-bit data does not match its 16-bit data; read as 16-bit");
    }
    return true;
}

bool readPresetData(FileHandle& file, const Chunk& list, SoundFontFile& out, std::string& reason)
{
    std::vector<Chunk> chunks;
    if (!listChunks(file, list.body + 4, list.body + list.size, chunks, reason))
        return false;
    std::vector<std::uint8_t> bytes;
    for (const Chunk& chunk : chunks) {
        // Sizes are already bounded by the file's.
        bytes.resize(static_cast<std::size_t>(chunk.size));
        if (!file.readAt(chunk.body, bytes.data(), bytes.size())) {
            reason = "the SoundFont could not be read";
            return false;
        }
        // Each subchunk goes, in file order, to parseHydraChunk, which fills the Hydra list for
        // its id.
        if (!parseHydraChunk(chunk.id, bytes, out.hydra, reason))
            return false;
    }
    // The indexes between lists can only be checked once every list has been read.
    return checkHydra(out.hydra, reason);
}

} // namespace

bool readSoundFontFile(const std::string& path, SoundFontFile& out, std::string& reason)
{
    // Reset first so a failed read leaves nothing from an earlier call in out.
    out = SoundFontFile{};
    FileHandle file;
    if (!file.open(path)) {
        reason = "cannot open the SoundFont";
        return false;
    }
    out.fileSize = file.size();
    std::uint8_t header[12];
    if (out.fileSize < 12 || !file.readAt(0, header, sizeof header) || !isId(reinterpret_cast<const char*>(header), "RIFF")
        || !isId(reinterpret_cast<const char*>(header) + 8, "sfbk")) {
        reason = "not a SoundFont: no RIFF 'sfbk' header";
        return false;
    }
    const std::int64_t riffSize = littleEndian32(header + 4);
    // riffSize counts from the form type, so it must cover those four bytes. The whole RIFF chunk,
    // its eight-byte header included, must also fit in the file.
    if (riffSize < 4 || riffSize > out.fileSize - kChunkHeader) {
        reason = "the SoundFont is truncated: it is shorter than its RIFF header says";
        return false;
    }
    std::vector<Chunk> lists;
    // Top-level chunks start after the 12-byte header and end where the RIFF size says, which may
    // be before the file's end.
    if (!listChunks(file, 12, kChunkHeader + riffSize, lists, reason))
        return false;
    bool haveSamples = false, havePresets = false;
    for (const Chunk& list : lists) {
        const std::string type = listType(file, list);
        // Lists of other types, and chunks that are not a LIST, are skipped.
        if (type == "INFO" && !readInfo(file, list, out, reason))
            return false;
        if (type == "sdta") {
            if (!readSampleData(file, list, out, reason))
                return false;
            haveSamples = true;
        }
        if (type == "pdta") {
            if (!readPresetData(file, list, out, reason))
                return false;
            havePresets = true;
        }
    }
    // Preset data is required, but missing sample data is only a warning.
    if (!havePresets) {
        reason = "the SoundFont has no preset data";
        return false;
    }
    if (!haveSamples)
        out.warnings.push_back("the SoundFont has no sample data");
    return true;
}

} // namespace kovwin::importer::soundfont
