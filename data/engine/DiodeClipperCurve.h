#pragma once

#include <array>

// The amplifier's clipping curve: entry i is the y that solves
// x = y + 0.02 * sinh(y / 0.026) for x = -5 + 0.001 * i (a diode pair across a
// resistor), rounded to single precision. Odd and strictly increasing, 0 at
// entry 5,000. Built once, in double precision, while the program starts.
constexpr int kDiodeClipperCurveSize = 10001;
constexpr int kDiodeClipperCurveCentre = 5000;
constexpr float kDiodeClipperCurveStepsPerUnit = 1000.0f;

extern const std::array<float, kDiodeClipperCurveSize> kDiodeClipperCurve;

// The x of entry index.
double diodeClipperCurveInput(int index);
// The y that solves the equation for x, by Newton's method from start (which
// must lie within [-|x|, |x|]).
double solveDiodeEquation(double x, double start);
