#pragma once

// The few POSIX module calls the host tests use, on Win32's module loader, so
// that the same tests open the Windows bundle. Only in the include path of
// the Windows build.

#include <windows.h>

#include <string>

#define RTLD_NOW 0
#define RTLD_LOCAL 0

namespace kovwin::host::windows {
inline std::string& lastModuleError()
{
    static std::string text;
    return text;
}
} // namespace kovwin::host::windows

inline void* dlopen(const char* path, int)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), length);
    HMODULE module = LoadLibraryW(wide.c_str());
    if (module == nullptr)
        kovwin::host::windows::lastModuleError() = "LoadLibraryW failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

inline void* dlsym(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

inline const char* dlerror()
{
    return kovwin::host::windows::lastModuleError().c_str();
}
