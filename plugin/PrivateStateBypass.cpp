#include "plugin/PrivateStateBypass.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace kovwin {
namespace {

// The section's tree type and the property the wrapper keeps the bypass in.
constexpr char kTreeType[] = "JUCEPrivateData";
constexpr char kBypassName[] = "Bypass";

// The type byte that starts each value in JUCE's binary value stream.
enum class ValueType : std::uint8_t {
    int32 = 1,
    boolTrue = 2,
    boolFalse = 3,
    float64 = 4,
    string = 5,
    int64 = 6,
    array = 7,
    binary = 8,
    undefined = 9,
};

// A compressed integer is a byte holding how many little-endian bytes follow
// (at most four), with the sign in its top bit.
constexpr std::uint8_t kCompressedIntMaxBytes = 4;

// The tree's bytes, consumed from the front; every read checks what is left.
class Cursor {
public:
    Cursor(const unsigned char* bytes, std::size_t size) : at(bytes), left(size) {}

    bool atEnd() const { return left == 0; }

    bool byte(std::uint8_t& value)
    {
        if (left == 0)
            return false;
        value = *at;
        advance(1);
        return true;
    }

    // Little-endian, as JUCE's streams write on every platform.
    bool littleEndian(std::size_t bytes, std::uint32_t& value)
    {
        if (bytes > left || bytes > sizeof value)
            return false;
        value = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            value |= std::uint32_t(at[i]) << (8 * i);
        advance(bytes);
        return true;
    }

    // A count or size: JUCE's reader takes any with the sign bit, more than
    // four bytes or a value past int's range as another number, so none of
    // them is one JUCE wrote.
    bool count(std::size_t& value)
    {
        std::uint8_t bytes = 0;
        std::uint32_t raw = 0;
        if (!byte(bytes) || bytes > kCompressedIntMaxBytes || !littleEndian(bytes, raw)
            || raw > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
            return false;
        value = raw;
        return true;
    }

    // A NUL-terminated name of ASCII characters, at least one. (JUCE decodes
    // names as UTF-8 and would take some other bytes for "Bypass".)
    bool name(const unsigned char*& text, std::size_t& length)
    {
        const void* nul = std::memchr(at, 0, left);
        if (nul == nullptr)
            return false;
        text = at;
        length = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - at);
        for (std::size_t i = 0; i < length; ++i)
            if (text[i] > 0x7F)
                return false;
        advance(length + 1);
        return length > 0;
    }

    bool skip(std::size_t bytes)
    {
        if (bytes > left)
            return false;
        advance(bytes);
        return true;
    }

private:
    void advance(std::size_t bytes)
    {
        at += bytes;
        left -= bytes;
    }

    const unsigned char* at;
    std::size_t left;
};

bool isNamed(const unsigned char* text, std::size_t length, const char* expected)
{
    return length == std::strlen(expected) && std::memcmp(text, expected, length) == 0;
}

// The payload size JUCE writes for a value type; -1 for a type whose payload
// JUCE's reader sizes from the value's size field.
int fixedPayload(ValueType type)
{
    switch (type) {
    case ValueType::int32:
        return 4;
    case ValueType::boolTrue:
    case ValueType::boolFalse:
        return 0;
    case ValueType::float64:
    case ValueType::int64:
        return 8;
    case ValueType::string:
    case ValueType::array:
    case ValueType::binary:
    case ValueType::undefined:
        break;
    }
    return -1;
}

// One property's value. asSwitch takes a bool's value, or an int's as JUCE's
// conversion to bool gives it; other values leave it empty. False when the
// value's bytes are not what JUCE writes. An array is refused: JUCE's reader
// takes its elements one by one rather than by its size.
bool readValue(Cursor& in, std::optional<bool>& asSwitch)
{
    asSwitch.reset();
    std::size_t size = 0;
    if (!in.count(size))
        return false;
    if (size == 0)
        return true; // a void value, nothing follows
    std::uint8_t typeByte = 0;
    if (!in.byte(typeByte))
        return false;
    const auto type = static_cast<ValueType>(typeByte);
    const std::size_t payload = size - 1;
    const int fixed = fixedPayload(type);
    if (type == ValueType::array || (fixed >= 0 && payload != static_cast<std::size_t>(fixed)))
        return false;
    if (type == ValueType::boolTrue || type == ValueType::boolFalse) {
        asSwitch = type == ValueType::boolTrue;
        return true;
    }
    if (type == ValueType::int32) {
        std::uint32_t value = 0;
        if (!in.littleEndian(payload, value))
            return false;
        asSwitch = value != 0;
        return true;
    }
    return in.skip(payload);
}

} // namespace

std::optional<bool> readBypassFromPrivateState(const void* data, std::size_t size)
{
    if (data == nullptr)
        return std::nullopt;
    Cursor in(static_cast<const unsigned char*>(data), size);
    const unsigned char* text = nullptr;
    std::size_t length = 0;
    std::size_t properties = 0;
    if (!in.name(text, length) || !isNamed(text, length, kTreeType) || !in.count(properties))
        return std::nullopt;
    // Each property takes at least three bytes, so a forged count ends with
    // the data.
    std::optional<bool> bypass;
    for (std::size_t p = 0; p < properties; ++p) {
        std::optional<bool> value;
        if (!in.name(text, length))
            return std::nullopt;
        const bool isBypass = isNamed(text, length, kBypassName);
        if (!readValue(in, value) || (isBypass && (bypass.has_value() || !value.has_value())))
            return std::nullopt;
        if (isBypass)
            bypass = value;
    }
    std::size_t children = 0;
    if (!in.count(children) || children != 0 || !in.atEnd())
        return std::nullopt;
    return bypass;
}

} // namespace kovwin
