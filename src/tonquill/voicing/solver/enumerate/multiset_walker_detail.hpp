// The lists a window's enumeration places: a pitch-class set with its doublings, walked in order.
// Shared by the files of a window's enumeration; not installed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tonquill/voicing/solver/enumerate/enumeration_scratch_detail.hpp"
#include "tonquill/voicing/solver/enumerate/list_placement.hpp"

namespace tonquill::detail {

// Multisets of `size` pitch classes from `set` in lexicographic order of positions. A pitch class is
// doubled only as often as the grid has further notes for it (any more could never be placed), and a
// branch that cannot reach `size` within those limits is not entered; every node costs a step.
class MultisetWalker {
public:
    MultisetWalker(std::vector<int> const& set, std::vector<std::int64_t> const& room, PlacementBudget& budget,
                   EnumerationBuffers& buffers)
        : m_set(set), m_budget(budget), m_spare(buffers.spare), m_spareFrom(buffers.spareFrom),
          m_current(buffers.current), m_taken(buffers.taken) {
        m_spare.clear();
        for (std::int64_t notes : room) m_spare.push_back(std::max<std::int64_t>(notes - 1, 0));
        m_spareFrom.assign(m_spare.size() + 1, 0);
        for (std::size_t i = m_spare.size(); i-- > 0;) m_spareFrom[i] = m_spareFrom[i + 1] + m_spare[i];
    }

    // Takes no more than `most[i]` extra copies of the class at index `i` (where fewer than the
    // grid allows).
    void limit(std::int64_t const* most) {
        bool changed = false;
        for (std::size_t i = 0; i < m_spare.size(); ++i) {
            if (most[i] >= m_spare[i]) continue;
            m_spare[i] = std::max<std::int64_t>(most[i], 0);
            changed = true;
        }
        if (!changed) return;
        for (std::size_t i = m_spare.size(); i-- > 0;) m_spareFrom[i] = m_spareFrom[i + 1] + m_spare[i];
    }

    // Visits `prefix` followed by each multiset of `size` classes (one list, built in place).
    template <typename Visit>
    void walk(std::vector<int> const& prefix, std::size_t size, Visit&& visit) {
        m_current.assign(prefix.begin(), prefix.end());
        m_taken.assign(m_set.size(), 0);
        // m_current keeps its capacity (reserved for the notes of any list), so the multiset is
        // written in place and only its size changes per node.
        m_current.resize(prefix.size() + size);
        Walk const walk{m_set.data(), m_set.size(), m_spare.data(), m_spareFrom.data(), m_taken.data(),
                        m_current.data() + prefix.size(), size};
        step(walk, 0, 0, visit);
    }

private:
    // The fixed inputs of one walk, read through plain pointers at every node.
    struct Walk {
        int const* set;
        std::size_t classes;
        std::int64_t const* spare;
        std::int64_t const* spareFrom;
        std::int64_t* taken;
        int* chosen;  // the multiset's place in m_current
        std::size_t size;
    };

    template <typename Visit>
    bool step(Walk const& walk, std::size_t from, std::size_t depth, Visit& visit) {
        if (m_budget.stepsLeft == 0) {
            m_budget.exhausted = true;
            return false;
        }
        --m_budget.stepsLeft;
        if (depth == walk.size) return visit(static_cast<std::vector<int> const&>(m_current));
        auto const need = static_cast<std::int64_t>(walk.size - depth);
        for (std::size_t i = from; i < walk.classes; ++i) {
            if (walk.spare[i] - walk.taken[i] + walk.spareFrom[i + 1] < need) break;
            if (walk.taken[i] >= walk.spare[i]) continue;
            ++walk.taken[i];
            walk.chosen[depth] = walk.set[i];
            bool const more = step(walk, i, depth + 1, visit);
            --walk.taken[i];
            if (!more) return false;
        }
        return true;
    }

    std::vector<int> const& m_set;
    PlacementBudget& m_budget;
    std::vector<std::int64_t>& m_spare;      // extra copies each pitch class can still take
    std::vector<std::int64_t>& m_spareFrom;  // suffix sums of m_spare
    std::vector<int>& m_current;
    std::vector<std::int64_t>& m_taken;
};

}  // namespace tonquill::detail
