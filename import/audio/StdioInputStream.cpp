/*
 * Wraps a C stdio file as a juce::InputStream: open fixes the length once, read and setPosition
 * keep position in step with the file, and the destructor closes it.
 */
#include "import/audio/StdioInputStream.h"

#include "platform/Utf8File.h"

namespace kovwin::importer {

std::unique_ptr<StdioInputStream> StdioInputStream::open(const std::string& path)
{
    std::FILE* file = platform::openUtf8File(path, "rb");
    if (file == nullptr)
        return nullptr;
    const std::int64_t size = platform::fileSize(file);
    // A file whose size cannot be read is refused, since length is fixed here and never updated.
    if (size < 0) {
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<StdioInputStream>(new StdioInputStream(file, size));
}

StdioInputStream::~StdioInputStream()
{
    std::fclose(stream);
}

bool StdioInputStream::isExhausted()
{
    return position >= length;
}

int StdioInputStream::read(void* destBuffer, int maxBytesToRead)
{
    if (maxBytesToRead <= 0)
        return 0;
    const std::size_t got = std::fread(destBuffer, 1, static_cast<std::size_t>(maxBytesToRead), stream);
    // Advanced by the bytes actually read, which fall short at end of file or on an error.
    position += static_cast<juce::int64>(got);
    return static_cast<int>(got);
}

bool StdioInputStream::setPosition(juce::int64 newPosition)
{
    if (newPosition < 0)
        newPosition = 0;
    // Position changes only when the seek succeeds; a negative request seeks to 0.
    if (!platform::seekFile(stream, newPosition, SEEK_SET))
        return false;
    position = newPosition;
    return true;
}

} // namespace kovwin::importer
