# JUCE's VST3 wrapper, built from a patched copy of Debian's module source.
#
# Why, for each patch, applied in this order:
# - juce-vst3-state-tail.patch: Debian's JUCE 7.0.5 wrapper trusts the size
#   field of the "JUCEPrivateData" section at the end of a saved state
#   (JuceVST3Component::setStateInformation). A project file is outside
#   input: a size too large, negative or wrapping makes the wrapper read
#   outside the state (heap overflow, use after free, wild reads) and hand
#   the processor a size larger than the data. The patch makes it check that
#   the section fits in the data and restore nothing when it does not, and
#   compare the identifier as bytes rather than decode it as UTF-8 past the
#   end.
# - juce-vst3-host-thread.patch: on Linux, until a host shows an editor,
#   JUCE's message thread is a thread of the wrapper's own, yet the wrapper
#   called the edit controller and the host's component handler from it
#   whenever a parameter changed there, racing the host's own calls (and a
#   host still building its parameter list). Such changes now go the way
#   changes from any other thread go: out through the processor's output
#   parameter changes, which the host hands to the controller on its thread.
# - juce-vst3-bypass-state.patch: the wrapper saved the bypass in that
#   section only when it had added the bypass parameter itself, so with the
#   processor's own a restored project lost its bypass, and the edit
#   controller, which copies the processor's values after a restore, showed
#   a bypassed instrument as playing. It now saves the bypass in the same
#   bytes for the processor's own, and reads it back with
#   kovwin::readBypassFromPrivateState (plugin/PrivateStateBypass.h), a strict
#   and bounded reader, instead of ValueTree::readFromData, which sizes memory
#   from the section's counts and recurses as deep as it nests.
# - juce-vst3-realtime-mark.patch: JuceVST3Component::process applies the
#   block's input parameter changes (host automation) before it calls the
#   processor, even while processing is suspended, so the processor's
#   parameter callbacks run on the host's audio thread outside
#   processBlock. The patch marks the whole call as realtime
#   (platform/RealtimeThread.h; the wrapper target takes kovwin_platform and
#   the project root, below): parameter writes there take the user model's
#   wait-free path, and the checking builds catch any blocking lock of ours
#   made on that thread.
# - juce-vst3-host-thread-export.patch: the processor must tell the host's
#   thread from the wrapper's own as the host-thread patch does (it tells
#   the host of a parameter change at once only there); the wrapper installs
#   that test (kovwin::installHostThreadTest, plugin/HostThread.h) as the
#   module loads, so there is one test, not a second guess.
# - juce-vst3-flat-output-bus.patch: the wrapper checks the host's output
#   buses against the processor's layout and silenced every output when they
#   differed. Some hosts activate all sixteen buses but pass one flat bus of
#   32 channels (or of 2) and never set an arrangement; they heard nothing.
#   Such outputs now take the processor's channels in order across the
#   host's buses (kovwin::copyToFlatOutputs, plugin/FlatOutputChannels.h),
#   surplus host channels zeroed; a host that arranges the buses goes the
#   wrapper's own way, unchanged. A block longer than the one prepared for
#   would overrun the wrapper's scratch channels and gets silence instead,
#   and a bus list with a negative count or a missing array is taken as no
#   outputs rather than walked.
# - juce-vst3-owned-block-buffer.patch: every block, the wrapper made the
#   processor's buffer refer to its channels, and a buffer of 32 channels or
#   more allocates the array of them on the heap: with sixteen stereo buses
#   each block allocated and freed on the host's audio thread, on either
#   path above. A processor without inputs now renders into a buffer the
#   wrapper owns, sized for every output bus as processing is prepared and
#   only cut to the block after, then copied to the host's buses as the
#   wrapper's remapping copies them (or in order, as above). A processor with
#   inputs goes the wrapper's own way.
# - juce-vst3-controller-values.patch: the edit controller kept its own copy
#   of every value, changed only by the host's calls, by the user's edits
#   told on the host's thread and by a restored state; a load's values never
#   reached it, so hosts that read getParamNormalized (after a program
#   change, at each save) saved the previous instrument's values beside the
#   new instrument and applied them again on reopening. The controller now
#   answers the processor's own values (and its current program), and a
#   program change told by the processor (updateHostDisplay with
#   programChanged, sent after every load) is no longer an edit of the
#   program parameter, unless the processor marks its state changed with it
#   (nonParameterStateChanged: the user chose the instrument in the
#   plug-in's window, which a host that marks its project changed only on an
#   edit, such as Qtractor, must hear as one to save it): it restarts the
#   host's values
#   (restartComponent(kParamValuesChanged), on JUCE's message thread as the
#   wrapper delivers every restart) and has the next block with output
#   parameter changes report every value but the program, read then, so a
#   value the host set meanwhile is never reported back over. Once the host
#   has set its component handler and the processor is connected, the host
#   hears a restart of the values on its own thread (the processor's first
#   load may have moved them before), with any restart asked for before the
#   handler was set. A host's value
#   set on the controller is compared with the processor's, not with the
#   copy.
#
# The patches are written for JUCE 7.0.5's wrapper (KOVWIN_JUCE_VERSION, the
# version the top CMakeLists.txt asks for exactly) and apply without fuzz: a
# hunk that does not match exactly stops the configure step rather than land
# somewhere else.
#
# The module folder is copied into the build folder at configure time and
# patched there; Debian's files are never touched. Every build (Linux,
# sanitizers, fuzzing, the mingw cross-build) compiles the copy, since all
# take the wrapper from the same juce::juce_audio_plugin_client_VST3 target.

