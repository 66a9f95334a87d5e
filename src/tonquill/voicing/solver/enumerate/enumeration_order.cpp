#include "tonquill/voicing/solver/enumerate/enumeration_order.hpp"

#include <algorithm>
#include <utility>

#include "tonquill/theory/pitch.hpp"

namespace tonquill {

EnumerationOrder::EnumerationOrder(std::vector<int> set, bool bassFixed, int bassPc)
    : m_set(std::move(set)), m_bassFixed(bassFixed), m_bassPc(pitchClassOfSemitones(bassPc)) {}

void EnumerationOrder::key(std::vector<int> const& voicing, std::vector<std::int64_t>& out) const {
    out.clear();
    out.push_back(static_cast<std::int64_t>(voicing.size()));
    // Placed notes: all of them, or those above a fixed bass; each pitch class's notes ascending.
    std::size_t const first = m_bassFixed && !voicing.empty() ? 1 : 0;
    int counts[12] = {};
    for (std::size_t i = first; i < voicing.size(); ++i) ++counts[pitchClassOfSemitones(voicing[i])];
    // Copies beyond the first of each pitch class (the fixed bass being the first of its own), by
    // set index ascending: the multiset the walker chose, compared lexicographically.
    for (std::size_t i = 0; i < m_set.size(); ++i) {
        int const pc = m_set[i];
        int const extra = m_bassFixed && pc == m_bassPc ? counts[pc] : counts[pc] - 1;
        for (int k = 0; k < extra; ++k) out.push_back(static_cast<std::int64_t>(i));
    }
    if (m_bassFixed && !voicing.empty()) out.push_back(voicing.front());
    // Positions: the set's pitch classes (less a fixed bass's) take their lowest placed note, then
    // the extra copies their further notes, ascending, pitch class by pitch class.
    auto const notesOf = [&](int pc, bool lowestOnly, bool skipLowest) {
        bool seen = false;
        for (std::size_t i = first; i < voicing.size(); ++i) {
            if (pitchClassOfSemitones(voicing[i]) != pc) continue;
            if (!seen) {
                seen = true;
                if (skipLowest) continue;
                out.push_back(voicing[i]);
                if (lowestOnly) return;
                continue;
            }
            out.push_back(voicing[i]);
        }
    };
    for (int pc : m_set) {
        if (m_bassFixed && pc == m_bassPc) continue;
        notesOf(pc, true, false);
    }
    for (int pc : m_set) {
        if (m_bassFixed && pc == m_bassPc) {
            notesOf(pc, false, false);
        } else {
            notesOf(pc, false, true);
        }
    }
}

bool EnumerationOrder::before(std::vector<int> const& a, std::vector<int> const& b) const {
    key(a, m_a);
    key(b, m_b);
    return std::lexicographical_compare(m_a.begin(), m_a.end(), m_b.begin(), m_b.end());
}

}  // namespace tonquill
