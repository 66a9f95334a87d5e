// The generic vector types the solver's kernels are written in, and the few operations they need
// beyond the operators: one source compiles to SSE2 or AVX2 on x86-64 and to NEON on arm64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "tonquill/voicing/solver/vector/compiler.hpp"

namespace tonquill::lanes {

using I16x8 = TONQUILL_LANES(std::int16_t, 16);
using I32x4 = TONQUILL_LANES(std::int32_t, 16);
using F64x2 = TONQUILL_LANES(double, 16);
#if defined(TONQUILL_WIDE_FORMS)
// Only inside functions built for AVX2: passed by value elsewhere it would change the calling convention.
using I16x16 = TONQUILL_LANES(std::int16_t, 32);
#endif

// Each type's lanes at an address of its lanes' alignment.
template <typename V>
struct Unaligned;
template <>
struct Unaligned<I16x8> {
    TONQUILL_UNALIGNED_LANES(Type, std::int16_t, 16);
};
template <>
struct Unaligned<I32x4> {
    TONQUILL_UNALIGNED_LANES(Type, std::int32_t, 16);
};
#if defined(TONQUILL_WIDE_FORMS)
template <>
struct Unaligned<I16x16> {
    TONQUILL_UNALIGNED_LANES(Type, std::int16_t, 32);
};
#endif

// Two doubles side by side (the roughness floor's table entries, paired_sums.hpp): vector lanes
// where vector forms are built, a plain pair that adds lane by lane in a build of the scalar forms.
#if !defined(TONQUILL_SCALAR_KERNELS)
using DoublePair = F64x2;
#else
struct DoublePair {
    double lane[2];
    constexpr double operator[](std::size_t k) const { return lane[k]; }
    constexpr DoublePair& operator+=(DoublePair other) {
        lane[0] += other.lane[0];
        lane[1] += other.lane[1];
        return *this;
    }
    friend constexpr DoublePair operator+(DoublePair a, DoublePair b) { return a += b; }
};
#endif

// Every lane `value`.
template <typename V, typename T>
TONQUILL_ALWAYS_INLINE inline V splat(T value) {
    using Lane = std::remove_reference_t<decltype(V{}[0])>;
    return V{} + static_cast<Lane>(value);
}

// Unaligned load and store.
template <typename V, typename T>
TONQUILL_ALWAYS_INLINE inline V load(T const* at) {
    return *reinterpret_cast<typename Unaligned<V>::Type const*>(at);
}
template <typename V, typename T>
TONQUILL_ALWAYS_INLINE inline void store(T* at, V v) {
    *reinterpret_cast<typename Unaligned<V>::Type*>(at) = v;
}

template <typename V>
TONQUILL_ALWAYS_INLINE inline V min(V a, V b) {
    return a < b ? a : b;
}
template <typename V>
TONQUILL_ALWAYS_INLINE inline V max(V a, V b) {
    return a > b ? a : b;
}
// |a - b| per lane, for values whose difference fits a lane.
template <typename V>
TONQUILL_ALWAYS_INLINE inline V distance(V a, V b) {
    return max(a - b, b - a);
}

}  // namespace tonquill::lanes
