// The exports a Windows VST3 host looks for in the module.
#ifdef _WIN32
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

// Loads the module as code and checks that GetPluginFactory, InitDll and ExitDll are exported. It
// then calls InitDll and ExitDll once each and expects both to return true.
TEST(HostIdentity, ModuleExportsTheWindowsEntryPoints)
{
    kovwin::host::BundleSandbox sandbox;
    HMODULE module = LoadLibraryW(sandbox.moduleFile().getFullPathName().toWideCharPointer());
    // GetLastError is streamed so that a failed load reports the system's error code.
    ASSERT_NE(module, nullptr) << GetLastError();
    for (const char* symbol : { "GetPluginFactory", "InitDll", "ExitDll" })
        EXPECT_NE(GetProcAddress(module, symbol), nullptr) << symbol;
    using ModuleFunction = bool (*)();
    auto initDll = reinterpret_cast<ModuleFunction>(reinterpret_cast<void*>(GetProcAddress(module, "InitDll")));
    auto exitDll = reinterpret_cast<ModuleFunction>(reinterpret_cast<void*>(GetProcAddress(module, "ExitDll")));
    ASSERT_NE(initDll, nullptr);
    ASSERT_NE(exitDll, nullptr);
    EXPECT_TRUE(initDll());
    EXPECT_TRUE(exitDll());
    FreeLibrary(module);
}
#endif

#ifdef _WIN32
#include <string>
#include <vector>

namespace {
// Reads one named string from the version block's StringFileInfo table under this fixed key. It
// returns an empty string when the entry is missing, so the comparison fails instead of
// dereferencing null.
std::wstring versionString(const std::vector<char>& info, const wchar_t* name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || value == nullptr)
        return {};
    return static_cast<const wchar_t*>(value);
}
} // namespace

// Reads the version resource from the module file, checks its fixed fields, string fields and
// translation entry, and checks that a manifest resource is present.
TEST(HostIdentity, ModuleCarriesItsVersionResourceAndManifest)
{
    kovwin::host::BundleSandbox sandbox;
    const std::wstring path = sandbox.moduleFile().getFullPathName().toWideCharPointer();
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength));
    // Each fixed-info word packs two 16-bit parts. For 2.9.3, the MS word is (2 << 16) | 9 and the
    // LS word is (3 << 16) | 0.
    EXPECT_EQ(fixed->dwFileVersionMS, (2u << 16) | 9u);
    EXPECT_EQ(fixed->dwFileVersionLS, 3u << 16);
    EXPECT_EQ(fixed->dwProductVersionMS, (2u << 16) | 9u);
    EXPECT_TRUE(versionString(info, L"CompanyName") == L"Quorvane");
    EXPECT_TRUE(versionString(info, L"FileDescription") == L"Wendrel");
    EXPECT_TRUE(versionString(info, L"ProductName") == L"Wendrel");
    EXPECT_TRUE(versionString(info, L"FileVersion") == L"2.9.3");

    WORD* translation = nullptr;
    UINT translationLength = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &translationLength));
    // A translation entry is two WORDs, so at least 4 bytes are needed before the first entry can
    // be read.
    ASSERT_GE(translationLength, 4u);
    EXPECT_EQ(translation[0], 0x409);
    EXPECT_EQ(translation[1], 1252);

    // The module is loaded as a data file only, so none of its code runs while its resources are
    // searched.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(24)), nullptr) << "no DLL manifest";
    FreeLibrary(module);
}
#endif
