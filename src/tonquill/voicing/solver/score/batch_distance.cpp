#include "tonquill/voicing/solver/score/batch_distance.hpp"

#include <algorithm>
#include <array>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace tonquill {

bool DistanceBlock::fits(std::span<int const> voicing) {
    if (voicing.empty() || voicing.size() > kMostNotes) return false;
    return std::all_of(voicing.begin(), voicing.end(), [](int note) { return note >= 0 && note <= 127; });
}

void DistanceBlock::assign(std::span<std::vector<int> const* const> voicings) {
    for (auto& row : m_rows) row.fill(0);
    m_counts.fill(-1);  // matches no row: an unused lane keeps 0x7fff
    m_mostNotes = 0;
    m_fewestNotes = kMostNotes;
    for (std::size_t lane = 0; lane < voicings.size() && lane < kLanes; ++lane) {
        auto const& notes = *voicings[lane];
        for (std::size_t r = 0; r < notes.size(); ++r) m_rows[r][lane] = static_cast<std::int16_t>(notes[r]);
        m_rows[notes.size()][lane] = static_cast<std::int16_t>(notes[0]);
        m_counts[lane] = static_cast<std::int16_t>(notes.size());
        m_mostNotes = std::max(m_mostNotes, notes.size());
        m_fewestNotes = std::min(m_fewestNotes, notes.size());
    }
}

namespace {

constexpr std::size_t kCellColumns = DistanceBlock::kCellColumns;

#if defined(__SSE2__)
// Rows are the block's voicings (lanes), columns the notes of `to` closed into a cycle. A lane's
// distance is the least of the cells next to its far corner: row n - 1 at columns m - 1 and m, row
// n at column m - 1 (n and m the two lengths), which the row sweep picks up as it passes them. The
// column count is fixed per instance, so a row lives in registers and is updated in place. Cells
// stay below 0x8000, so or-ing 0x7fff into a lane that is not at its corner leaves 0x7fff there.
template <std::size_t M>
[[gnu::always_inline]] inline void sweepEight(std::int16_t const* rows, std::int16_t const* counts,
                                              std::size_t fewestNotes, std::size_t mostNotes, int const* to,
                                              std::int16_t* out, std::int16_t* cells) {
    constexpr std::size_t kStride = DistanceBlock::kLanes;
    __m128i column[M + 1];
    for (std::size_t k = 0; k < M; ++k) column[k] = _mm_set1_epi16(static_cast<std::int16_t>(to[k]));
    column[M] = _mm_set1_epi16(static_cast<std::int16_t>(to[0]));
    auto const distance = [](__m128i x, __m128i y) { return _mm_max_epi16(_mm_sub_epi16(x, y), _mm_sub_epi16(y, x)); };
    __m128i const lengths = _mm_loadu_si128(reinterpret_cast<__m128i const*>(counts));
    __m128i const none = _mm_set1_epi16(0x7fff);
    __m128i best = none;
    __m128i row[M + 1];
    auto const take = [&](std::size_t i) {
        __m128i const here = _mm_set1_epi16(static_cast<std::int16_t>(i));
        __m128i const lastRow = _mm_cmpeq_epi16(lengths, _mm_add_epi16(here, _mm_set1_epi16(1)));
        __m128i const cycleRow = _mm_cmpeq_epi16(lengths, here);
        best = _mm_min_epi16(best, _mm_or_si128(_mm_min_epi16(row[M], row[M - 1]), _mm_andnot_si128(lastRow, none)));
        best = _mm_min_epi16(best, _mm_or_si128(row[M - 1], _mm_andnot_si128(cycleRow, none)));
    };
    auto const keep = [&](std::size_t i) {
        if (!cells) return;
        for (std::size_t k = 0; k <= M; ++k) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + (i * kCellColumns + k) * kStride), row[k]);
        }
    };
    __m128i x = _mm_loadu_si128(reinterpret_cast<__m128i const*>(rows));
    row[0] = distance(x, column[0]);
    for (std::size_t k = 1; k <= M; ++k) row[k] = _mm_add_epi16(distance(x, column[k]), row[k - 1]);
    if (fewestNotes <= 1) take(0);
    keep(0);
    for (std::size_t i = 1; i <= mostNotes; ++i) {
        x = _mm_loadu_si128(reinterpret_cast<__m128i const*>(rows + i * kStride));
        // The lesser of above and up-left first, in place from the right: the old row is never copied.
        for (std::size_t k = M; k >= 1; --k) row[k] = _mm_min_epi16(row[k], row[k - 1]);
        row[0] = _mm_add_epi16(distance(x, column[0]), row[0]);
        for (std::size_t k = 1; k <= M; ++k) row[k] = _mm_add_epi16(distance(x, column[k]), _mm_min_epi16(row[k], row[k - 1]));
        if (i + 1 >= fewestNotes) take(i);
        keep(i);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), best);
}

