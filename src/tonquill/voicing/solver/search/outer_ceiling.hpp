// The outer-note ceiling of a step's pairs: what a transition can score at most, judged from the
// two voicings' outer notes and counts alone. Predecessors alike in those share it. Used by the
// step scan.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "tonquill/voicing/solver/score/scoring.hpp"
#include "tonquill/voicing/solver/vector/compiler.hpp"

namespace tonquill::detail {

// The outer-note ceiling parts of a pair (its base and quick distance floor), handed to the pricing
// of the pair so it does not work them out again.
struct SharedOuterCeiling {
    TransitionCeiling base;
    std::int64_t quick = 0;
};

// What a ceiling reads of an outline: voicings alike in it share every outer-note ceiling.
struct OutlineKey {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t count = 0;
    std::int64_t firstPitchClass = 0;
    std::uint64_t closedTopGapBits = 0;
    std::uint8_t flags = 0;  // outerPerfect, outerOctaves
    friend bool operator==(OutlineKey const&, OutlineKey const&) = default;
};

// Groups `outlines` by equal keys: `groupOf` gets each outline's group, then one outline of each
// group (the first), so one vector holds both. A small open-addressed table finds a key's group:
// lists have few distinct outlines (a fixed bass, a few tops and counts).
struct OutlineGrouping {
    std::vector<OutlineKey> keys;
    std::vector<std::uint32_t> slots;  // group + 1, 0 when free
    std::vector<std::uint32_t> members;

    template <typename KeyOf>
    void group(std::vector<VoicingOutline> const& outlines, KeyOf const& keyOf, std::vector<std::uint32_t>& groupOf) {
        std::size_t const n = outlines.size();
        std::size_t size = 64;
        while (size < 2 * n) size *= 2;
        slots.assign(size, 0);
        keys.clear();
        members.clear();
        // Room for the members too: few lists have more groups than this.
        groupOf.clear();
        groupOf.reserve(n + std::min<std::size_t>(n, 16));
        groupOf.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            OutlineKey const key = keyOf(outlines[k]);
            std::uint64_t hash = static_cast<std::uint64_t>(key.first) * 0x9E3779B97F4A7C15ull;
            hash ^= static_cast<std::uint64_t>(key.last) * 0xC2B2AE3D27D4EB4Full + static_cast<std::uint64_t>(key.count);
            hash ^= key.closedTopGapBits * 0x165667B19E3779F9ull;
            hash ^= hash >> 29;
            std::size_t slot = static_cast<std::size_t>(hash) & (size - 1);
            while (slots[slot] != 0 && !(keys[slots[slot] - 1] == key)) slot = (slot + 1) & (size - 1);
            if (slots[slot] == 0) {
                keys.push_back(key);
                members.push_back(static_cast<std::uint32_t>(k));
                slots[slot] = static_cast<std::uint32_t>(keys.size());
            }
            groupOf[k] = slots[slot] - 1;
        }
        groupOf.insert(groupOf.end(), members.begin(), members.end());
    }
};

// The predecessor groups, the candidate groups, and the ceilings between them. Steps scanned one
// after another share the thread's rows; steps kept alive together own theirs.
struct OuterCeilingRows {
    // Each predecessor's group, then one predecessor of each group (OutlineGrouping).
    std::vector<std::uint32_t> groupOf;
    // Each candidate's group, then one candidate of each candidate group.
    std::vector<std::uint32_t> candidateGroupOf;
    // Per candidate group (a column), the ceiling of each predecessor group, worked out together
    // when the column is first read; after every column, the largest of each column, NaN while it
    // is not worked out (a worked-out largest never is NaN). One vector: one allocation per step.
    std::vector<double> ceiling;
    // The ceiling parts of each predecessor group into each column, laid out as `ceiling`: worked out
    // with the column's ceilings, so a scan reading them never works one out again.
    std::vector<TransitionCeiling> base;
    // Rows that steps between the same two lists share (a lazy search): not grouped yet, grouped
    // with the whole table (every later step takes them over), or grouped a column at a time (a
    // column held belongs to one step, so later steps group their own).
    enum class Sharing : std::uint8_t { Fresh, Whole, OwnEach };
    Sharing sharing = Sharing::Fresh;
    // Set when the groups of the earlier list (groupOf) or of the later one (candidateGroupOf)
    // were taken from other rows over the same list: group()
    // keeps them. Groups are numbered in order of first appearance, so they are what it would give.
    bool previousGrouped = false;
    bool currentGrouped = false;
};

