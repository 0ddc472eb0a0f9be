#pragma once

#include <cstdint>

#include "engine/settings/MInstrumentSettings.h"

struct MVoiceRunValues;
struct MVoiceStretch;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KOVWIN_VOICE_AVX2 1

// Whether this processor has AVX2 (asked once) and the AVX2 pass is allowed.
bool voiceMixAvx2Available();
// Tests switch the AVX2 pass off to check the baseline pass on any machine.
void allowVoiceMixAvx2ForTesting(bool allowed);

// The mixing pass over stereo frames [frame, end) of a run recorded from
// runFirst on, four frames at a time in AVX2 lanes while all four read inside
// the data (positions in [1, directLimit)); returns the first frame it left.
// Same operations in the same order as the scalar pass, so the same bits.
// Call only when voiceMixAvx2Available(). No allocation, no locks.
template <typename Sample, InterpolationType Interpolation>
int mixStereoFramesAvx2(const MVoiceRunValues& run, int runFirst, int frame, int end, const Sample* data,
                        double directLimit, const MVoiceStretch& stretch, float* outLeft, float* outRight);
// The same over mono frames, eight at a time.
template <typename Sample, InterpolationType Interpolation>
int mixMonoFramesAvx2(const MVoiceRunValues& run, int runFirst, int frame, int end, const Sample* data,
                      double directLimit, const MVoiceStretch& stretch, float* outLeft, float* outRight);
#endif
