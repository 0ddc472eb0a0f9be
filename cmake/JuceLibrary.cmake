# JUCE's modules are compiled once into a static library that every KovWin
# target links, instead of once per executable.
#
# Debian's JUCE is stripped of its bundled codecs and web views: those come
# from the system through pkg-config, and the web browser and curl are off.
# The Windows cross-build has no FLAC or Ogg Vorbis (its import reports such
# samples as unreadable) and
# takes libpng and libjpeg from the static mingw builds that
# tools/build-windows.sh makes.
if(WIN32)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    set(KOVWIN_CODEC_LIBRARIES PNG::PNG JPEG::JPEG)
    set(KOVWIN_PLATFORM_JUCE_DEFINITIONS JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(KOVWIN_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
    set(KOVWIN_CODEC_LIBRARIES PkgConfig::KOVWIN_CODECS)
    set(KOVWIN_PLATFORM_JUCE_DEFINITIONS)
endif()

set(KOVWIN_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    ${KOVWIN_PLATFORM_JUCE_DEFINITIONS})

# kovwin_juce_library(NAME MODULES... [DEFINITIONS defs...]); a definition
# given here replaces the common one of the same name.
function(kovwin_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    set(common_definitions ${KOVWIN_JUCE_DEFINITIONS})
    foreach(definition IN LISTS ARG_DEFINITIONS)
        string(REGEX REPLACE "=.*" "" definition_name "${definition}")
        list(FILTER common_definitions EXCLUDE REGEX "^${definition_name}(=|$)")
    endforeach()
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${ARG_MODULES}
        PUBLIC juce::juce_recommended_config_flags)
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${name} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
    target_link_libraries(${name} PUBLIC ${KOVWIN_CODEC_LIBRARIES})
    target_compile_definitions(${name}
        PUBLIC ${common_definitions} ${ARG_DEFINITIONS}
        INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} SYSTEM
        INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_options(${name} PRIVATE -w)
    # In the sanitizer test build JUCE is the tests' platform, not the code
    # under test: compiled without the checks it builds in a fraction of the
    # time, and its allocations, copies and frees still pass through the
    # sanitizer's runtime. The fuzz build keeps them: its fuzzers drive
    # hostile layouts and images through JUCE's parsers and decoders.
    if(KOVWIN_SANITIZE AND NOT KOVWIN_FUZZ)
        target_compile_options(${name} PRIVATE -fno-sanitize=all)
    endif()
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

if(KOVWIN_PLUGIN)
    kovwin_juce_library(kovwin_juce MODULES
        juce::juce_audio_utils juce::juce_audio_processors juce::juce_audio_formats
        juce::juce_gui_extra juce::juce_gui_basics juce::juce_graphics
        juce::juce_data_structures juce::juce_events juce::juce_audio_basics juce::juce_core)
else()
    # Audio formats for the importers' sample decoders.
    kovwin_juce_library(kovwin_juce MODULES juce::juce_audio_formats juce::juce_audio_basics juce::juce_core)
endif()