// The outer-note ceilings of one step's pairs. Without groups every pair works its ceiling out; with
// them predecessors with the same outline share it, and so do candidates: each pair of groups works
// it out once per step.
class OuterCeilings {
public:
    // Above this many group pairs a step keeps one column at a time instead of the whole table.
    static constexpr std::size_t kTableCells = std::size_t{1} << 14;

    OuterCeilings(VoiceLeadScorer const& scorer, std::vector<VoicingOutline> const& previous,
                  std::vector<VoicingOutline> const& current, bool bassRules, OuterCeilingRows& rows)
        : m_scorer(scorer), m_previous(previous), m_current(current), m_rows(&rows), m_bassRules(bassRules) {}

    // Groups the predecessors and the candidates by outline; the ceilings are shared from then on.
    void group() {
        auto& r = *m_rows;
        // Only the grouping itself reads its table: one per thread serves every step.
        thread_local OutlineGrouping grouping;
        // The earlier voicing's ceiling reads its outer notes and count only.
        if (!r.previousGrouped) {
            grouping.group(m_previous, [](VoicingOutline const& o) { return OutlineKey{o.first, o.last, o.count, 0, 0, 0}; },
                           r.groupOf);
        }
        if (!r.currentGrouped) {
            grouping.group(m_current, [](VoicingOutline const& o) {
                return OutlineKey{o.first, o.last, o.count, o.firstPitchClass, std::bit_cast<std::uint64_t>(o.closedTopGapTerm),
                                  static_cast<std::uint8_t>((o.outerPerfect ? 1 : 0) | (o.outerOctaves ? 2 : 0))};
            }, r.candidateGroupOf);
        }
        std::size_t const groups = r.groupOf.size() - m_previous.size();
        // Lists with outlines all unlike keep one column at a time instead of a table.
        std::size_t const columns = groups * candidateGroups() > kTableCells ? 1 : candidateGroups();
        m_oneColumn = columns == 1;
        m_heldColumn = static_cast<std::uint32_t>(-1);
        r.ceiling.resize(groups * columns + columns);
        std::fill_n(r.ceiling.begin() + static_cast<std::ptrdiff_t>(groups * columns), columns,
                    std::numeric_limits<double>::quiet_NaN());
        r.base.resize(groups * columns);
        m_groups = groups;
        m_largestAt = groups * columns;
        m_grouped = true;
    }

    // Takes over rows that group() filled for the same two lists and rules, with the whole table:
    // the groups, ceilings and bases are the same values, and every column once filled stays.
    void adopt() {
        m_groups = m_rows->groupOf.size() - m_previous.size();
        m_largestAt = m_groups * candidateGroups();
        m_oneColumn = false;
        m_heldColumn = static_cast<std::uint32_t>(-1);
        m_grouped = true;
    }

    bool grouped() const { return m_grouped; }
    bool keepsColumns() const { return m_grouped && !m_oneColumn; }
    // The number of predecessor groups (grouped only).
    std::size_t groups() const { return m_groups; }
    // Each candidate's group (grouped only) and the number of candidate groups.
    std::uint32_t const* candidateGroupOf() const { return m_rows->candidateGroupOf.data(); }
    std::size_t candidateGroups() const { return m_rows->candidateGroupOf.size() - m_current.size(); }

    // The transition part of the outer-note ceiling of p -> j: path + it is what the ceiling check
    // of a pair compares with the best path, to the last bit.
    TONQUILL_ALWAYS_INLINE double of(std::size_t p, std::size_t j) {
        if (!m_grouped) return pairCeiling(m_previous[p], m_current[j]);
        return column(j)[m_rows->groupOf[p]];
    }

    // The largest outer-note ceiling of any predecessor into candidate j (grouped only): no
    // transition into j scores more, so path + it bounds every pair of that path's score or lower.
    // +infinity when a ceiling is NaN.
    double largestInto(std::size_t j) {
        column(j);
        return m_rows->ceiling[m_largestAt + (m_oneColumn ? 0 : m_rows->candidateGroupOf[j])];
    }

    // The ceilings into candidate j of every predecessor group, by group (grouped only): of(p, j)
    // is into(j)[groupOf()[p]], for a scan reading many predecessors into one candidate.
    double const* into(std::size_t j) { return column(j); }
    std::uint32_t const* groupOf() const { return m_rows->groupOf.data(); }

    // True when the outer-note ceiling already shows that p -> j cannot lift the path above `best`;
    // false without groups (the pricing of the pair then works it out).
    bool below(std::size_t p, std::size_t j, double path, double best) { return m_grouped && path + of(p, j) < best; }

