#include "tonquill/voicing/solver/score/alignment.hpp"

#include <algorithm>
#include <type_traits>

#include "tonquill/voicing/solver/score/alignment_inline.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tonquill {

namespace {

std::int64_t distanceOf(std::int64_t x, std::int64_t y) { return x > y ? x - y : y - x; }

// MIDI notes keep every cell of a matrix of up to 14 rows far inside 16 bits: a cell is at most
// (rows + columns) x 127, the unused lanes at most 16 x 127 more per row.

#if defined(__SSE2__)
// Lanes shifted up by `lanes`, the lanes shifted in holding the largest value (a min leaves the
// other side alone).
template <int kLanes>
__m128i shiftedUp(__m128i v) {
    static_assert(kLanes == 1 || kLanes == 2 || kLanes == 4);
    __m128i const fill = kLanes == 1   ? _mm_setr_epi16(0x7fff, 0, 0, 0, 0, 0, 0, 0)
                         : kLanes == 2 ? _mm_setr_epi16(0x7fff, 0x7fff, 0, 0, 0, 0, 0, 0)
                                       : _mm_setr_epi16(0x7fff, 0x7fff, 0x7fff, 0x7fff, 0, 0, 0, 0);
    return _mm_or_si128(_mm_slli_si128(v, 2 * kLanes), fill);
}

// Running sum over the lanes, lowest lane first.
__m128i prefixSum(__m128i v) {
    v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
    v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
    return _mm_add_epi16(v, _mm_slli_si128(v, 8));
}

// Running minimum over the lanes, lowest lane first.
__m128i prefixMin(__m128i v) {
    v = _mm_min_epi16(v, shiftedUp<1>(v));
    v = _mm_min_epi16(v, shiftedUp<2>(v));
    return _mm_min_epi16(v, shiftedUp<4>(v));
}

__m128i distances(__m128i note, __m128i row) {
    return _mm_max_epi16(_mm_sub_epi16(note, row), _mm_sub_epi16(row, note));
}
#endif

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TONQUILL_PACKED_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define TONQUILL_PACKED_CLONES
#endif
#if defined(__SSE2__)
// A register holding the last lane of `v` in every lane.
__m128i lastLane(__m128i v) {
    __m128i const high = _mm_shufflehi_epi16(v, 0xFF);
    return _mm_unpackhi_epi64(high, high);
}

// Rows 0 .. nl of the matrix, kRegisters registers of eight lanes per row, `stride` lanes apart.
// Across registers the running sum carries the previous register's last sum and the running
// minimum its last minimum, both taken relative to the running sum of the whole row.
template <int kRegisters>
[[gnu::always_inline]] inline void fillPacked(std::span<int const> longer, std::int16_t const* cycle,
                                              std::int16_t* cost, std::size_t stride) {
    std::size_t const nl = longer.size();
    __m128i y[kRegisters];
    __m128i above[kRegisters] = {};
    for (int r = 0; r < kRegisters; ++r) y[r] = _mm_load_si128(reinterpret_cast<__m128i const*>(cycle + 8 * r));
    for (std::size_t i = 0; i <= nl; ++i) {
        int const note = i == nl ? longer[0] : longer[i];
        __m128i const x = _mm_set1_epi16(static_cast<std::int16_t>(note));
        __m128i row[kRegisters];
        __m128i carrySum = _mm_setzero_si128();
        __m128i carryMin = _mm_set1_epi16(0x7fff);
        for (int r = 0; r < kRegisters; ++r) {
            __m128i const d = distances(x, y[r]);
            __m128i const sum = _mm_add_epi16(prefixSum(d), carrySum);
            if (i == 0) {
                row[r] = sum;
            } else {
                // The cell up-left of lane 0 is the previous register's last lane (none for the first).
                __m128i const upLeft =
                    r == 0 ? shiftedUp<1>(above[0])
                           : _mm_or_si128(_mm_slli_si128(above[r], 2), _mm_srli_si128(above[r - 1], 14));
                __m128i const t = _mm_add_epi16(d, _mm_min_epi16(above[r], upLeft));
                __m128i const lowest = _mm_min_epi16(prefixMin(_mm_sub_epi16(t, sum)), carryMin);
                row[r] = _mm_add_epi16(sum, lowest);
                carryMin = lastLane(lowest);
            }
            carrySum = lastLane(sum);
            _mm_store_si128(reinterpret_cast<__m128i*>(cost + i * stride + 8 * static_cast<std::size_t>(r)), row[r]);
        }
        for (int r = 0; r < kRegisters; ++r) above[r] = row[r];
    }
}

// The same fill built twice, picked once per process by the processor: with AVX2 the 16-bit
// operations take three operands, which saves most register copies of the scans.
TONQUILL_PACKED_CLONES void fillPackedOne(std::span<int const> longer, std::int16_t const* cycle, std::int16_t* cost,
                                          std::size_t stride) {
    fillPacked<1>(longer, cycle, cost, stride);
}
TONQUILL_PACKED_CLONES void fillPackedTwo(std::span<int const> longer, std::int16_t const* cycle, std::int16_t* cost,
                                          std::size_t stride) {
    fillPacked<2>(longer, cycle, cost, stride);
}
#endif

#if defined(__SSE2__)
namespace {

// Lanes 1 .. n - 1 set: the notes after the first of an n-note voicing.
__m128i laterNoteMask(std::size_t n) {
    alignas(16) static constexpr std::int16_t kMasks[9][8] = {
        {0, 0, 0, 0, 0, 0, 0, 0},        {0, 0, 0, 0, 0, 0, 0, 0},        {0, -1, 0, 0, 0, 0, 0, 0},
        {0, -1, -1, 0, 0, 0, 0, 0},      {0, -1, -1, -1, 0, 0, 0, 0},     {0, -1, -1, -1, -1, 0, 0, 0},
        {0, -1, -1, -1, -1, -1, 0, 0},   {0, -1, -1, -1, -1, -1, -1, 0},  {0, -1, -1, -1, -1, -1, -1, -1}};
    return _mm_load_si128(reinterpret_cast<__m128i const*>(kMasks[n]));
}

// The sum of the eight lanes (each at most 127 here).
std::int64_t laneSum(__m128i v) {
    __m128i s = _mm_madd_epi16(v, _mm_set1_epi16(1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

}  // namespace
#endif

// Built twice as well: with AVX2 a note goes into every lane in one load.
TONQUILL_PACKED_CLONES bool voicerPortPackedNearestSums(std::span<int const> a, std::span<int const> b,
                                                        std::int64_t& aToB, std::int64_t& bToA) {
#if defined(__SSE2__)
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
    __m128i const rowA = _mm_load_si128(reinterpret_cast<__m128i const*>(laneA));
    __m128i const rowB = _mm_load_si128(reinterpret_cast<__m128i const*>(laneB));
    // Nearest distance of every lane of one side, each note of the other side in turn.
    __m128i nearestA = _mm_set1_epi16(0x7fff);
    for (std::size_t i = 0; i < nb; ++i) nearestA = _mm_min_epi16(nearestA, distances(_mm_set1_epi16(laneB[i]), rowA));
    __m128i nearestB = _mm_set1_epi16(0x7fff);
    for (std::size_t i = 0; i < na; ++i) nearestB = _mm_min_epi16(nearestB, distances(_mm_set1_epi16(laneA[i]), rowB));
    aToB = laneSum(_mm_and_si128(nearestA, laterNoteMask(na)));
    bToA = laneSum(_mm_and_si128(nearestB, laterNoteMask(nb)));
    return true;
#else
    (void)a;
    (void)b;
    (void)aToB;
    (void)bToA;
    return false;
#endif
}

#undef TONQUILL_PACKED_CLONES

// The whole row at once: cell j is d(j) + min(above(j), above(j - 1), cell(j - 1)), so with t(j) =
// d(j) + min(above(j), above(j - 1)) and D the running sum of d, cell j = D(j) + min over k <= j of
// (t(k) - D(k)): two running scans instead of a chain through the row.
bool VoiceAlignment::measurePacked(std::span<int const> longer, std::span<int const> shorter) {
#if defined(__SSE2__)
    std::size_t const nl = longer.size();
    std::size_t const ns = shorter.size();
    if (ns + 1 > kPackedColumns || nl > kFixedNotes) return false;
    // Any note outside 0 .. 127 sets a bit above the seventh (negative ones as unsigned too).
    unsigned bits = 0;
    for (int note : longer) bits |= static_cast<unsigned>(note);
    alignas(16) std::int16_t cycle[kPackedColumns] = {};
    for (std::size_t j = 0; j < ns; ++j) {
        bits |= static_cast<unsigned>(shorter[j]);
        cycle[j] = static_cast<std::int16_t>(shorter[j]);
    }
    if (bits > 127u) return false;
    cycle[ns] = static_cast<std::int16_t>(shorter[0]);
    std::int16_t* cost = m_packedCost.data();
    if (ns + 1 <= 8) {
        fillPackedOne(longer, cycle, cost, kPackedColumns);
    } else {
        fillPackedTwo(longer, cycle, cost, kPackedColumns);
    }
    auto const at = [&](std::size_t i, std::size_t j) { return std::int64_t{cost[i * kPackedColumns + j]}; };
    m_distance = std::min({at(nl - 1, ns), at(nl, ns - 1), at(nl - 1, ns - 1)});
    return true;
#else
    (void)longer;
    (void)shorter;
    return false;
#endif
}

void VoiceAlignment::align(std::span<int const> from, std::span<int const> to) {
    measure(from, to);
    walkBack();
}

void VoiceAlignment::measure(std::span<int const> from, std::span<int const> to) {
    m_pairCount = 0;
    m_pairStart = 0;
    m_distance = 0;
    m_rows = 0;
    m_walk = Walk::None;
    if (from.empty() || to.empty()) return;

    // The longer voicing runs down the rows; on equal lengths the previous one does.
    bool const swapped = to.size() > from.size();
    std::span<int const> const longer = swapped ? to : from;
    std::span<int const> const shorter = swapped ? from : to;
    std::size_t const nl = longer.size();
    std::size_t const ns = shorter.size();
    std::size_t const cols = ns + 1;

    m_rows = nl;
    m_columns = ns;
    m_swapped = swapped;
    m_usesDynamic = nl > kFixedNotes;
    m_adopted = nullptr;
    if (!m_usesDynamic && measurePacked(longer, shorter)) {
        // The walk back reads the two voicings in place.
        m_walk = swapped ? Walk::PackedSwapped : Walk::Packed;
        m_longer = longer;
        m_shorter = shorter;
        return;
    }
    m_walk = Walk::Wide;
    std::int64_t* cost = m_fixedCost.data();
    std::int64_t* x = m_fixedNotes.data();
    if (m_usesDynamic) {
        // Grows only; later alignments of the same size or smaller reuse the storage.
        if (m_dynamicCost.size() < (nl + 1) * cols) m_dynamicCost.resize((nl + 1) * cols);
        if (m_dynamicNotes.size() < nl + ns + 2) m_dynamicNotes.resize(nl + ns + 2);
        if (m_dynamicPairs.size() < nl + ns) m_dynamicPairs.resize(nl + ns);
        cost = m_dynamicCost.data();
        x = m_dynamicNotes.data();
    }
    std::int64_t* y = x + nl + 1;
    copyCycles(longer, shorter, x);

    cost[0] = distanceOf(x[0], y[0]);
    for (std::size_t j = 1; j <= ns; ++j) cost[j] = cost[j - 1] + distanceOf(x[0], y[j]);
    for (std::size_t i = 1; i <= nl; ++i) {
        std::int64_t* row = cost + i * cols;
        std::int64_t const* above = row - cols;
        std::int64_t const xi = x[i];
        std::int64_t left = above[0] + distanceOf(xi, y[0]);
        row[0] = left;
        // The cell to the left is taken last, so the row's serial chain is one min and one add.
        for (std::size_t j = 1; j <= ns; ++j) {
            left = distanceOf(xi, y[j]) + std::min(std::min(above[j], above[j - 1]), left);
            row[j] = left;
        }
    }
    auto const at = [&](std::size_t i, std::size_t j) { return cost[i * cols + j]; };
    m_distance = std::min({at(nl - 1, ns), at(nl, ns - 1), at(nl - 1, ns - 1)});
}

// Each voicing is closed into a cycle by repeating its first note after its last; the two cycles
// go back to back into `x`.
void VoiceAlignment::copyCycles(std::span<int const> longer, std::span<int const> shorter, std::int64_t* x) {
    std::size_t const nl = longer.size();
    std::size_t const ns = shorter.size();
    std::int64_t* y = x + nl + 1;
    for (std::size_t i = 0; i < nl; ++i) x[i] = longer[i];
    x[nl] = longer[0];
    for (std::size_t j = 0; j < ns; ++j) y[j] = shorter[j];
    y[ns] = shorter[0];
}

void VoiceAlignment::walkBack() {
    m_pairCount = 0;
    m_pairStart = 0;
    // The matrices the solver's distance blocks keep, and this one's own, have their strides built
    // in: the walk then reads a cell's neighbours at fixed offsets.
    constexpr auto kBlockRow = static_cast<std::ptrdiff_t>(kBlockRowStride);
    constexpr auto kBlockColumn = static_cast<std::ptrdiff_t>(kBlockColumnStride);
    using OwnStrides = detail::FixedAlignmentStrides<static_cast<std::ptrdiff_t>(kPackedColumns), 1>;
    using BlockStrides = detail::FixedAlignmentStrides<kBlockRow, kBlockColumn>;
    using TransposedBlockStrides = detail::FixedAlignmentStrides<kBlockColumn, kBlockRow>;
    detail::GivenAlignmentStrides const given{m_adoptedRowStride, m_adoptedColumnStride};
    switch (m_walk) {
        case Walk::None: return;
        case Walk::Wide: break;
        case Walk::Packed: return walkPackedWith<false>(m_packedCost.data(), OwnStrides{});
        case Walk::PackedSwapped: return walkPackedWith<true>(m_packedCost.data(), OwnStrides{});
        case Walk::Block: return walkPackedWith<false>(m_adopted, BlockStrides{});
        case Walk::BlockSwapped: return walkPackedWith<true>(m_adopted, TransposedBlockStrides{});
        case Walk::Strided: return walkPackedWith<false>(m_adopted, given);
        case Walk::StridedSwapped: return walkPackedWith<true>(m_adopted, given);
    }
    std::size_t const nl = m_rows;
    std::size_t const ns = m_columns;
    std::int64_t const* x = m_usesDynamic ? m_dynamicNotes.data() : m_fixedNotes.data();
    std::int64_t const* y = x + nl + 1;
    AlignedNotePair* pairs = m_usesDynamic ? m_dynamicPairs.data() : m_fixedPairs.data();
    std::size_t const cols = ns + 1;
    std::int64_t const* cost = m_usesDynamic ? m_dynamicCost.data() : m_fixedCost.data();
    walkPath([cost, cols](std::size_t i, std::size_t j) { return cost[i * cols + j]; }, x, y, pairs);
}

template <typename CostAt>
void VoiceAlignment::walkPath(CostAt const& at, std::int64_t const* x, std::int64_t const* y,
                                   AlignedNotePair* pairs) {
    std::size_t const nl = m_rows;
    std::size_t const ns = m_columns;

    // Walk back from the corner (not recorded) to the start; diagonal, up, then left, a later
    // move winning only with a strictly smaller cost.
    // The pairs are written from the back, so they come out in path order without a reversal.
    std::size_t const capacity = nl + ns;
    auto const walk = [&](auto swappedTag) {
        constexpr bool kSwapped = decltype(swappedTag)::value;
        std::size_t i = nl;
        std::size_t j = ns;
        std::size_t slot = capacity;
        while (i != 0 || j != 0) {
            std::size_t nextI = i;
            std::size_t nextJ = j;
            if (i > 0 && j > 0) {
                nextI = i - 1;
                nextJ = j - 1;
                if (at(i - 1, j) < at(nextI, nextJ)) nextJ = j;
                if (at(i, j - 1) < at(nextI, nextJ)) {
                    nextI = i;
                    nextJ = j - 1;
                }
            } else if (i > 0) {
                nextI = i - 1;
            } else {
                nextJ = j - 1;
            }
            i = nextI;
            j = nextJ;
            int const longNote = static_cast<int>(x[i]);
            int const shortNote = static_cast<int>(y[j]);
            pairs[--slot] = kSwapped ? AlignedNotePair{shortNote, longNote} : AlignedNotePair{longNote, shortNote};
        }
        return slot;
    };
    m_pairStart = m_swapped ? walk(std::true_type{}) : walk(std::false_type{});
    m_pairCount = capacity - m_pairStart;
}

}  // namespace tonquill
