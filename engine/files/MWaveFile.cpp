#include "engine/files/MWaveFile.h"
#include "engine/files/AbandonableReads.h"

#include "engine/dsp/SampleScales.h"
#include "platform/LittleEndian.h"
#include "platform/Utf8File.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

// Every read other than 16-bit data into int16 goes through this area in
// pieces: 44100 frames of 24-bit stereo. Any read size works with it.
constexpr std::int64_t kConversionScratchBytes = 264600;
// Reads straight into the destination go in pieces of at most this size, so
// that a load being abandoned stops within one piece of a long sample.
constexpr std::int64_t kDirectPieceBytes = std::int64_t{16} << 20;

// One area per reading thread: the loading threads of several instances and
// the streaming thread read different files at the same time. Reads happen
// only on those threads, never on the audio thread, so the lazy allocation is
// allowed.
unsigned char* conversionScratch()
{
    thread_local std::unique_ptr<unsigned char[]> area;
    if (!area)
        area.reset(new unsigned char[kConversionScratchBytes]);
    return area.get();
}

constexpr std::uint64_t kChunkHeaderBytes = 8;
constexpr std::uint64_t kFormatChunkBytes = 16;
// "smpl": unity note at 12, loop count at 28, loop records of 24 bytes from 36
// with start at record offset 8 and end at record offset 12.
constexpr std::uint64_t kSampleUnityNoteOffset = 12;
constexpr std::uint64_t kSampleLoopCountOffset = 28;
constexpr std::uint64_t kSampleFirstLoopOffset = 36;
constexpr std::uint64_t kSampleLoopRecordBytes = 24;
constexpr std::uint16_t kFormatIntegerPcm = 1;

using platform::littleEndian16;
using platform::littleEndian32;

std::int32_t signed32(const unsigned char* bytes)
{
    return static_cast<std::int32_t>(littleEndian32(bytes));
}

bool readExactly(std::FILE* stream, void* dst, std::size_t bytes)
{
    return readUnlessAbandoned(dst, bytes, stream) == bytes;
}

// The stored sample as a signed value of its own width.
std::int32_t storedSample(const unsigned char* bytes, int width)
{
    switch (width) {
    case 1: return static_cast<std::int32_t>(bytes[0]) - 128;
    case 2: return static_cast<std::int16_t>(littleEndian16(bytes));
    case 3: {
        const std::uint32_t raw = bytes[0] | (bytes[1] << 8) | (static_cast<std::uint32_t>(bytes[2]) << 16);
        return static_cast<std::int32_t>(raw << 8) >> 8;
    }
    default: return signed32(bytes);
    }
}

std::int16_t toInt16(std::int32_t value, int width)
{
    switch (width) {
    case 1: return static_cast<std::int16_t>(value * 256);
    case 2: return static_cast<std::int16_t>(value);
    case 3: return static_cast<std::int16_t>(value / 256);
    default: return static_cast<std::int16_t>(value / 65536);
    }
}

float toFloat(std::int32_t value, int width)
{
    switch (width) {
    case 1: return static_cast<float>(value) / kInt8FullScale;
    case 2: return static_cast<float>(value) / kInt16FullScale;
    case 3: return static_cast<float>(value) / kInt24FullScale;
    default: return static_cast<float>(static_cast<double>(value) / kInt32FullScale);
    }
}

template <typename Value>
void convertSamples(const unsigned char* src, Value* dst, std::int64_t values, int width)
{
    for (std::int64_t i = 0; i < values; ++i, src += width) {
        const std::int32_t sample = storedSample(src, width);
        if constexpr (std::is_same_v<Value, std::int16_t>)
            dst[i] = toInt16(sample, width);
        else
            dst[i] = toFloat(sample, width);
    }
}

} // namespace

MWaveFile::~MWaveFile()
{
    close();
}

