/*
 * Reads a SoundFont sample's frames from the file only when asked. The file is opened on the first
 * read, and each little-endian 16-bit point becomes a signed integer, widened with its low byte
 * when the layout has 24-bit data. Output is interleaved by channel. makeSampleFrames builds a
 * source from a shared layout and each channel's first data point. One mutex guards the open
 * handle and the two scratch buffers across reads.
 */
#include "import/soundfont/SampleFrames.h"

#include "import/soundfont/FileHandle.h"

#include <mutex>
#include <optional>
#include <vector>

namespace kovwin::importer::soundfont {
namespace {

class SampleFrames final : public FrameSource {
public:
    SampleFrames(std::shared_ptr<const SampleDataLayout> layout, std::int64_t frames, std::int64_t leftStart,
        std::int64_t rightStart)
        : layout_(std::move(layout)), frames_(frames), starts_{leftStart, rightStart}
    {
    }

    // Any thread but the audio thread; calls on one source take turns.
    bool read(std::int64_t first, std::int64_t count, std::int32_t* out) const override
    {
        // Compares count with frames_ - first instead of adding the two, so a huge count cannot
        // overflow. first equal to frames_ with count 0 still passes and reads nothing.
        if (first < 0 || count < 0 || first > frames_ || count > frames_ - first)
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!file_.has_value()) {
            file_.emplace();
            // The offsets were worked out from the file as parsed, so a file whose size has
            // changed is refused. On failure the handle is dropped, so the next read tries to open
            // it again.
            if (!file_->open(layout_->path) || file_->size() != layout_->fileSize) {
                file_.reset();
                return false;
            }
        }
        // A right start of -1 marks a mono source; otherwise out takes two values per frame, left
        // then right.
        const int channels = starts_[1] >= 0 ? 2 : 1;
        const auto points = static_cast<std::size_t>(count);
        words_.resize(2 * points);
        lowBytes_.resize(points);
        for (int channel = 0; channel < channels; ++channel) {
            const std::int64_t point = starts_[channel] + first;
            // Each point is two bytes, so a channel's words start at twice its point index past
            // the 16-bit data.
            if (!file_->readAt(layout_->sampleDataOffset + 2 * point, words_.data(), words_.size()))
                return false;
            const bool wide = layout_->lowByteOffset >= 0;
            if (wide && !file_->readAt(layout_->lowByteOffset + point, lowBytes_.data(), points))
                return false;
            for (std::size_t i = 0; i < points; ++i) {
                // The two bytes are joined little-endian and read as signed. With low bytes the
                // value becomes the top of a 24-bit one: high -1 and low 0x80 give -256 + 128 =
                // -128.
                const auto high = static_cast<std::int16_t>(words_[2 * i] | (words_[2 * i + 1] << 8));
                // Frame i of channel c lands at i * channels + c.
                out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)]
                    = wide ? high * 256 + lowBytes_[i] : high;
            }
        }
        return true;
    }

private:
    std::shared_ptr<const SampleDataLayout> layout_;
    std::int64_t frames_;
    std::int64_t starts_[2];
    // Mutable so the const read can lock, open the file and keep its buffers; repeated reads of
    // the same length reuse their storage.
    mutable std::mutex mutex_;
    mutable std::optional<FileHandle> file_;
    mutable std::vector<std::uint8_t> words_;
    mutable std::vector<std::uint8_t> lowBytes_;
};

} // namespace

std::shared_ptr<const FrameSource> makeSampleFrames(std::shared_ptr<const SampleDataLayout> layout,
    std::int64_t frames, std::int64_t leftStart, std::int64_t rightStart)
{
    return std::make_shared<SampleFrames>(std::move(layout), frames, leftStart, rightStart);
}

} // namespace kovwin::importer::soundfont
