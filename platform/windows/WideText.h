#pragma once

#include <string>

namespace platform {

// Conversions between the engine's UTF-8 text and the UTF-16 that the Win32
// wide-character calls take. Invalid input gives an empty string.
std::wstring widenUtf8(const std::string& text);
std::string narrowToUtf8(const std::wstring& text);

} // namespace platform
