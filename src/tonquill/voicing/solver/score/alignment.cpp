#include "tonquill/voicing/solver/score/alignment.hpp"

#include <algorithm>
#include <type_traits>

#include "tonquill/voicing/solver/score/alignment_inline.hpp"
#include "tonquill/voicing/solver/vector/packed_rows.hpp"

namespace tonquill {

namespace {

std::int64_t distanceOf(std::int64_t x, std::int64_t y) { return x > y ? x - y : y - x; }

}  // namespace

bool voicerPortPackedNearestSums(std::span<int const> a, std::span<int const> b, std::int64_t& aToB,
                                 std::int64_t& bToA) {
    return detail::packedNearestSums(detail::kernelForm(SolverKernel::NearestSums), a, b, aToB, bToA);
}

// The matrix in 16-bit lanes, a row at a time (packed_rows.hpp), for MIDI notes.
bool VoiceAlignment::measurePacked(std::span<int const> longer, std::span<int const> shorter) {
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
    detail::fillPackedRows(m_packedForm, longer, cycle, ns + 1, cost, kPackedColumns);
    auto const at = [&](std::size_t i, std::size_t j) { return std::int64_t{cost[i * kPackedColumns + j]}; };
    m_distance = std::min({at(nl - 1, ns), at(nl, ns - 1), at(nl - 1, ns - 1)});
    return true;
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
