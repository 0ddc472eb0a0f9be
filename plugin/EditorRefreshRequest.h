#pragma once

#include "plugin/MessageThreadRule.h"

#include <atomic>

// A request that an open editor show the user model (and the engine's live
// active groups) again. Raising it only sets a flag, which the editor's timer
// takes, so any thread may raise it without posting anything: the audio
// thread, the loader, a host's parameter change.
class EditorRefreshRequest {
public:
    // [any] The audio thread included: no waiting, no allocation.
    void raise() { wanted.store(true, std::memory_order_release); }
    // Message thread (the editor's timer; checked): true once per request.
    bool take()
    {
        kovwin::expectMessageThread("EditorRefreshRequest::take");
        return wanted.exchange(false, std::memory_order_acq_rel);
    }

private:
    std::atomic<bool> wanted { false };
};
