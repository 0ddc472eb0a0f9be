# Flags every KovWin target shares: warnings on, no fast-math, sanitizers when asked.
function(kovwin_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    # mingw's math.h hides M_PI and its kin in strict C++17 unless asked.
    if(WIN32)
        target_compile_definitions(${target} PRIVATE _USE_MATH_DEFINES)
    endif()
endfunction()

# Several values of the engine and the convolution are exact: keep the
# compiler from fusing multiplies and adds behind our back.
function(kovwin_exact_float target)
    target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
endfunction()

# The thread checks of the streaming and load tests; known deliberate races
# are listed with their reasons in tests/tsan-suppressions.txt.
if(KOVWIN_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

if(KOVWIN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# The checking builds: platform::Mutex ends the process when a realtime
# thread (the audio thread inside a block) takes it with a blocking lock, and
# an entry whose rule is "message thread" ends it when called on another
# (kovwin::expectMessageThread), so the tests these builds run find any
# broken thread rule.
if(KOVWIN_SANITIZE OR KOVWIN_TSAN)
    add_compile_definitions(KOVWIN_CHECK_THREAD_RULES)
endif()

# Collect the sources of a folder (and its subfolders) so that new files need
# no edit of a shared list.
function(kovwin_glob_sources out_var)
    set(result)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
        list(APPEND result ${found})
    endforeach()
    set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# kovwin_library(NAME DIRS dirs... [LINKS libs...]): a static library of every
# source below DIRS.
function(kovwin_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
    kovwin_glob_sources(sources ${ARG_DIRS})
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    kovwin_target_defaults(${name})
endfunction()