void MWaveFile::resetHeader()
{
    walkedFileSize = -1;
    rate = 44100;
    channelCount = 2;
    bytesPerSample = 0;
    blockSize = 0;
    dataOffset = 0;
    frameCount = 0;
    unityNoteFound = false;
    unity = 0;
    loopFound = false;
    firstLoopStart = 0;
    firstLoopEnd = 0;
    cursor = 0;
}

bool MWaveFile::open(const std::string& filePath, std::FILE*, std::int64_t)
{
    close();
    path = filePath;
    resetHeader();
    stream = platform::openUtf8File(path, "rb");
    if (stream == nullptr)
        return false;
    if (!walkChunks()) {
        close();
        resetHeader();
        return false;
    }
    walkedFileSize = platform::fileSize(stream);
    seek(0);
    return true;
}

void MWaveFile::reopen()
{
    if (isOpen() || path.empty())
        return;
    if (walkedFileSize >= 0) {
        stream = platform::openUtf8File(path, "rb");
        if (stream != nullptr && platform::fileSize(stream) == walkedFileSize
            && std::setvbuf(stream, nullptr, _IONBF, 0) == 0) {
            seek(0);
            return;
        }
        close();
    }
    open(std::string(path), nullptr, 0);
}

void MWaveFile::close()
{
    if (stream != nullptr) {
        std::fclose(stream);
        stream = nullptr;
    }
}

bool MWaveFile::walkChunks()
{
    const std::int64_t size = platform::fileSize(stream);
    unsigned char riff[12];
    if (size < 12 || !readExactly(stream, riff, sizeof riff))
        return false;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;

    // Sizes are unsigned and everything is bounded by the real file size, so
    // every step moves forward and the walk ends at the end of the file even
    // when the RIFF size is a 0xFFFFFFFF placeholder.
    const std::uint64_t fileBytes = static_cast<std::uint64_t>(size);
    const std::uint64_t riffEnd = kChunkHeaderBytes + littleEndian32(riff + 4);
    bool formatFound = false;
    bool dataFound = false;
    std::uint64_t pos = 12;
    while (pos < riffEnd && pos + kChunkHeaderBytes <= fileBytes) {
        unsigned char header[kChunkHeaderBytes];
        if (!platform::seekFile(stream, static_cast<std::int64_t>(pos), SEEK_SET)
            || !readExactly(stream, header, sizeof header))
            break;
        const std::uint32_t chunkSize = littleEndian32(header + 4);
        const std::uint64_t bodyStart = pos + kChunkHeaderBytes;
        const std::uint64_t bodyAvailable = std::min<std::uint64_t>(chunkSize, fileBytes - bodyStart);

        if (std::memcmp(header, "fmt ", 4) == 0) {
            // A format change after the data would reinterpret frames already counted.
            if (dataFound || !readFormatChunk(bodyAvailable))
                return false;
            formatFound = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!formatFound)
                return false;
            dataOffset = static_cast<std::int64_t>(bodyStart);
            frameCount = static_cast<std::int64_t>(bodyAvailable / static_cast<std::uint64_t>(blockSize));
            dataFound = true;
        } else if (std::memcmp(header, "smpl", 4) == 0) {
            readSampleChunk(bodyAvailable);
        }
        // Odd-sized chunks are followed by one pad byte.
        pos = bodyStart + chunkSize + (chunkSize & 1u);
    }
    return formatFound && dataFound && frameCount >= 1;
}

