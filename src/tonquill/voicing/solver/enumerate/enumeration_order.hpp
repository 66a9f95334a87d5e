// The order in which candidate enumeration lists the voicings of one chord, computed from the
// voicings themselves, so a search that visits them in another order can still break ties the same way.
#pragma once

#include <cstdint>
#include <vector>

namespace tonquill {

class EnumerationOrder {
public:
    // `set`: the chord's distinct pitch classes ascending; `bassPc` counts only when `bassFixed`.
    EnumerationOrder(std::vector<int> set, bool bassFixed, int bassPc);

    // True when enumeration lists `a` before `b` (both complete, sorted voicings of the chord).
    bool before(std::vector<int> const& a, std::vector<int> const& b) const;

private:
    // Note count, doubled pitch classes (by set index), the fixed bass, then the note of every
    // position of the placed pitch-class list: the order enumeration nests them in.
    void key(std::vector<int> const& voicing, std::vector<std::int64_t>& out) const;

    std::vector<int> m_set;
    bool m_bassFixed;
    int m_bassPc;
    mutable std::vector<std::int64_t> m_a;
    mutable std::vector<std::int64_t> m_b;
};

}  // namespace tonquill
