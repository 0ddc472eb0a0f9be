#include "platform/ModulePath.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace platform {

namespace {
// Any function of this module serves to find it; this one is ours alone.
void moduleAnchor() {}
} // namespace

std::string modulePath()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&moduleAnchor), &module))
        return {};
    // Long paths can pass MAX_PATH: grow the buffer until the name fits.
    std::wstring name(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 6; ++attempt) {
        const DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return {};
        if (length < name.size()) {
            name.resize(length);
            return narrowToUtf8(name);
        }
        name.resize(name.size() * 2);
    }
    return {};
}

} // namespace platform
