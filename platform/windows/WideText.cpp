/*
 * Converts between UTF-8 and UTF-16 with two calls each, one to measure and one to fill, and
 * returns empty for empty, oversized or invalid input.
 */
#include "platform/windows/WideText.h"

#include <climits>

#include <windows.h>

namespace platform {

std::wstring widenUtf8(const std::string& text)
{
    // Sizes above INT_MAX cannot pass as the int length the Win32 calls take.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(text.size());
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide <= 0)
        return {};
    // With an explicit input length no terminator is counted, so the string gets exactly the
    // measured characters and no trailing NUL.
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, result.data(), wide);
    return result;
}

std::string narrowToUtf8(const std::wstring& text)
{
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(text.size());
    const int narrow = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0)
        return {};
    std::string result(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), narrow, nullptr, nullptr);
    return result;
}

} // namespace platform