set(kovwin_wrapper_patches
    ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-state-tail.patch
    ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-host-thread.patch
    ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-bypass-state.patch
    ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-realtime-mark.patch
    ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-host-thread-export.patch
    ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-flat-output-bus.patch
    ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-owned-block-buffer.patch
    ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-controller-values.patch)
get_target_property(kovwin_client_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(kovwin_client_source ${kovwin_client_modules}/juce_audio_plugin_client)
set(kovwin_client_copy ${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kovwin_wrapper_patches})

# The copy is made again when a patch, the way they are applied or Debian's
# wrapper changes.
set(kovwin_patch_options --forward --batch --fuzz=0 -p1)
file(SHA256 ${kovwin_client_source}/VST3/juce_VST3_Wrapper.cpp kovwin_patch_hash)
string(SHA256 kovwin_patch_hash "${kovwin_patch_hash}${kovwin_patch_options}")
foreach(kovwin_patch IN LISTS kovwin_wrapper_patches)
    file(SHA256 ${kovwin_patch} kovwin_one_hash)
    string(SHA256 kovwin_patch_hash "${kovwin_patch_hash}${kovwin_one_hash}")
endforeach()
set(kovwin_patch_stamp ${kovwin_client_copy}/.kovwin-patch-${kovwin_patch_hash})
if(NOT EXISTS ${kovwin_patch_stamp})
    find_program(KOVWIN_PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE ${kovwin_client_copy})
    file(COPY ${kovwin_client_source} DESTINATION ${CMAKE_BINARY_DIR}/juce-patched)
    foreach(kovwin_patch IN LISTS kovwin_wrapper_patches)
        execute_process(COMMAND ${KOVWIN_PATCH_PROGRAM} ${kovwin_patch_options} -i ${kovwin_patch}
            WORKING_DIRECTORY ${kovwin_client_copy}
            RESULT_VARIABLE kovwin_patch_result
            OUTPUT_VARIABLE kovwin_patch_output
            ERROR_VARIABLE kovwin_patch_output)
        if(NOT kovwin_patch_result EQUAL 0)
            message(FATAL_ERROR "Cannot apply ${kovwin_patch} to JUCE ${JUCE_VERSION}'s VST3 wrapper "
                "(${kovwin_client_source}/VST3/juce_VST3_Wrapper.cpp). The patches are written for "
                "JUCE ${KOVWIN_JUCE_VERSION}'s wrapper exactly and are applied without fuzz; JUCE 7.0.6 "
                "moved the wrapper's code, so another JUCE needs patches of its own.\n${kovwin_patch_output}")
        endif()
    endforeach()
    file(TOUCH ${kovwin_patch_stamp})
endif()

# The wrapper target's sources, taken from the copy.
get_target_property(kovwin_wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM kovwin_wrapper_sources REPLACE "^${kovwin_client_source}/" "${kovwin_client_copy}/")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${kovwin_wrapper_sources}")
# The realtime mark the patched wrapper sets, and the project root its
# include names.
target_link_libraries(juce_audio_plugin_client_VST3 INTERFACE kovwin_platform)
target_include_directories(juce_audio_plugin_client_VST3 INTERFACE ${PROJECT_SOURCE_DIR})
