# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix-threads
# compilers: the win32-threads ones have no std::mutex, which JUCE needs).
#
# -DKOVWIN_WINDOWS_DEPS=<prefix> names the folder holding the static mingw
# builds of libpng, libjpeg-turbo and GoogleTest (tools/build-windows.sh
# makes it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOVWIN_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
if(KOVWIN_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${KOVWIN_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# JUCE's CMake support and its juceaide are the build machine's own: they
# only generate files, so the native ones serve the cross-build as they are.
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "")

# Static C and C++ runtimes and libraries: the module then needs no mingw
# DLLs beside it, and the import library of zlib cannot clash with the static
# one ("multiple definition of deflate").
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Debug objects of JUCE's modules pass the section limit of the default COFF format.
set(CMAKE_C_FLAGS_DEBUG_INIT "-g -Wa,-mbig-obj")
set(CMAKE_CXX_FLAGS_DEBUG_INIT "-g -Wa,-mbig-obj")
