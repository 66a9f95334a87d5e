#include "tonquill/voicing/solver/vector/distance_sweep.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "tonquill/voicing/solver/vector/compiler.hpp"
#include "tonquill/voicing/solver/vector/kernel_form.hpp"
#include "tonquill/voicing/solver/vector/lanes.hpp"

namespace tonquill::detail::inline TONQUILL_KERNEL_BODIES {

namespace {

constexpr std::size_t kLanes = 16;
constexpr std::size_t kMostNotes = 13;
constexpr std::size_t kCellColumns = kMostNotes + 1;

// The scalar form, lane by lane; `cells` may be null. Out of line, so the vector forms' dispatch
// pays nothing for its registers.
TONQUILL_NOINLINE void sweepScalar(DistanceSweepInput const& block, std::span<int const> to, std::int16_t* out, std::int16_t* cells) {
    TONQUILL_FORM_RAN(DistanceSweep, Scalar);
    std::size_t const m = to.size();
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
        int above[kCellColumns] = {};
        int cell[kCellColumns] = {};
        int best = 0x7fff;
        for (std::size_t i = 0; i <= block.mostNotes; ++i) {
            int const x = block.rows[i * kLanes + lane];
            auto const at = [&](std::size_t k) {
                int const y = k == m ? to[0] : to[k];
                return x > y ? x - y : y - x;
            };
            for (std::size_t k = 0; k <= m; ++k) {
                int lowest = 0;
                if (i == 0 && k > 0) lowest = cell[k - 1];
                if (i > 0 && k == 0) lowest = above[0];
                if (i > 0 && k > 0) lowest = std::min({above[k], above[k - 1], cell[k - 1]});
                cell[k] = at(k) + lowest;
                if (cells) cells[(i * kCellColumns + k) * kLanes + lane] = static_cast<std::int16_t>(cell[k]);
            }
            int const count = block.counts[lane];
            if (count == static_cast<int>(i) + 1) best = std::min({best, cell[m], cell[m - 1]});
            if (count == static_cast<int>(i)) best = std::min(best, cell[m - 1]);
            std::copy(cell, cell + kCellColumns, above);
        }
        out[lane] = static_cast<std::int16_t>(best);
    }
}

#if !defined(TONQUILL_SCALAR_KERNELS)
using lanes::I16x8;

// Rows are the block's voicings (lanes), columns the notes of `to` closed into a cycle. A lane's
// distance is the least of the cells next to its far corner: row n - 1 at columns m - 1 and m, row
// n at column m - 1 (n and m the two lengths), which the row sweep picks up as it passes them. The
// column count is fixed per instance, so a row lives in registers and is updated in place. Cells
// stay below 0x8000, so or-ing 0x7fff into a lane that is not at its corner leaves 0x7fff there.
template <std::size_t M>
TONQUILL_ALWAYS_INLINE inline void sweepNarrowHalf(std::int16_t const* rows, std::int16_t const* counts,
                                                   std::size_t fewestNotes, std::size_t mostNotes, int const* to,
                                                   std::int16_t* out, std::int16_t* cells) {
    I16x8 column[M + 1];
    for (std::size_t k = 0; k < M; ++k) column[k] = lanes::splat<I16x8>(to[k]);
    column[M] = lanes::splat<I16x8>(to[0]);
    I16x8 const lengths = lanes::load<I16x8>(counts);
    I16x8 const none = lanes::splat<I16x8>(0x7fff);
    I16x8 best = none;
    I16x8 row[M + 1];
    auto const take = [&](std::size_t i) {
        I16x8 const here = lanes::splat<I16x8>(i);
        I16x8 const lastRow = lengths == here + 1;
        I16x8 const cycleRow = lengths == here;
        best = lanes::min(best, lanes::min(row[M], row[M - 1]) | (~lastRow & none));
        best = lanes::min(best, row[M - 1] | (~cycleRow & none));
    };
    auto const keep = [&](std::size_t i) {
        for (std::size_t k = 0; k <= M; ++k) lanes::store(cells + (i * kCellColumns + k) * kLanes, row[k]);
    };
    I16x8 x = lanes::load<I16x8>(rows);
    row[0] = lanes::distance(x, column[0]);
    for (std::size_t k = 1; k <= M; ++k) row[k] = lanes::distance(x, column[k]) + row[k - 1];
    if (fewestNotes <= 1) take(0);
    keep(0);
    for (std::size_t i = 1; i <= mostNotes; ++i) {
        x = lanes::load<I16x8>(rows + i * kLanes);
        // The lesser of above and up-left first, in place from the right: the old row is never copied.
        for (std::size_t k = M; k >= 1; --k) row[k] = lanes::min(row[k], row[k - 1]);
        row[0] = lanes::distance(x, column[0]) + row[0];
        for (std::size_t k = 1; k <= M; ++k) row[k] = lanes::distance(x, column[k]) + lanes::min(row[k], row[k - 1]);
        if (i + 1 >= fewestNotes) take(i);
        keep(i);
    }
    lanes::store(out, best);
}

// The narrow form: the sixteen lanes as two halves of eight.
template <std::size_t M>
void sweepNarrow(DistanceSweepInput const& block, int const* to, std::int16_t* out, std::int16_t* cells) {
    TONQUILL_FORM_RAN(DistanceSweep, Narrow);
    sweepNarrowHalf<M>(block.rows, block.counts, block.fewestNotes, block.mostNotes, to, out, cells);
    sweepNarrowHalf<M>(block.rows + 8, block.counts + 8, block.fewestNotes, block.mostNotes, to, out + 8, cells + 8);
}

#if defined(TONQUILL_WIDE_FORMS)
using lanes::I16x16;
using WideAt = lanes::Unaligned<I16x16>::Type;

// A finished row of the sixteen-lane sweep: the row kept, and the distance of each lane whose count
// is the row's index. Such a lane takes the least of the row above at its last two columns, carried
// down in `lastTwo`, and this row at the one before last. Taken on every row: once unrolled, a row's
// index is a constant, and a blend no lane takes costs less than testing whether one could.
template <std::size_t M>
TONQUILL_TARGET_AVX2_INLINE inline void finishWideRow(I16x16 const* row, std::size_t i, I16x16 const& lengths,
                                                     I16x16& lastTwo, I16x16& best, std::int16_t* cells) {
    I16x16 const ending = lengths == static_cast<std::int16_t>(i);
    I16x16 const corner = lastTwo < row[M - 1] ? lastTwo : row[M - 1];
    best = ending ? corner : best;
    lastTwo = row[M] < row[M - 1] ? row[M] : row[M - 1];
    for (std::size_t k = 0; k <= M; ++k) *reinterpret_cast<WideAt*>(cells + (i * kCellColumns + k) * kLanes) = row[k];
}

// The next row of the sixteen-lane sweep from the one above it, the lanes' notes at `notes`.
template <std::size_t M>
TONQUILL_TARGET_AVX2_INLINE inline void advanceWideRow(I16x16 const* above, I16x16* row, std::int16_t const* notes,
                                                       I16x16 const* column) {
    I16x16 const x = *reinterpret_cast<WideAt const*>(notes);
    I16x16 d = x - column[0];
    row[0] = (d < 0 ? -d : d) + above[0];
    for (std::size_t k = 1; k <= M; ++k) {
        d = x - column[k];
        I16x16 const diagonal = above[k] < above[k - 1] ? above[k] : above[k - 1];
        I16x16 const lowest = diagonal < row[k - 1] ? diagonal : row[k - 1];
        row[k] = (d < 0 ? -d : d) + lowest;
    }
}

// The wide form: the same sweep over all sixteen lanes in one register.
template <std::size_t M>
TONQUILL_TARGET_AVX2 void sweepWide(DistanceSweepInput const& block, int const* to, std::int16_t* out,
                                    std::int16_t* cells) {
    TONQUILL_FORM_RAN(DistanceSweep, Wide);
    std::int16_t const* const rows = block.rows;
    std::size_t const mostNotes = block.mostNotes;
    I16x16 column[M + 1];
    for (std::size_t k = 0; k < M; ++k) column[k] = I16x16{} + static_cast<std::int16_t>(to[k]);
    column[M] = I16x16{} + static_cast<std::int16_t>(to[0]);
    I16x16 const lengths = *reinterpret_cast<WideAt const*>(block.counts);
    I16x16 best = I16x16{} + std::int16_t{0x7fff};
    I16x16 lastTwo = best;
    // Rows alternate between two sets of registers, so a new row is built beside the old one
    // instead of over it (no copies to keep the old values while they are still read).
    I16x16 even[M + 1];
    I16x16 odd[M + 1];
    I16x16 const x = *reinterpret_cast<WideAt const*>(rows);
    I16x16 d = x - column[0];
    even[0] = d < 0 ? -d : d;
    for (std::size_t k = 1; k <= M; ++k) {
        d = x - column[k];
        even[k] = (d < 0 ? -d : d) + even[k - 1];
    }
    // Unrolled over every row a block can have (two a pass): no loop back, so no register copies
    // to close one.
    static_assert(2 * 7 == kMostNotes + 1);
    std::size_t i = 0;
    TONQUILL_UNROLL(7)
    for (std::size_t pass = 0; pass < 7; ++pass) {
        finishWideRow<M>(even, i, lengths, lastTwo, best, cells);
        if (i == mostNotes) break;
        advanceWideRow<M>(even, odd, rows + ++i * kLanes, column);
        finishWideRow<M>(odd, i, lengths, lastTwo, best, cells);
        if (i == mostNotes) break;
        advanceWideRow<M>(odd, even, rows + ++i * kLanes, column);
    }
    *reinterpret_cast<WideAt*>(out) = best;
}
#endif

using SweepKernel = void (*)(DistanceSweepInput const&, int const*, std::int16_t*, std::int16_t*);
using SweepKernels = std::array<SweepKernel, kMostNotes>;

// Each vector form's kernels by column count (1 to 13), each built for its count.
template <std::size_t... K>
constexpr SweepKernels narrowKernels(std::index_sequence<K...>) {
    return {&sweepNarrow<K + 1>...};
}
constexpr SweepKernels kNarrowKernels = narrowKernels(std::make_index_sequence<kMostNotes>{});

#if defined(TONQUILL_WIDE_FORMS)
template <std::size_t... K>
constexpr SweepKernels wideKernels(std::index_sequence<K...>) {
    return {&sweepWide<K + 1>...};
}
constexpr SweepKernels kWideKernels = wideKernels(std::make_index_sequence<kMostNotes>{});
#endif

// The vector kernels keep the matrices always; a caller that wants none lends them the space. Out of
// line, so the sweeps that keep them pay nothing for it.
TONQUILL_NOINLINE void sweepIntoScratch(SweepKernel kernel, DistanceSweepInput const& block, int const* to,
                                        std::int16_t* out) {
    std::vector<std::int16_t> scratch(kLanes * kCellColumns * kCellColumns);
    kernel(block, to, out, scratch.data());
}

TONQUILL_ALWAYS_INLINE inline void sweepVector(SweepKernel kernel, DistanceSweepInput const& block, int const* to,
                                               std::int16_t* out, std::int16_t* cells) {
    if (!cells) return sweepIntoScratch(kernel, block, to, out);
    kernel(block, to, out, cells);
}
#endif

}  // namespace

// A form this build lacks is never asked for (kernelHasForm): each case takes its own form or none.
void sweepDistances(KernelForm form, DistanceSweepInput const& block, std::span<int const> to, std::int16_t* out,
                    std::int16_t* cells) {
    [[maybe_unused]] std::size_t const columns = std::min(to.size(), kMostNotes);
    switch (form) {
        case KernelForm::Scalar: break;
        case KernelForm::Narrow:
#if !defined(TONQUILL_SCALAR_KERNELS)
            return sweepVector(kNarrowKernels[columns - 1], block, to.data(), out, cells);
#endif
            break;
        case KernelForm::Wide:
#if defined(TONQUILL_WIDE_FORMS)
            return sweepVector(kWideKernels[columns - 1], block, to.data(), out, cells);
#endif
            break;
    }
    sweepScalar(block, to, out, cells);
}

}  // namespace tonquill::detail::inline TONQUILL_KERNEL_BODIES
