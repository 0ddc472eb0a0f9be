/*
 * Keeps a per-thread realtime mark that scopes set and restore, and the reporting path that ends
 * the process when a thread rule is broken.
 */
#include "platform/RealtimeThread.h"

#include <cstdio>
#include <cstdlib>

// GCC names the sanitizers with macros, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KOVWIN_HAS_SANITIZER_STACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KOVWIN_HAS_SANITIZER_STACK 1
#endif
#endif
#ifdef KOVWIN_HAS_SANITIZER_STACK
#include <sanitizer/common_interface_defs.h>
#endif

namespace platform {

namespace {
thread_local bool realtimeMark = false;
}

bool isRealtimeThread()
{
    return realtimeMark;
}

RealtimeThreadScope::RealtimeThreadScope()
    : wasRealtime(realtimeMark)
{
    realtimeMark = true;
}

RealtimeThreadScope::~RealtimeThreadScope()
{
    realtimeMark = wasRealtime;
}

void failThreadRule(const char* rule)
{
    std::fprintf(stderr, "KovWin: %s\n", rule);
#ifdef KOVWIN_HAS_SANITIZER_STACK
    __sanitizer_print_stack_trace();
#endif
    // abort does not flush stdio, so the message is flushed first.
    std::fflush(stderr);
    std::abort();
}

void failBlockingLockOnRealtimeThread()
{
    failThreadRule("a blocking lock was taken on a realtime (audio) thread");
}

} // namespace platform
