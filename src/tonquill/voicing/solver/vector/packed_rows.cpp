#include "tonquill/voicing/solver/vector/packed_rows.hpp"

#include <algorithm>

#include "tonquill/voicing/solver/vector/lanes.hpp"

namespace tonquill::detail::inline TONQUILL_KERNEL_BODIES {

namespace {

// The scalar forms, cell by cell. Out of line, so the vector forms' dispatch pays nothing for them.
TONQUILL_NOINLINE void fillPackedScalar(std::span<int const> longer, std::int16_t const* cycle, std::size_t columns,
                                        std::int16_t* cost, std::size_t stride) {
    TONQUILL_FORM_RAN(PackedRows, Scalar);
    std::size_t const nl = longer.size();
    for (std::size_t i = 0; i <= nl; ++i) {
        int const note = i == nl ? longer[0] : longer[i];
        std::int16_t* const row = cost + i * stride;
        int left = 0;
        for (std::size_t j = 0; j < columns; ++j) {
            int const d = note > cycle[j] ? note - cycle[j] : cycle[j] - note;
            int lowest = left;
            if (i > 0) {
                std::int16_t const* const above = row - stride;
                lowest = j == 0 ? above[0] : std::min({int{above[j]}, int{above[j - 1]}, left});
            }
            left = d + lowest;
            row[j] = static_cast<std::int16_t>(left);
        }
    }
}

// The notes after the first of `from`, each at its distance to the nearest note of `to`, summed.
std::int64_t nearestSumScalar(std::span<int const> from, std::span<int const> to) {
    std::int64_t sum = 0;
    for (std::size_t i = 1; i < from.size(); ++i) {
        int nearest = 0x7fff;
        for (int note : to) nearest = std::min(nearest, from[i] > note ? from[i] - note : note - from[i]);
        sum += nearest;
    }
    return sum;
}

TONQUILL_NOINLINE bool nearestSumsScalar(std::span<int const> a, std::span<int const> b, std::int64_t& aToB,
                                         std::int64_t& bToA) {
    TONQUILL_FORM_RAN(NearestSums, Scalar);
    if (a.empty() || b.empty() || a.size() > 8 || b.size() > 8) return false;
    unsigned bits = 0;
    for (int note : a) bits |= static_cast<unsigned>(note);
    for (int note : b) bits |= static_cast<unsigned>(note);
    if (bits > 127u) return false;
    aToB = nearestSumScalar(a, b);
    bToA = nearestSumScalar(b, a);
    return true;
}

#if !defined(TONQUILL_SCALAR_KERNELS)

using lanes::I16x8;

// MIDI notes keep every cell of a matrix of up to 14 rows far inside 16 bits: a cell is at most
// (rows + columns) x 127, the unused lanes at most 16 x 127 more per row.

// Lanes shifted up by `kLanes`, the lanes shifted in holding the largest value (a min leaves the
// other side alone).
template <int kLanes>
TONQUILL_ALWAYS_INLINE inline I16x8 shiftedUp(I16x8 v) {
    static_assert(kLanes == 1 || kLanes == 2 || kLanes == 4);
    I16x8 const fill = lanes::splat<I16x8>(0x7fff);
    if constexpr (kLanes == 1) return TONQUILL_SHUFFLE(v, fill, 8, 0, 1, 2, 3, 4, 5, 6);
    if constexpr (kLanes == 2) return TONQUILL_SHUFFLE(v, fill, 8, 8, 0, 1, 2, 3, 4, 5);
    return TONQUILL_SHUFFLE(v, fill, 8, 8, 8, 8, 0, 1, 2, 3);
}

// Running sum over the lanes, lowest lane first.
TONQUILL_ALWAYS_INLINE inline I16x8 prefixSum(I16x8 v) {
    I16x8 const zero{};
    v += TONQUILL_SHUFFLE(v, zero, 8, 0, 1, 2, 3, 4, 5, 6);
    v += TONQUILL_SHUFFLE(v, zero, 8, 8, 0, 1, 2, 3, 4, 5);
    return v + TONQUILL_SHUFFLE(v, zero, 8, 8, 8, 8, 0, 1, 2, 3);
}

// Running minimum over the lanes, lowest lane first.
TONQUILL_ALWAYS_INLINE inline I16x8 prefixMin(I16x8 v) {
    v = lanes::min(v, shiftedUp<1>(v));
    v = lanes::min(v, shiftedUp<2>(v));
    return lanes::min(v, shiftedUp<4>(v));
}

// A register holding the last lane of `v` in every lane.
TONQUILL_ALWAYS_INLINE inline I16x8 lastLane(I16x8 v) { return TONQUILL_SHUFFLE(v, v, 7, 7, 7, 7, 7, 7, 7, 7); }

// The whole row at once: cell j is d(j) + min(above(j), above(j - 1), cell(j - 1)), so with t(j) =
// d(j) + min(above(j), above(j - 1)) and D the running sum of d, cell j = D(j) + min over k <= j of
// (t(k) - D(k)): two running scans instead of a chain through the row. kRegisters registers of
// eight lanes per row; across registers the running sum carries the previous register's last sum
// and the running minimum its last minimum, both taken relative to the running sum of the whole row.
template <int kRegisters>
TONQUILL_ALWAYS_INLINE inline void fillPacked(std::span<int const> longer, std::int16_t const* cycle,
                                              std::int16_t* cost, std::size_t stride) {
    std::size_t const nl = longer.size();
    I16x8 y[kRegisters];
    I16x8 above[kRegisters] = {};
    for (int r = 0; r < kRegisters; ++r) y[r] = lanes::load<I16x8>(cycle + 8 * r);
    for (std::size_t i = 0; i <= nl; ++i) {
        int const note = i == nl ? longer[0] : longer[i];
        I16x8 const x = lanes::splat<I16x8>(note);
        I16x8 row[kRegisters];
        I16x8 carrySum{};
        I16x8 carryMin = lanes::splat<I16x8>(0x7fff);
        for (int r = 0; r < kRegisters; ++r) {
            I16x8 const d = lanes::distance(x, y[r]);
            I16x8 const sum = prefixSum(d) + carrySum;
            if (i == 0) {
                row[r] = sum;
            } else {
                // The cell up-left of lane 0 is the previous register's last lane (none for the first).
                I16x8 const upLeft = r == 0 ? shiftedUp<1>(above[0])
                                            : TONQUILL_SHUFFLE(above[r - 1], above[r], 7, 8, 9, 10, 11, 12, 13, 14);
                I16x8 const t = d + lanes::min(above[r], upLeft);
                I16x8 const lowest = lanes::min(prefixMin(t - sum), carryMin);
                row[r] = sum + lowest;
                carryMin = lastLane(lowest);
            }
            carrySum = lastLane(sum);
            lanes::store(cost + i * stride + 8 * static_cast<std::size_t>(r), row[r]);
        }
        for (int r = 0; r < kRegisters; ++r) above[r] = row[r];
    }
}

// The narrow forms out of line as well, so that the dispatch below stays a jump.
TONQUILL_NOINLINE void fillPackedNarrow(std::span<int const> longer, std::int16_t const* cycle, std::size_t columns,
                                        std::int16_t* cost, std::size_t stride) {
    TONQUILL_FORM_RAN(PackedRows, Narrow);
    if (columns <= 8) return fillPacked<1>(longer, cycle, cost, stride);
    fillPacked<2>(longer, cycle, cost, stride);
}

// Lanes 1 .. n - 1 set: the notes after the first of an n-note voicing.
TONQUILL_ALWAYS_INLINE inline I16x8 laterNoteMask(std::size_t n) {
    alignas(16) static constexpr std::int16_t kMasks[9][8] = {
        {0, 0, 0, 0, 0, 0, 0, 0},        {0, 0, 0, 0, 0, 0, 0, 0},        {0, -1, 0, 0, 0, 0, 0, 0},
        {0, -1, -1, 0, 0, 0, 0, 0},      {0, -1, -1, -1, 0, 0, 0, 0},     {0, -1, -1, -1, -1, 0, 0, 0},
        {0, -1, -1, -1, -1, -1, 0, 0},   {0, -1, -1, -1, -1, -1, -1, 0},  {0, -1, -1, -1, -1, -1, -1, -1}};
    return lanes::load<I16x8>(kMasks[n]);
}

// The sum of the eight lanes (each at most 127 here, so the sum fits a lane).
TONQUILL_ALWAYS_INLINE inline std::int64_t laneSum(I16x8 v) {
    v += TONQUILL_SHUFFLE(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    v += TONQUILL_SHUFFLE(v, v, 2, 3, 0, 1, 2, 3, 0, 1);
    v += TONQUILL_SHUFFLE(v, v, 1, 0, 1, 0, 1, 0, 1, 0);
    return v[0];
}

TONQUILL_ALWAYS_INLINE inline bool nearestSums(std::span<int const> a, std::span<int const> b, std::int64_t& aToB,
                                               std::int64_t& bToA) {
    std::size_t const na = a.size();
    std::size_t const nb = b.size();
    if (na == 0 || nb == 0 || na > 8 || nb > 8) return false;
    unsigned bits = 0;
    alignas(16) std::int16_t laneA[8] = {};
    alignas(16) std::int16_t laneB[8] = {};
    for (std::size_t i = 0; i < na; ++i) {
        bits |= static_cast<unsigned>(a[i]);
        laneA[i] = static_cast<std::int16_t>(a[i]);
    }
    for (std::size_t i = 0; i < nb; ++i) {
        bits |= static_cast<unsigned>(b[i]);
        laneB[i] = static_cast<std::int16_t>(b[i]);
    }
    if (bits > 127u) return false;
    I16x8 const rowA = lanes::load<I16x8>(laneA);
    I16x8 const rowB = lanes::load<I16x8>(laneB);
    // Nearest distance of every lane of one side, each note of the other side in turn.
    I16x8 nearestA = lanes::splat<I16x8>(0x7fff);
    for (std::size_t i = 0; i < nb; ++i) nearestA = lanes::min(nearestA, lanes::distance(lanes::splat<I16x8>(laneB[i]), rowA));
    I16x8 nearestB = lanes::splat<I16x8>(0x7fff);
    for (std::size_t i = 0; i < na; ++i) nearestB = lanes::min(nearestB, lanes::distance(lanes::splat<I16x8>(laneA[i]), rowB));
    aToB = laneSum(nearestA & laterNoteMask(na));
    bToA = laneSum(nearestB & laterNoteMask(nb));
    return true;
}

TONQUILL_NOINLINE bool nearestSumsNarrow(std::span<int const> a, std::span<int const> b, std::int64_t& aToB,
                                         std::int64_t& bToA) {
    TONQUILL_FORM_RAN(NearestSums, Narrow);
    return nearestSums(a, b, aToB, bToA);
}

#if defined(TONQUILL_WIDE_FORMS)
// The wide forms: the same two kernels built for AVX2, whose 16-bit operations take three operands,
// which saves most register copies of the scans, and a note goes into every lane in one load.
TONQUILL_TARGET_AVX2 void fillPackedWide(std::span<int const> longer, std::int16_t const* cycle, std::size_t columns,
                                         std::int16_t* cost, std::size_t stride) {
    TONQUILL_FORM_RAN(PackedRows, Wide);
    if (columns <= 8) return fillPacked<1>(longer, cycle, cost, stride);
    fillPacked<2>(longer, cycle, cost, stride);
}

TONQUILL_TARGET_AVX2 bool nearestSumsWide(std::span<int const> a, std::span<int const> b, std::int64_t& aToB,
                                          std::int64_t& bToA) {
    TONQUILL_FORM_RAN(NearestSums, Wide);
    return nearestSums(a, b, aToB, bToA);
}
#endif
#endif

}  // namespace

// A form this build lacks is never asked for (kernelHasForm): each case takes its own form or none.
void fillPackedRows(KernelForm form, std::span<int const> longer, std::int16_t const* cycle, std::size_t columns,
                    std::int16_t* cost, std::size_t stride) {
    switch (form) {
        case KernelForm::Scalar: break;
        case KernelForm::Narrow:
#if !defined(TONQUILL_SCALAR_KERNELS)
            return fillPackedNarrow(longer, cycle, columns, cost, stride);
#endif
            break;
        case KernelForm::Wide:
#if defined(TONQUILL_WIDE_FORMS)
            return fillPackedWide(longer, cycle, columns, cost, stride);
#endif
            break;
    }
    fillPackedScalar(longer, cycle, columns, cost, stride);
}

bool packedNearestSums(KernelForm form, std::span<int const> a, std::span<int const> b, std::int64_t& aToB,
                       std::int64_t& bToA) {
    switch (form) {
        case KernelForm::Scalar: break;
        case KernelForm::Narrow:
#if !defined(TONQUILL_SCALAR_KERNELS)
            return nearestSumsNarrow(a, b, aToB, bToA);
#endif
            break;
        case KernelForm::Wide:
#if defined(TONQUILL_WIDE_FORMS)
            return nearestSumsWide(a, b, aToB, bToA);
#endif
            break;
    }
    return nearestSumsScalar(a, b, aToB, bToA);
}

}  // namespace tonquill::detail::inline TONQUILL_KERNEL_BODIES
