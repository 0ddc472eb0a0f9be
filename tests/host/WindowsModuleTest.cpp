// The exports a Windows VST3 host looks for in the module.
#ifdef _WIN32
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(HostIdentity, ModuleExportsTheWindowsEntryPoints)
{
    kovwin::host::BundleSandbox sandbox;
    HMODULE module = LoadLibraryW(sandbox.moduleFile().getFullPathName().toWideCharPointer());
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
