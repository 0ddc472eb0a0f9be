#pragma once

#include <cmath>

// The master balance law: the louder side stays at unity and the other falls
// linearly to silence at the far end. A NaN balance leaves the gains as they are.
inline void applyBalanceLaw(float balance, float& left, float& right)
{
    if (std::isnan(balance))
        return;
    if (balance <= 0.0f) {
        left = 1.0f;
        right = std::fabs(balance + 1.0f);
    } else {
        right = 1.0f;
        left = std::fabs(1.0f - balance);
    }
}
