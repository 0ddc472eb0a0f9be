#include "data/engine/DiodeClipperCurve.h"

#include <cmath>

namespace {

// Diode pair model: saturation-current term and thermal voltage.
constexpr double kDiodeCurrentTerm = 0.02;
constexpr double kThermalVoltage = 0.026;

double diodeEquation(double y, double x) { return y + kDiodeCurrentTerm * std::sinh(y / kThermalVoltage) - x; }

// Newton's method kept inside a shrinking bracket: the equation is monotonic,
// so the bracket always holds the one root and the loop always ends.
double solveDiodeEquation(double x)
{
    double low = -std::fabs(x), high = std::fabs(x); // |y| <= |x| since sinh has the sign of y
    double y = 0.0;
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

std::array<float, kDiodeClipperCurveSize> buildDiodeClipperCurve()
{
    std::array<float, kDiodeClipperCurveSize> curve{};
    for (int i = 0; i < kDiodeClipperCurveSize; ++i) {
        const double x = (i - kDiodeClipperCurveCentre) / static_cast<double>(kDiodeClipperCurveStepsPerUnit);
        curve[i] = static_cast<float>(solveDiodeEquation(x));
    }
    return curve;
}

} // namespace

const std::array<float, kDiodeClipperCurveSize> kDiodeClipperCurve = buildDiodeClipperCurve();
