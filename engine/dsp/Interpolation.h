#pragma once

#include "engine/settings/MInstrumentSettings.h"

// The value between x0 (t = 0) and x1 (t = 1) from four consecutive samples,
// 0 <= t < 1, written once over a lane set (FloatLanes.h): the scalar read
// and the vector mixing passes run these same single-precision operations in
// the same order, so every lane gives the scalar result to the bit.
//
// A source file that compiles the vector passes for another instruction set
// includes this header after switching its target, so that the lanes'
// instances are compiled for it.
template <InterpolationType Type, typename L>
inline typename L::V interpolateLanes(typename L::V t, typename L::V xm1, typename L::V x0, typename L::V x1,
                                      typename L::V x2)
{
    using V = typename L::V;
    if constexpr (Type == InterpolationType::linear) {
        return L::add(x0, L::mul(L::sub(x1, x0), t));
    } else if constexpr (Type == InterpolationType::hermite) {
        const V half = L::splat(0.5f);
        const V c1 = L::mul(L::sub(x1, xm1), half);
        const V c2 = L::sub(L::add(L::mul(L::splat(2.0f), x1), xm1), L::mul(L::add(L::mul(L::splat(5.0f), x0), x2), half));
        const V c3 = L::mul(L::add(L::sub(L::mul(L::splat(3.0f), L::sub(x0, x1)), xm1), x2), half);
        return L::add(L::mul(L::add(L::mul(L::add(L::mul(c3, t), c2), t), c1), t), x0);
    } else {
        static_assert(Type == InterpolationType::optimal, "an interpolation without a formula");
        const V z = L::sub(t, L::splat(0.5f));
        const V even1 = L::add(x0, x1);
        const V odd1 = L::sub(x1, x0);
        const V even2 = L::add(xm1, x2);
        const V odd2 = L::sub(x2, xm1);
        const V c0 = L::add(L::mul(even1, L::splat(0.45868972f)), L::mul(even2, L::splat(0.04131402f)));
        const V c1 = L::add(L::mul(odd1, L::splat(0.48068026f)), L::mul(odd2, L::splat(0.17577925f)));
        const V c2 = L::add(L::mul(even1, L::splat(-0.246185f)), L::mul(even2, L::splat(0.24614027f)));
        const V c3 = L::add(L::mul(odd1, L::splat(-0.36030924f)), L::mul(odd2, L::splat(0.10174986f)));
        return L::add(L::mul(L::add(L::mul(L::add(L::mul(c3, z), c2), z), c1), z), c0);
    }
}
