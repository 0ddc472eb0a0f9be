#pragma once

#include <cmath>

#include "engine/dsp/FloatLanes.h"
#include "engine/dsp/Interpolation.h"
#include "engine/settings/MInstrumentSettings.h"

// Conversions the engine makes many times per sample go through tables built
// once per process; outside a table's range (and for NaN) the library power
// function gives the value. Every place that converts semitones, decibels or
// velocities must give the same results as these functions.

// Cent steps over -24 .. +24 semitones: entry k is 2^((k - 2400) / 1200).
constexpr int kPitchRatioTableSize = 4801;
constexpr int kPitchRatioTableCentre = 2400;
// 0.01 dB steps over -60 .. 0 dB: entry k is 10^((k - 6000) / 2000).
constexpr int kGainTableSize = 6001;
constexpr int kGainTableTop = 6000;

constexpr int kVelocityCurveCount = 3;
constexpr int kVelocityCurveLength = 128;

// Filled by buildLookupTables(); read-only afterwards.
extern const float (&kPitchRatioTable)[kPitchRatioTableSize];
extern const float (&kGainTable)[kGainTableSize];

// Velocity curves, indexed by VelocityCurve.
extern const float kVelocityCurves[kVelocityCurveCount][kVelocityCurveLength];

// Fills the pitch and gain tables exactly once per process, whichever thread
// asks first; later calls return at once. Every engine calls it before it
// derives anything from its settings, so even the first engine's initial
// master gain reads a built table.
void buildLookupTables();

// Audio thread safe: no allocation, no locks.
inline float semitonesToRatio(float semitones)
{
    if (semitones >= -24.0f && semitones <= 24.0f) {
        const int cents = static_cast<int>(100.0f * semitones);
        return kPitchRatioTable[kPitchRatioTableCentre + cents];
    }
    return std::pow(2.0f, semitones / 12.0f);
}

// Audio thread safe: no allocation, no locks.
inline float dbToGain(float dB)
{
    if (dB >= -60.0f && dB <= 0.0f) {
        const int hundredths = static_cast<int>(100.0f * dB);
        return kGainTable[kGainTableTop + hundredths];
    }
    return std::pow(10.0f, dB / 20.0f);
}

// Velocities outside 0 .. 127 (a data byte can reach 255) read the nearest
// end of the curve.
inline float velocityCurveValue(int curve, int velocity)
{
    const int row = (codeIs(curve, VelocityCurve::fast) || codeIs(curve, VelocityCurve::linear)) ? curve : codeOf(VelocityCurve::slow);
    const int index = velocity < 0 ? 0 : (velocity > kVelocityCurveLength - 1 ? kVelocityCurveLength - 1 : velocity);
    return kVelocityCurves[row][index];
}

// interpolateLanes on one value for a raw InterpolationType code; an unknown
// code gives 0.
inline float interpolate4(float t, float xm1, float x0, float x1, float x2, int type)
{
    switch (type) {
    case codeOf(InterpolationType::linear):
        return interpolateLanes<InterpolationType::linear, ScalarLanes>(t, xm1, x0, x1, x2);
    case codeOf(InterpolationType::hermite):
        return interpolateLanes<InterpolationType::hermite, ScalarLanes>(t, xm1, x0, x1, x2);
    case codeOf(InterpolationType::optimal):
        return interpolateLanes<InterpolationType::optimal, ScalarLanes>(t, xm1, x0, x1, x2);
    default:
        return 0.0f;
    }
}