template <std::size_t M>
void sweepHalves(std::int16_t const* rows, std::int16_t const* counts, std::size_t fewestNotes, std::size_t mostNotes,
                 int const* to, std::int16_t* out, std::int16_t* cells) {
    sweepEight<M>(rows, counts, fewestNotes, mostNotes, to, out, cells);
    sweepEight<M>(rows + 8, counts + 8, fewestNotes, mostNotes, to, out + 8, cells ? cells + 8 : nullptr);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define TONQUILL_WIDE_SWEEP 1
// A finished row of the sixteen-lane sweep: the row kept, and the distance of each lane whose count
// is the row's index. Such a lane takes the least of the row above at its last two columns, carried
// down in `lastTwo`, and this row at the one before last. Taken on every row: once unrolled, a row's
// index is a constant, and a blend no lane takes costs less than testing whether one could.
template <std::size_t M>
[[gnu::target("avx2"), gnu::always_inline]] inline void finishSixteen(__m256i const* row, std::size_t i,
                                                                    __m256i lengths,
                                                                    __m256i& lastTwo, __m256i& best,
                                                                    std::int16_t* cells) {
    constexpr std::size_t kStride = DistanceBlock::kLanes;
    __m256i const ending = _mm256_cmpeq_epi16(lengths, _mm256_set1_epi16(static_cast<std::int16_t>(i)));
    best = _mm256_blendv_epi8(best, _mm256_min_epi16(lastTwo, row[M - 1]), ending);
    lastTwo = _mm256_min_epi16(row[M], row[M - 1]);
    for (std::size_t k = 0; k <= M; ++k) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + (i * kCellColumns + k) * kStride), row[k]);
    }
}

// The next row of the sixteen-lane sweep from the one above it, the lanes' notes at `notes`.
template <std::size_t M>
[[gnu::target("avx2"), gnu::always_inline]] inline void advanceSixteen(__m256i const* above, __m256i* row,
                                                                     std::int16_t const* notes,
                                                                     __m256i const* column) {
    __m256i const x = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(notes));
    row[0] = _mm256_add_epi16(_mm256_abs_epi16(_mm256_sub_epi16(x, column[0])), above[0]);
    for (std::size_t k = 1; k <= M; ++k) {
        row[k] = _mm256_add_epi16(_mm256_abs_epi16(_mm256_sub_epi16(x, column[k])),
                                  _mm256_min_epi16(_mm256_min_epi16(above[k], above[k - 1]), row[k - 1]));
    }
}

// The same sweep over all sixteen lanes in one register; `cells` is never null here.
template <std::size_t M>
[[gnu::target("avx2")]] void sweepSixteen(std::int16_t const* rows, std::int16_t const* counts,
                                          std::size_t /*fewestNotes*/, std::size_t mostNotes, int const* to,
                                          std::int16_t* out, std::int16_t* cells) {
    constexpr std::size_t kStride = DistanceBlock::kLanes;
    __m256i column[M + 1];
    for (std::size_t k = 0; k < M; ++k) column[k] = _mm256_set1_epi16(static_cast<std::int16_t>(to[k]));
    column[M] = _mm256_set1_epi16(static_cast<std::int16_t>(to[0]));
    __m256i const lengths = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(counts));
    __m256i best = _mm256_set1_epi16(0x7fff);
    __m256i lastTwo = best;
    // Rows alternate between two sets of registers, so a new row is built beside the old one
    // instead of over it (no copies to keep the old values while they are still read).
    __m256i even[M + 1];
    __m256i odd[M + 1];
    __m256i const x = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(rows));
    even[0] = _mm256_abs_epi16(_mm256_sub_epi16(x, column[0]));
    for (std::size_t k = 1; k <= M; ++k) {
        even[k] = _mm256_add_epi16(_mm256_abs_epi16(_mm256_sub_epi16(x, column[k])), even[k - 1]);
    }
    // Unrolled over every row a block can have (two a pass): no loop back, so no register copies
    // to close one.
    static_assert(2 * 7 == DistanceBlock::kMostNotes + 1);
    std::size_t i = 0;
