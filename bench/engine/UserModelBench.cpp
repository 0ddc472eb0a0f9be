#include "engine/control/UserModel.h"
#include "engine/instrument/MInstrument.h"
#include "support/EngineScene.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>

using namespace kovwin::test;

namespace {

// The seven automatable fields of a group record, as the host parameters
// of one group write them.
const control::Field kGroupFields[] = {
    control::groupReal(offsetof(MGroupSettings, volume)),
    control::groupReal(offsetof(MGroupSettings, pan)),
    control::groupReal(offsetof(MGroupSettings, tune)),
    control::groupReal(offsetof(MGroupSettings, attackScale)),
    control::groupReal(offsetof(MGroupSettings, decayScale)),
    control::groupReal(offsetof(MGroupSettings, sustainScale)),
    control::groupReal(offsetof(MGroupSettings, releaseScale)),
};

// One block's take of host automation that moves every field of one group
// of `zones` zones: the cost the render pays at the start of the block.
void BM_DrainOneGroupsAutomation(benchmark::State& state)
{
    const int zones = static_cast<int>(state.range(0));
    MInstrument engine;
    prepareEngine(engine);
    MGroup& group = *engine.groupAt(0);
    for (int z = 0; z < zones; ++z)
        addTestZone(engine, group);
    UserModel userModel;
    userModel.settleAfterRebuild(engine, std::make_shared<const std::string>("bench.tak"), nullptr);
    float value = 0.1f;
    for (auto _ : state) {
        for (const auto& field : kGroupFields)
            userModel.write(field, 0, control::bitsOf(value));
        value = value > 0.9f ? 0.1f : value + 0.01f;
        if (!userModel.drainInto(engine))
            state.SkipWithError("the user model was busy");
    }
    state.counters["zones"] = zones;
}
BENCHMARK(BM_DrainOneGroupsAutomation)->Arg(16)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

} // namespace
