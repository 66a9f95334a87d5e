// The outer-note ceiling of a step's pairs: what a transition can score at most, judged from the
// two voicings' outer notes and counts alone. Predecessors alike in those share it. Used by the
// step scan.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <tuple>
#include <vector>

#include "tonquill/voicing/solver/scoring.hpp"

namespace tonquill::detail {

// The outer-note ceiling parts of a pair (its base and quick distance floor), handed to the pricing
// of the pair so it does not work them out again.
struct SharedOuterCeiling {
    VoicerPortCeiling base;
    std::int64_t quick = 0;
};

// The predecessor groups and each group's ceiling parts for the candidate last priced. Steps scanned
// one after another share the thread's rows; steps kept alive together own theirs.
struct OuterCeilingRows {
    std::vector<std::size_t> order;
    std::vector<std::uint32_t> groupOf;
    std::vector<std::size_t> member;  // one predecessor of each group
    std::vector<double> ceiling;
    std::vector<VoicerPortCeiling> base;  // the ceiling parts behind `ceiling`
    std::vector<std::int64_t> quick;
    std::vector<std::uint64_t> stamp;
};

// The outer-note ceilings of one step's pairs. Without groups every pair works its ceiling out; with
// them predecessors with the same outer notes and count share it, so each candidate works it out
// once per group.
class OuterCeilings {
public:
    OuterCeilings(VoicerPortScorer const& scorer, std::vector<VoicerPortOutline> const& previous,
                  std::vector<VoicerPortOutline> const& current, bool bassRules, OuterCeilingRows& rows)
        : m_scorer(scorer), m_previous(previous), m_current(current), m_rows(&rows), m_bassRules(bassRules) {}

    // Sorts the predecessors into groups; the ceilings are shared from then on.
    void group() {
        std::size_t const n = m_previous.size();
        auto& order = m_rows->order;
        order.resize(n);
        std::iota(order.begin(), order.end(), std::size_t{0});
        auto const key = [&](std::size_t p) {
            auto const& o = m_previous[p];
            return std::tuple(o.first, o.last, o.count);
        };
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
        auto& groupOf = m_rows->groupOf;
        auto& member = m_rows->member;
        groupOf.resize(n);
        member.clear();
        for (std::size_t k = 0; k < n; ++k) {
            if (k == 0 || key(order[k]) != key(order[k - 1])) member.push_back(order[k]);
            groupOf[order[k]] = static_cast<std::uint32_t>(member.size() - 1);
        }
        m_rows->ceiling.assign(member.size(), 0.0);
        m_rows->base.resize(member.size());
        m_rows->quick.resize(member.size());
        m_rows->stamp.assign(member.size(), 0);
        m_grouped = true;
    }

    bool grouped() const { return m_grouped; }

    // The transition part of the outer-note ceiling of p -> j: path + it is what the ceiling check
    // of a pair compares with the best path, to the last bit.
    [[gnu::always_inline]] double of(std::size_t p, std::size_t j) {
        if (!m_grouped) {
            auto const& from = m_previous[p];
            auto const& to = m_current[j];
            return m_scorer.ceilingTotal(m_scorer.ceilingBase(from, to, m_bassRules),
                                         VoicerPortScorer::quickAlignmentFloor(from, to), 0.0);
        }
        if (m_stampedCandidate != j) {
            m_stampedCandidate = j;
            ++m_stamp;
        }
        std::uint32_t const group = m_rows->groupOf[p];
        if (m_rows->stamp[group] != m_stamp) {
            m_rows->stamp[group] = m_stamp;
            auto const& from = m_previous[m_rows->member[group]];
            auto const& to = m_current[j];
            VoicerPortCeiling const base = m_scorer.ceilingBase(from, to, m_bassRules);
            std::int64_t const quick = VoicerPortScorer::quickAlignmentFloor(from, to);
            m_rows->base[group] = base;
            m_rows->quick[group] = quick;
            m_rows->ceiling[group] = m_scorer.ceilingTotal(base, quick, 0.0);
        }
        return m_rows->ceiling[group];
    }

    // The largest outer-note ceiling of any predecessor into candidate j (grouped only): no
    // transition into j scores more, so path + it bounds every pair of that path's score or lower.
    // +infinity when a ceiling is NaN.
    double largestInto(std::size_t j) {
        double largest = -std::numeric_limits<double>::infinity();
        for (std::size_t const p : m_rows->member) {
            double const value = of(p, j);
            if (std::isnan(value)) return std::numeric_limits<double>::infinity();
            largest = std::max(largest, value);
        }
        return largest;
    }

    // True when the outer-note ceiling already shows that p -> j cannot lift the path above `best`;
    // false without groups (the pricing of the pair then works it out).
    bool below(std::size_t p, std::size_t j, double path, double best) { return m_grouped && path + of(p, j) < best; }

    // The ceiling base of p's group for the candidate the last of() call priced (grouped only).
    VoicerPortCeiling const& base(std::size_t p) const { return m_rows->base[m_rows->groupOf[p]]; }

    // The ceiling parts of p's group for the candidate the last of() call priced (the same for
    // every member: they read the outer notes and count only), or null without groups.
    SharedOuterCeiling const* shared(std::size_t p) {
        if (!m_grouped) return nullptr;
        std::uint32_t const group = m_rows->groupOf[p];
        m_shared = {m_rows->base[group], m_rows->quick[group]};
        return &m_shared;
    }

private:
    VoicerPortScorer const& m_scorer;
    std::vector<VoicerPortOutline> const& m_previous;
    std::vector<VoicerPortOutline> const& m_current;
    OuterCeilingRows* m_rows;
    bool m_bassRules;
    bool m_grouped = false;
    SharedOuterCeiling m_shared;
    std::uint64_t m_stamp = 0;
    std::size_t m_stampedCandidate = static_cast<std::size_t>(-1);
};

}  // namespace tonquill::detail
