#pragma once

#include "engine/settings/MGroupSettings.h"
#include "engine/settings/MInstrumentSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// One 32-bit field of the instrument's settings block or of a group's
// record, named by its word index: what the user model, its pending writes
// and the parameter table address.
namespace control {

enum class Scope : std::uint8_t { instrument, group };
enum class FieldType : std::uint8_t { real, integer };

struct Field {
    Scope scope;
    std::uint16_t word;
    FieldType type;
};

constexpr int kInstrumentWords = static_cast<int>(sizeof(MInstrumentSettings) / 4);
constexpr int kGroupWords = static_cast<int>(sizeof(MGroupSettings) / 4);

constexpr Field instrumentReal(std::size_t offset)
{
    return { Scope::instrument, static_cast<std::uint16_t>(offset / 4), FieldType::real };
}
constexpr Field instrumentInteger(std::size_t offset)
{
    return { Scope::instrument, static_cast<std::uint16_t>(offset / 4), FieldType::integer };
}
constexpr Field groupReal(std::size_t offset)
{
    return { Scope::group, static_cast<std::uint16_t>(offset / 4), FieldType::real };
}
constexpr Field groupInteger(std::size_t offset)
{
    return { Scope::group, static_cast<std::uint16_t>(offset / 4), FieldType::integer };
}

// A record's word as raw bits, and back.
template <typename Record>
std::uint32_t wordOf(const Record& record, int word)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, reinterpret_cast<const unsigned char*>(&record) + 4 * word, sizeof bits);
    return bits;
}
template <typename Record>
void setWord(Record& record, int word, std::uint32_t bits)
{
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + 4 * word, &bits, sizeof bits);
}

inline std::uint32_t bitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline std::uint32_t bitsOf(std::int32_t value)
{
    return static_cast<std::uint32_t>(value);
}
inline float realOf(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline std::int32_t integerOf(std::uint32_t bits)
{
    return static_cast<std::int32_t>(bits);
}

} // namespace control