#pragma GCC unroll 7
    for (std::size_t pass = 0; pass < 7; ++pass) {
        finishSixteen<M>(even, i, lengths, lastTwo, best, cells);
        if (i == mostNotes) break;
        advanceSixteen<M>(even, odd, rows + ++i * kStride, column);
        finishSixteen<M>(odd, i, lengths, lastTwo, best, cells);
        if (i == mostNotes) break;
        advanceSixteen<M>(odd, even, rows + ++i * kStride, column);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), best);
}

#endif

using SweepKernel = void (*)(std::int16_t const*, std::int16_t const*, std::size_t, std::size_t, int const*,
                             std::int16_t*, std::int16_t*);
using SweepKernels = std::array<SweepKernel, DistanceBlock::kMostNotes>;

// The kernels by column count (1 to 13), each built for its count.
template <std::size_t... K>
constexpr SweepKernels halvesKernels(std::index_sequence<K...>) {
    return {&sweepHalves<K + 1>...};
}
constexpr SweepKernels kHalvesKernels = halvesKernels(std::make_index_sequence<DistanceBlock::kMostNotes>{});

#if defined(TONQUILL_WIDE_SWEEP)
template <std::size_t... K>
constexpr SweepKernels wideKernels(std::index_sequence<K...>) {
    return {&sweepSixteen<K + 1>...};
}
constexpr SweepKernels kWideKernels = wideKernels(std::make_index_sequence<DistanceBlock::kMostNotes>{});

bool hasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

// The kernels in use, picked once while the program starts (before that the eight-lane ones, which
// give the same values): a sweep then costs one indirect call.
SweepKernel const* gKernels = kHalvesKernels.data();
#if defined(TONQUILL_WIDE_SWEEP)
bool const gHasAvx2 = [] {
    bool const has = hasAvx2();
    if (has) gKernels = kWideKernels.data();
    return has;
}();
#endif
#else
void sweep(std::int16_t const* rows, std::int16_t const* counts, std::size_t /*fewestNotes*/, std::size_t mostNotes,
           std::span<int const> to, std::int16_t* out, std::int16_t* cells) {
    constexpr std::size_t kLanes = DistanceBlock::kLanes;
    constexpr std::size_t kColumns = DistanceBlock::kMostNotes + 1;
    std::size_t const m = to.size();
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
        int above[kColumns] = {};
        int cell[kColumns] = {};
        int best = 0x7fff;
        for (std::size_t i = 0; i <= mostNotes; ++i) {
            int const x = rows[i * kLanes + lane];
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
            if (counts[lane] == static_cast<int>(i) + 1) best = std::min({best, cell[m], cell[m - 1]});
            if (counts[lane] == static_cast<int>(i)) best = std::min(best, cell[m - 1]);
            std::copy(cell, cell + kColumns, above);
        }
        out[lane] = static_cast<std::int16_t>(best);
    }
}
#endif

}  // namespace

namespace detail {
void allowWideDistanceSweep(bool allowed) {
#if defined(TONQUILL_WIDE_SWEEP)
    gKernels = allowed && gHasAvx2 ? kWideKernels.data() : kHalvesKernels.data();
#else
    (void)allowed;
#endif
}
}  // namespace detail

#if defined(__SSE2__)
namespace {
// The kernels keep the matrices always; a caller that wants none lends them the space. Out of line,
// so the sweeps that keep them pay nothing for it.
[[gnu::noinline]] void distancesToScratch(DistanceBlock const& block, std::span<int const> to, std::int16_t* out) {
    std::vector<std::int16_t> scratch(DistanceBlock::kCells);
    block.distancesTo(to, out, scratch.data());
}
}  // namespace
#endif

void DistanceBlock::distancesTo(std::span<int const> to, std::int16_t* out, std::int16_t* cells) const {
#if defined(__SSE2__)
    if (!cells) return distancesToScratch(*this, to, out);
    gKernels[std::min(to.size(), kMostNotes) - 1](m_rows[0].data(), m_counts.data(), m_fewestNotes, m_mostNotes,
                                                  to.data(), out, cells);
#else
    sweep(m_rows[0].data(), m_counts.data(), m_fewestNotes, m_mostNotes, to, out, cells);
#endif
}

}  // namespace tonquill
