#include "voicing/voicer_port_alignment.hpp"

#include <algorithm>
#include <type_traits>

namespace tonquill {

namespace {

std::int64_t distanceOf(std::int64_t x, std::int64_t y) { return x > y ? x - y : y - x; }

}  // namespace

void VoicerPortAlignment::align(std::span<int const> from, std::span<int const> to) {
    measure(from, to);
    walkBack();
}

void VoicerPortAlignment::measure(std::span<int const> from, std::span<int const> to) {
    m_pairCount = 0;
    m_pairStart = 0;
    m_distance = 0;
    m_rows = 0;
    if (from.empty() || to.empty()) return;

    // The longer voicing runs down the rows; on equal lengths the previous one does.
    bool const swapped = to.size() > from.size();
    std::span<int const> const longer = swapped ? to : from;
    std::span<int const> const shorter = swapped ? from : to;
    std::size_t const nl = longer.size();
    std::size_t const ns = shorter.size();
    std::size_t const cols = ns + 1;

    m_usesDynamic = nl > kFixedNotes;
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
    // Each voicing is closed into a cycle by repeating its first note after its last.
    std::int64_t* y = x + nl + 1;
    for (std::size_t i = 0; i < nl; ++i) x[i] = longer[i];
    x[nl] = longer[0];
    for (std::size_t j = 0; j < ns; ++j) y[j] = shorter[j];
    y[ns] = shorter[0];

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
    m_rows = nl;
    m_columns = ns;
    m_swapped = swapped;
}

void VoicerPortAlignment::walkBack() {
    m_pairCount = 0;
    m_pairStart = 0;
    if (m_rows == 0) return;
    std::size_t const nl = m_rows;
    std::size_t const ns = m_columns;
    std::size_t const cols = ns + 1;
    std::int64_t const* cost = m_usesDynamic ? m_dynamicCost.data() : m_fixedCost.data();
    std::int64_t const* x = m_usesDynamic ? m_dynamicNotes.data() : m_fixedNotes.data();
    std::int64_t const* y = x + nl + 1;
    VoicerPortAlignedPair* pairs = m_usesDynamic ? m_dynamicPairs.data() : m_fixedPairs.data();
    auto const at = [&](std::size_t i, std::size_t j) { return cost[i * cols + j]; };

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
            pairs[--slot] = kSwapped ? VoicerPortAlignedPair{shortNote, longNote} : VoicerPortAlignedPair{longNote, shortNote};
        }
        return slot;
    };
    m_pairStart = m_swapped ? walk(std::true_type{}) : walk(std::false_type{});
    m_pairCount = capacity - m_pairStart;
}

}  // namespace tonquill
