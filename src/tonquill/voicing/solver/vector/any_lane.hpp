// Whether any lane of a comparison's mask is set. The generic vector types have no portable form
// of this, so each processor gets its own; every other processor reads the two halves as words.
#pragma once

#include <bit>
#include <cstdint>

#include "tonquill/voicing/solver/vector/lanes.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace tonquill::lanes {

template <typename V>
TONQUILL_ALWAYS_INLINE inline bool anyLane(V mask) {
    static_assert(sizeof(V) == 16);
#if defined(__SSE2__)
    return _mm_movemask_epi8(reinterpret_cast<__m128i>(mask)) != 0;
#elif defined(__aarch64__)
    return vmaxvq_u32(reinterpret_cast<uint32x4_t>(mask)) != 0;
#else
    struct Halves {
        std::uint64_t low, high;
    };
    auto const halves = std::bit_cast<Halves>(mask);
    return (halves.low | halves.high) != 0;
#endif
}

}  // namespace tonquill::lanes