bool MWaveFile::readFormatChunk(std::uint64_t bytesAvailable)
{
    unsigned char body[kFormatChunkBytes];
    if (bytesAvailable < kFormatChunkBytes || !readExactly(stream, body, sizeof body))
        return false;
    const std::uint16_t formatTag = littleEndian16(body);
    const std::uint16_t channelsField = littleEndian16(body + 2);
    const std::uint32_t rateField = littleEndian32(body + 4);
    const std::uint16_t blockAlign = littleEndian16(body + 12);
    const std::uint16_t bits = littleEndian16(body + 14);

    // Float, extensible and compressed formats are refused, as are layouts the
    // readers and the voices' two-channel buffers cannot hold.
    if (formatTag != kFormatIntegerPcm || (channelsField != 1 && channelsField != 2))
        return false;
    if (rateField == 0 || rateField > 0x7FFFFFFFu)
        return false;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    const std::int32_t width = bits / 8;
    const std::int64_t packedBlock = static_cast<std::int64_t>(channelsField) * width;
    if (blockAlign != 0 && blockAlign != packedBlock)
        return false;

    rate = static_cast<std::int32_t>(rateField);
    channelCount = channelsField;
    bytesPerSample = width;
    blockSize = packedBlock;
    return true;
}

void MWaveFile::readSampleChunk(std::uint64_t bytesAvailable)
{
    unsigned char body[kSampleFirstLoopOffset + kSampleLoopRecordBytes] = {};
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(bytesAvailable, sizeof body));
    if (wanted <= kSampleUnityNoteOffset || !readExactly(stream, body, wanted))
        return;
    unityNoteFound = true;
    unity = static_cast<std::int8_t>(body[kSampleUnityNoteOffset]);
    if (wanted < kSampleLoopCountOffset + 4)
        return;
    // Only a loop whose record is present in the file counts as declared.
    const std::int32_t loopCount = signed32(body + kSampleLoopCountOffset);
    if (loopCount > 0 && wanted >= kSampleFirstLoopOffset + kSampleLoopRecordBytes) {
        loopFound = true;
        firstLoopStart = signed32(body + kSampleFirstLoopOffset + 8);
        firstLoopEnd = signed32(body + kSampleFirstLoopOffset + 12);
    }
}

void MWaveFile::seek(std::int64_t frame)
{
    if (!isOpen())
        return;
    cursor = (frame >= 0 && frame <= frameCount) ? frame : frameCount;
    placeStreamAtCursor();
}

void MWaveFile::placeStreamAtCursor()
{
    if (!platform::seekFile(stream, dataOffset + cursor * blockSize, SEEK_SET))
        cursor = frameCount;
}

std::int64_t MWaveFile::readInt16(std::int16_t* dst, std::int64_t frames)
{
    return readFrames(dst, frames);
}

std::int64_t MWaveFile::readFloat(float* dst, std::int64_t frames)
{
    return readFrames(dst, frames);
}

template <typename Value>
std::int64_t MWaveFile::readFrames(Value* dst, std::int64_t frames)
{
    if (!isOpen() || dst == nullptr || frames <= 0 || blockSize <= 0)
        return 0;
    const std::int64_t wanted = std::min(frames, frameCount - cursor);
    if (wanted <= 0)
        return 0;

    // 16-bit data read as int16 needs no conversion: it goes straight into
    // dst (the format is little-endian like the machines we build for).
    const bool direct = std::is_same_v<Value, std::int16_t> && bytesPerSample == 2;
    const std::int64_t pieceFrames = std::min(wanted, (direct ? kDirectPieceBytes : kConversionScratchBytes) / blockSize);
    unsigned char* scratch = direct ? nullptr : conversionScratch();

    std::int64_t delivered = 0;
    while (delivered < wanted) {
        const std::int64_t piece = std::min(pieceFrames, wanted - delivered);
        Value* out = dst + delivered * channelCount;
        void* target = direct ? static_cast<void*>(out) : static_cast<void*>(scratch);
        const std::size_t bytesRead = readUnlessAbandoned(target, static_cast<std::size_t>(piece * blockSize), stream);
        const std::int64_t framesRead = static_cast<std::int64_t>(bytesRead) / blockSize;
        if (!direct)
            convertSamples(scratch, out, framesRead * channelCount, bytesPerSample);
        delivered += framesRead;
        cursor += framesRead;
        if (framesRead < piece) {
            // The file shrank under us: keep the stream on a frame boundary.
            placeStreamAtCursor();
            break;
        }
    }
    return delivered;
}
