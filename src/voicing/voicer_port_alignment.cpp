#include "voicing/voicer_port_alignment.hpp"

#include <algorithm>

namespace tonquill {

namespace {

std::int64_t distanceOf(std::int64_t x, std::int64_t y) { return x > y ? x - y : y - x; }

}  // namespace

void VoicerPortAlignment::align(std::span<int const> from, std::span<int const> to) {
    m_pairCount = 0;
    m_distance = 0;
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
    VoicerPortAlignedPair* pairs = m_fixedPairs.data();
    if (m_usesDynamic) {
        // Grows only; later alignments of the same size or smaller reuse the storage.
        if (m_dynamicCost.size() < (nl + 1) * cols) m_dynamicCost.resize((nl + 1) * cols);
        if (m_dynamicNotes.size() < nl + ns + 2) m_dynamicNotes.resize(nl + ns + 2);
        if (m_dynamicPairs.size() < nl + ns) m_dynamicPairs.resize(nl + ns);
        cost = m_dynamicCost.data();
        x = m_dynamicNotes.data();
        pairs = m_dynamicPairs.data();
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
        row[0] = above[0] + distanceOf(x[i], y[0]);
        for (std::size_t j = 1; j <= ns; ++j) {
            row[j] = distanceOf(x[i], y[j]) + std::min(std::min(above[j], row[j - 1]), above[j - 1]);
        }
    }
    auto const at = [&](std::size_t i, std::size_t j) { return cost[i * cols + j]; };
    m_distance = std::min({at(nl - 1, ns), at(nl, ns - 1), at(nl - 1, ns - 1)});

    // Walk back from the corner (not recorded) to the start; diagonal, up, then left, a later
    // move winning only with a strictly smaller cost.
    std::size_t i = nl;
    std::size_t j = ns;
    std::size_t count = 0;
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
        pairs[count++] = swapped ? VoicerPortAlignedPair{shortNote, longNote} : VoicerPortAlignedPair{longNote, shortNote};
    }
    std::reverse(pairs, pairs + count);
    m_pairCount = count;
}

}  // namespace tonquill
