#include "data/engine/DiodeClipperCurve.h"

#include <cmath>

namespace {

// Diode pair model: saturation-current term and thermal voltage.
constexpr double kDiodeCurrentTerm = 0.02;
constexpr double kThermalVoltage = 0.026;

double diodeEquation(double y, double x) { return y + kDiodeCurrentTerm * std::sinh(y / kThermalVoltage) - x; }

} // namespace

// Newton's method kept inside a shrinking bracket: the equation is monotonic,
// so the bracket always holds the one root and the loop always ends.
double solveDiodeEquation(double x, double start)
{
    double low = -std::fabs(x), high = std::fabs(x); // |y| <= |x| since sinh has the sign of y
    double y = start;
    for (int iteration = 0; iteration < 200 && high - low > 0.0; ++iteration) {
        const double value = diodeEquation(y, x);
        if (value == 0.0)
            return y;
        if (value > 0.0)
            high = y;
        else
            low = y;
        const double slope = 1.0 + kDiodeCurrentTerm / kThermalVoltage * std::cosh(y / kThermalVoltage);
        double next = y - value / slope;
        if (!(next > low && next < high))
            next = 0.5 * (low + high);
        if (next == y)
            return y;
        y = next;
    }
    return y;
}

namespace {

// Each load of the module builds the curve, so it is built cheaply: the
// negative half is the positive half negated (the solver is exactly odd:
// sinh is odd and cosh even, so every step for -x is the step for x
// negated), and each positive entry starts from the root of the entry before,
// about a dozen steps away instead of the seventy a start at zero takes on
// average. The tests hold every entry to the one a start at zero gives.
std::array<float, kDiodeClipperCurveSize> buildDiodeClipperCurve()
{
    std::array<float, kDiodeClipperCurveSize> curve{};
    double previousRoot = 0.0;
    for (int i = kDiodeClipperCurveCentre; i < kDiodeClipperCurveSize; ++i) {
        previousRoot = solveDiodeEquation(diodeClipperCurveInput(i), previousRoot);
        curve[i] = static_cast<float>(previousRoot);
        // Entry i and its mirror, never the centre twice: its zero stays +0.
        if (i > kDiodeClipperCurveCentre)
            curve[2 * kDiodeClipperCurveCentre - i] = -curve[i];
    }
    return curve;
}

} // namespace

double diodeClipperCurveInput(int index)
{
    return (index - kDiodeClipperCurveCentre) / static_cast<double>(kDiodeClipperCurveStepsPerUnit);
}

const std::array<float, kDiodeClipperCurveSize> kDiodeClipperCurve = buildDiodeClipperCurve();