    // The ceiling base of p -> j (grouped only), shared by p's group.
    TransitionCeiling const& base(std::size_t p, std::size_t j) { return basesOf(j)[m_rows->groupOf[p]]; }

    // The ceiling bases of the predecessor groups into candidate j, by group (groupOf()[p]): for a
    // scan reading many predecessors into one candidate. Valid until another candidate's are read.
    class BasesInto {
    public:
        TONQUILL_ALWAYS_INLINE TransitionCeiling const& operator()(std::uint32_t group) const { return m_bases[group]; }

    private:
        friend class OuterCeilings;
        explicit BasesInto(TransitionCeiling const* bases) : m_bases(bases) {}
        TransitionCeiling const* m_bases;
    };
    BasesInto basesInto(std::size_t j) { return BasesInto(basesOf(j)); }

    // The ceiling parts of p -> j (the same for every member of p's group and of j's: they read the
    // outlines only), or null without groups.
    SharedOuterCeiling const* shared(std::size_t p, std::size_t j) {
        if (!m_grouped) return nullptr;
        auto const& r = *m_rows;
        std::uint32_t const group = r.groupOf[p];
        m_shared = {basesOf(j)[group], VoiceLeadScorer::quickAlignmentFloor(m_previous[member(group)],
                                                                            m_current[candidateMember(r.candidateGroupOf[j])])};
        return &m_shared;
    }

private:
    // One predecessor of group g, one candidate of candidate group c.
    std::size_t member(std::size_t g) const { return m_rows->groupOf[m_previous.size() + g]; }
    std::size_t candidateMember(std::size_t c) const { return m_rows->candidateGroupOf[m_current.size() + c]; }

    TONQUILL_ALWAYS_INLINE double pairCeiling(VoicingOutline const& from, VoicingOutline const& to) const {
        return m_scorer.ceilingTotal(m_scorer.ceilingBase(from, to, m_bassRules),
                                     VoiceLeadScorer::quickAlignmentFloor(from, to), 0.0);
    }

    // The slot of j's candidate group in the rows, its column worked out.
    TONQUILL_ALWAYS_INLINE std::size_t slotOf(std::size_t j) {
        auto& r = *m_rows;
        std::uint32_t const c = r.candidateGroupOf[j];
        std::size_t const slot = m_oneColumn ? 0 : c;
        if (m_oneColumn ? m_heldColumn != c : std::isnan(r.ceiling[m_largestAt + c])) fill(c, slot);
        return slot * m_groups;
    }

    // The ceilings of every predecessor group into j's candidate group.
    TONQUILL_ALWAYS_INLINE double const* column(std::size_t j) { return m_rows->ceiling.data() + slotOf(j); }
    // Their ceiling bases.
    TONQUILL_ALWAYS_INLINE TransitionCeiling const* basesOf(std::size_t j) { return m_rows->base.data() + slotOf(j); }

    void fill(std::uint32_t c, std::size_t slot) {
        auto& r = *m_rows;
        m_heldColumn = c;
        double* const values = r.ceiling.data() + slot * m_groups;
        TransitionCeiling* const bases = r.base.data() + slot * m_groups;
        auto const& to = m_current[candidateMember(c)];
        double largest = -std::numeric_limits<double>::infinity();
        for (std::size_t g = 0; g < m_groups; ++g) {
            auto const& from = m_previous[member(g)];
            TransitionCeiling const base = m_scorer.ceilingBase(from, to, m_bassRules);
            double const value = m_scorer.ceilingTotal(base, VoiceLeadScorer::quickAlignmentFloor(from, to), 0.0);
            bases[g] = base;
            values[g] = value;
            largest = std::isnan(value) || std::isnan(largest) ? std::numeric_limits<double>::quiet_NaN()
                                                               : std::max(largest, value);
        }
        r.ceiling[m_largestAt + slot] = std::isnan(largest) ? std::numeric_limits<double>::infinity() : largest;
    }

    VoiceLeadScorer const& m_scorer;
    std::vector<VoicingOutline> const& m_previous;
    std::vector<VoicingOutline> const& m_current;
    OuterCeilingRows* m_rows;
    bool m_bassRules;
    bool m_grouped = false;
    std::size_t m_groups = 0;
    std::size_t m_largestAt = 0;  // where the columns' largest ceilings start in the rows' ceilings
    bool m_oneColumn = false;
    std::uint32_t m_heldColumn = static_cast<std::uint32_t>(-1);
    SharedOuterCeiling m_shared;
};

}  // namespace tonquill::detail
