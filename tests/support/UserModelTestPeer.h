#pragma once

#include "engine/control/UserModel.h"

#include <memory>
#include <string>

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

    // [suspended] A settle over a rebuilt engine with no restored record
    // laid over it, as of the model now.
    static UserModel::Settled settle(UserModel& model, MInstrument& engine, std::shared_ptr<const std::string> path,
                                     std::shared_ptr<const UserModel::Names> names = nullptr)
    {
        UserModel::View view;
        model.read(view);
        return model.settleAfterRebuild(engine, std::move(path), std::move(names), view.restoreMark);
    }
};
