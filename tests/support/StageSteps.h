#pragma once

#include "engine/dsp/MAudioBlock.h"

namespace kovwin::test {

// One sample or one frame through a stage's block entry, for tests that
// follow a stage sample by sample.
template <class Stage>
void processOne(Stage& stage, float& x)
{
    stage.process(MMonoBlock{&x, 1});
}

template <class Stage>
float processed(Stage& stage, float x)
{
    processOne(stage, x);
    return x;
}

template <class Stage>
void processFrame(Stage& stage, float& left, float& right)
{
    stage.process(MStereoBlock{&left, &right, 1});
}

} // namespace kovwin::test
