// The roughness floor's paired sums: (numerator, energy) pairs of a note table summed side by side,
// in the form given (kernel_form.hpp). Inline: the floor is priced for every candidate a bound reads.
#pragma once

#include <cstddef>
#include <type_traits>

#include "tonquill/voicing/solver/vector/compiler.hpp"
#include "tonquill/voicing/solver/vector/kernel_form.hpp"
#include "tonquill/voicing/solver/vector/lanes.hpp"

namespace tonquill::detail {

// A table entry: two doubles side by side.
using PairedShare = lanes::DoublePair;

// What the sums read: each note's own pair, and per note a row of its pairs with every note.
template <std::size_t kNotes>
struct PairedShareTable {
    PairedShare self[kNotes];
    PairedShare pair[kNotes][kNotes];
    PairedShare const* rowOf[kNotes];  // pair[m], read instead of worked out
};

struct PairedSums {
    double first = 0.0;
    double second = 0.0;
};

inline namespace TONQUILL_KERNEL_BODIES {

namespace paired_sums {

// The scalar form's two lanes, summed one by one in the vector form's order.
struct ScalarLanes {
    double lane[2];
    TONQUILL_ALWAYS_INLINE ScalarLanes& operator+=(PairedShare share) {
        lane[0] += share[0];
        lane[1] += share[1];
        return *this;
    }
    TONQUILL_ALWAYS_INLINE ScalarLanes& operator+=(ScalarLanes other) {
        lane[0] += other.lane[0];
        lane[1] += other.lane[1];
        return *this;
    }
};

template <typename Sum>
TONQUILL_ALWAYS_INLINE inline Sum from(PairedShare share) {
    if constexpr (std::is_same_v<Sum, ScalarLanes>) {
        return {{share[0], share[1]}};
    } else {
        return share;
    }
}

// In two chains joined at the end: own pairs first, then two notes' rows read in one pass over the
// notes above them. The scalar form in ScalarLanes, the narrow one in vector lanes (no wide form).
template <typename Sum, std::size_t kNotes>
TONQUILL_ALWAYS_INLINE inline PairedSums sum(int const* notes, std::size_t size, PairedShareTable<kNotes> const& t) {
    if constexpr (std::is_same_v<Sum, ScalarLanes>) {
        TONQUILL_FORM_RAN(RoughnessShares, Scalar);
    } else {
        TONQUILL_FORM_RAN(RoughnessShares, Narrow);
    }
    Sum sum = from<Sum>(PairedShare{0.0, 0.0});
    Sum sumTwo = from<Sum>(t.self[notes[0]]);  // 0 + x is x: the pairs are never -0
    TONQUILL_UNROLL(16)
    for (std::size_t a = 1; a < size; ++a) sumTwo += t.self[notes[a]];
    TONQUILL_UNROLL(16)
    for (std::size_t a = 0; a + 1 < size; a += 2) {
        PairedShare const* const rowOfM = t.rowOf[notes[a]];
        PairedShare const* const rowOfK = t.rowOf[notes[a + 1]];
        sum += rowOfM[notes[a + 1]];
        TONQUILL_UNROLL(16)
        for (std::size_t b = a + 2; b < size; ++b) {
            auto const n = static_cast<std::size_t>(notes[b]);
            sum += rowOfM[n];
            sumTwo += rowOfK[n];
        }
    }
    sum += sumTwo;
    if constexpr (std::is_same_v<Sum, ScalarLanes>) {
        return {sum.lane[0], sum.lane[1]};
    } else {
        return {sum[0], sum[1]};
    }
}

}  // namespace paired_sums

// The sums of the own pairs of the `size` notes at `notes` (each within the table) and the pairs of
// every two of them, lane by lane. The lanes never meet, so every form sums the same values in the
// same order. Inlined, so a caller with a fixed `size` runs straight through. `form`: scalar or narrow.
template <std::size_t kNotes>
TONQUILL_ALWAYS_INLINE inline PairedSums sumPairedShares(KernelForm form, int const* notes, std::size_t size,
                                                         PairedShareTable<kNotes> const& table) {
    if (kVectorFormsBuilt && form == KernelForm::Narrow) return paired_sums::sum<PairedShare>(notes, size, table);
    return paired_sums::sum<paired_sums::ScalarLanes>(notes, size, table);
}

}  // namespace TONQUILL_KERNEL_BODIES

}  // namespace tonquill::detail
