#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>

// A load reads for as long as the disk takes, and a slow disk (a network
// folder, a disk spinning up) can take seconds per read. Whoever waits for a
// load to stop (a processor being destroyed) must not wait for all of them:
// a thread that reads files names a flag for a scope, and every sample and
// instrument file read of this room on that thread looks at it first. Once
// it is set, reads deliver nothing, as at the end of the file, so the load
// fails its next step and the wait is at most the one read under way.
//
// Threads: each thread has its own scope; the flag may be set from any
// thread. The streaming thread names none: its reads always run.
class AbandonableReadsScope {
public:
    explicit AbandonableReadsScope(const std::atomic<bool>* abandon);
    ~AbandonableReadsScope();
    AbandonableReadsScope(const AbandonableReadsScope&) = delete;
    AbandonableReadsScope& operator=(const AbandonableReadsScope&) = delete;

private:
    const std::atomic<bool>* previous;
};

// Whether the calling thread's reads have been abandoned.
bool readsAbandoned();
// std::fread of `bytes` bytes, or 0 without touching the file once the
// calling thread's reads have been abandoned.
std::size_t readUnlessAbandoned(void* destination, std::size_t bytes, std::FILE* file);
