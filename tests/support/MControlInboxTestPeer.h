#pragma once

#include "engine/control/MControlInbox.h"

// What only tests ask of the user model.
class MControlInboxTestPeer {
public:
    // [any] but the audio thread: writes waiting for the engine.
    static int pendingCount(MControlInbox& model)
    {
        const auto hold = model.holdModel();
        return static_cast<int>(model.storage.order.size());
    }
};
