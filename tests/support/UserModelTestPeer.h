#pragma once

#include "engine/control/UserModel.h"

// What only tests ask of the user model.
class UserModelTestPeer {
public:
    // [any] but the audio thread: writes waiting for the engine.
    static int pendingCount(UserModel& model)
    {
        const auto hold = model.holdModel();
        return model.writes.waitingCount();
    }

    // [any] but the audio thread: a model with groups but no current group,
    // which no product entry leaves; the engine hears nothing of it.
    static void clearCurrentGroup(UserModel& model)
    {
        const auto hold = model.holdModel();
        model.currentGroup = -1;
        ++model.changes;
    }
};
