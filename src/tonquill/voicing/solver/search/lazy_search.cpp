#include "tonquill/voicing/solver/search/lazy_search.hpp"

#include "tonquill/voicing/solver/search/step_scan_inline.hpp"
#include "tonquill/voicing/solver/vector/compiler.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <tuple>

namespace tonquill::detail {

LazySearch::LazySearch(VoiceLeadScorer& scorer, std::vector<Chord> const& chords,
                       std::vector<ScoringChordTraits>& traits, std::vector<SharedCandidateList> const& lists,
                       std::vector<std::shared_ptr<UnaryScoreRow>>& unary,
                       std::vector<std::vector<double>>& scores, std::vector<std::vector<std::int32_t>>& backPointers,
                       TransitionMemo& memo, VoicerPortCacheState& caches, std::size_t reused)
    : m_scorer(scorer), m_chords(chords), m_traits(traits), m_lists(lists), m_unary(unary), m_scores(scores),
      m_backs(backPointers), m_memo(memo), m_caches(caches), m_reused(reused), m_rows(lists.size()) {
    // A step per row at most, made room for at once: scans hold their outer-note rows in place.
    m_stepGroups.reserve(lists.size());
    // Only rows a step reads get their outlines, counts and tiers; a long run taken over from
    // a session mostly is not read at all.
    for (std::size_t t = 0; t < lists.size(); ++t) {
        Row& row = m_rows[t];
        row.owner = this;
        row.index = t;
        if (t >= reused) {
            std::size_t const m = lists[t]->size();
            m_scores[t].assign(m, kNegativeInfinity);
            m_backs[t].assign(m, kUnsettled);
        }
    }
}

void LazySearch::run() {
    std::size_t const last = m_lists.size() - 1;
    if (last == 0) {
        // One chord: its best unary score, every entry exact.
        Row const& row = prepared(0);
        for (std::size_t j = 0; j < m_lists[0]->size(); ++j) {
            if (row.tier[j] != kSettled) settle(0, j);
        }
        return;
    }
    if (last < m_reused) return;  // taken over whole: its kept entries already name the choice
    // The last row has no later step: only its best entries are needed, as a full row's choice.
    std::vector<double> ceilings(m_lists[last]->size());
    for (std::size_t j = 0; j < ceilings.size(); ++j) ceilings[j] = unaryCeiling(last, j);
    StepInput const& in = input(last, &ceilings);
    settleLastStep(m_scorer, in, LastChordScoring{m_traits[last], m_caches}, m_scores[last], m_backs[last],
                   &m_rows[last - 1], &stepGroups(last, in.bassRules));
    unmarkBounded();
    for (std::size_t j = 0; j < ceilings.size(); ++j) {
        if (m_backs[last][j] != kUnsettled) requireFinite(m_scores[last][j]);
    }
}

void LazySearch::requireFinite(double value) {
    if (!std::isfinite(value)) throw LazySearchFallback{};
}

LazySearch::Row& LazySearch::prepareRow(std::size_t t) {
    Row& row = m_rows[t];
    row.prepared = true;
    if (t < m_reused) m_traits[t] = voicerPortChordTraits(m_chords[t]);
    for (std::size_t other = 0; other < m_rows.size() && !row.outlines; ++other) {
        if (m_rows[other].outlines && m_lists[other] == m_lists[t]) {
            row.outlines = m_rows[other].outlines;
            row.counts = m_rows[other].counts;
        }
    }
    if (!row.outlines) {
        row.ownOutlines.reserve(m_lists[t]->size());
        for (auto const& voicing : *m_lists[t]) row.ownOutlines.push_back(m_scorer.outline(voicing));
        row.outlines = &row.ownOutlines;
        row.counts = noteCountRange(*m_lists[t]);
    }
    std::size_t const m = m_lists[t]->size();
    row.tier.assign(m, kNothing);
    // Rows taken over hold exact scores or ceilings already.
    if (t < m_reused) {
        for (std::size_t j = 0; j < m; ++j) row.tier[j] = m_backs[t][j] == kUnsettled ? kRough : kSettled;
    }
    return row;
}

double LazySearch::unaryCeiling(std::size_t t, std::size_t j) {
    double const u = unaryRow(t).values[j];
    requireFinite(u);
    return u;
}

StepInput const& LazySearch::input(std::size_t t, std::vector<double> const* lastUnary) {
    Row& row = prepared(t);
    if (!row.input) {
        Row const& previous = prepared(t - 1);
        std::int64_t const countChange = largestCountChange(previous.counts, row.counts);
        TransitionTable* table =
            listPairRecurs(m_memo, m_lists, t, 1) ? m_memo.table(m_lists[t - 1], m_lists[t]) : nullptr;
        row.input.emplace(StepInput{
            *m_lists[t - 1], m_traits[t - 1], *previous.outlines, m_scores[t - 1], *m_lists[t], m_traits[t],
            *row.outlines, lastUnary ? *lastUnary : unaryRow(t).values, stepPruningBound(m_scorer, countChange),
            m_scorer.transitionUpperBound(countChange), m_scorer.bassRulesApply(m_traits[t - 1], m_traits[t]),
            table, &m_memo, m_noTable, m_noTable});
    }
    return *row.input;
}

StepScan& LazySearch::makeScan(std::size_t t) {
    Row& row = m_rows[t];
    StepInput const& in = input(t);
    return row.scan.emplace(m_scorer, in, &m_rows[t - 1], &stepGroups(t, in.bassRules));
}

UnaryScoreRow& LazySearch::unknownUnaryRow(std::size_t t) {
    m_unary[t] = UnaryScoreRow::unknown(m_lists[t]->size());
    return *m_unary[t];
}

OuterCeilingRows& LazySearch::stepGroups(std::size_t t, bool bassRules) {
    Voicings const* const previous = m_lists[t - 1].get();
    Voicings const* const current = m_lists[t].get();
    for (StepGroups& groups : m_stepGroups) {
        if (groups.previous == previous && groups.current == current && groups.bassRules == bassRules) {
            return groups.rows;
        }
    }
    // A list grouped already in the same place of another pair gives its groups: grouping reads
    // one list alone.
    OuterCeilingRows rows;
    for (StepGroups const& groups : m_stepGroups) {
        OuterCeilingRows const& other = groups.rows;
        if (other.sharing == OuterCeilingRows::Sharing::Fresh) continue;
        if (!rows.previousGrouped && groups.previous == previous) {
            rows.groupOf = other.groupOf;
            rows.previousGrouped = true;
        }
        if (!rows.currentGrouped && groups.current == current) {
            rows.candidateGroupOf = other.candidateGroupOf;
            rows.currentGrouped = true;
        }
    }
    // Never past the room made in the constructor (a step per row): scans hold these rows.
    if (m_stepGroups.size() == m_stepGroups.capacity()) throw LazySearchFallback{};
    m_stepGroups.push_back({previous, current, bassRules, std::move(rows)});
    return m_stepGroups.back().rows;
}

double LazySearch::restCeiling(std::size_t t) {
    Row& row = heaped(t);
    return row.heapSize == 0 ? kNegativeInfinity : m_scores[t][static_cast<std::size_t>(row.slots[0].j())];
}

TONQUILL_ALWAYS_INLINE inline void LazySearch::sink(Row::Entry* heap, std::size_t size, std::size_t hole, Row::Entry entry) {
    // Walked in byte offsets: the children of the place at offset x lie at 2x + 1 and 2x + 2
    // places, which spares scaling an index at every step.
    constexpr std::size_t kEntry = sizeof(Row::Entry);
    // A parent's offset is its child's less one entry, halved, rounded down to a whole entry by a
    // mask: only a power-of-two size rounds so.
    static_assert(std::has_single_bit(kEntry), "the heap's parent arithmetic needs a power-of-two entry size");
    assert(hole < size);
    char* const base = reinterpret_cast<char*>(heap);
    auto const at = [base](std::size_t offset) -> Row::Entry& { return *reinterpret_cast<Row::Entry*>(base + offset); };
    std::size_t const end = size * kEntry;
    std::size_t const top = hole * kEntry;
    std::size_t place = top;
    for (std::size_t child = 2 * place + 2 * kEntry; child < end; child = 2 * place + 2 * kEntry) {
        // Which child pops first is a coin toss to the branch predictor: chosen without a branch.
        child -= kEntry & (std::size_t{0} - static_cast<std::size_t>(popsAfter(at(child), at(child - kEntry))));
        at(place) = at(child);
        place = child;
    }
    if (2 * place + 2 * kEntry == end) {
        at(place) = at(end - kEntry);
        place = end - kEntry;
    }
    while (place > top) {
        std::size_t const parent = (place - kEntry) / 2 & ~(kEntry - 1);
        if (!popsAfter(at(parent), entry)) break;
        at(place) = at(parent);
        place = parent;
    }
    at(place) = entry;
}

LazySearch::Row& LazySearch::heapRow(std::size_t t) {
    Row& row = prepared(t);
    std::size_t const m = m_lists[t]->size();
    row.slots.resize(m);
    row.heapSize = m;
    double const* const unary = unaryRow(t).values.data();
    double* const scores = m_scores[t].data();
    std::uint8_t* const tier = row.tier.data();
    Row::Entry* const heap = row.slots.data();
    // A first row's entries wait under their unary score, a later row's under a rough ceiling:
    // (u + the best path before) + the largest transition. Neither is finite when u is not.
    bool const first = t == 0;
    auto const [best, cap] = first ? std::pair<double, double>{} : scan(t).roughCeilingParts();
    for (std::size_t j = 0; j < m; ++j) {
        if (tier[j] == kNothing) {
            double const ceiling = first ? unary[j] : (unary[j] + best) + cap;
            requireFinite(ceiling);
            scores[j] = ceiling;
            tier[j] = kRough;
        } else if (std::isnan(scores[j])) {
            throw LazySearchFallback{};  // a row taken over holds a score that cannot be ordered
        }
        heap[j] = makeEntry(scores[j], tier[j], j);
    }
    for (std::size_t k = m / 2; k-- > 0;) sink(heap, m, k, heap[k]);
    row.heaped = true;
    return row;
}

void LazySearch::settle(std::size_t t, std::size_t j) {
    double const u = unaryRow(t).exactAt(j, *m_lists[t], m_traits[t], m_scorer, m_caches);
    requireFinite(u);
    Row& row = m_rows[t];
#ifndef NDEBUG
    // What the entry held (a rough ceiling or its path bound) bounds the exact score, rounding aside.
    bool const heldCeiling = row.tier[j] == kRough || row.tier[j] == kPath;
    double const held = m_scores[t][j];
#endif
    if (t == 0) {
        m_scores[0][j] = u;
        m_backs[0][j] = -1;
    } else if (row.tier[j] == kPath) {
        std::tie(m_scores[t][j], m_backs[t][j]) = scan(t).settleFromNear(u, nearPairs(m_backs[t][j]));
    } else {
        std::tie(m_scores[t][j], m_backs[t][j]) = scan(t).settle(j, u);
    }
    requireFinite(m_scores[t][j]);
    assert(!heldCeiling || m_scores[t][j] <= held + 1e-9 * (1.0 + std::fabs(held)));
    assert(m_backs[t][j] < static_cast<std::int32_t>(t == 0 ? 1 : m_lists[t - 1]->size()));
    row.tier[j] = kSettled;
}

// Many entries are settled only to show that they fall below the places a later step reads: their
// best path under the unary ceiling (within 5e-8 of the unary score) shows it as well, without the
// roughness sum. Entries that come up again are settled from the pairs that scan kept.
TONQUILL_ALWAYS_INLINE inline bool LazySearch::settleOrBound(std::size_t t, std::size_t j) {
    Row& row = m_rows[t];
    if (t == 0 || row.tier[j] == kPath || unaryRow(t).exact[j]) {
        settle(t, j);
        return false;
    }
    // Room for as many pairs as are kept, at once: grown a pair at a time it would allocate up to
    // four times per row.
    if (row.scanned.capacity() == 0) row.scanned.reserve(kMostNearPairs + 1);
    auto const near = scan(t).settleNear(j, unaryRow(t).values[j], row.scanned);
    // A scan that cannot, no predecessor accepted (whatever the unary score), or an unusual crowd of
    // near ties: settled at once.
    if (!near || near->second < 0 || row.scanned.size() > kMostNearPairs) {
        settle(t, j);
        return false;
    }
    double const bound = near->first;
    requireFinite(bound);
    m_backs[t][j] = nearBack(m_near.size(), row.scanned.size());
    m_near.insert(m_near.end(), row.scanned.begin(), row.scanned.end());
    m_scores[t][j] = bound;
    row.tier[j] = kPath;
    row.bounded = true;
    return true;
}

std::int32_t LazySearch::entryAt(std::size_t t, std::size_t k) {
    Row& row = heaped(t);
    // An entry takes its place once exact, or at its path bound when the row's reader allows bounds;
    // the first place is always exact, so the row's best value is an exact score (a later solve
    // that takes the row over as its last reads its choice from the values).
    auto const placed = [&](std::uint8_t tier) {
        return tier == kSettled || (tier == kPath && row.boundsAllowed && row.orderSize != 0);
    };
    while (row.orderSize <= k) {
        // The top is worked out where it sits: working it out reads earlier rows only, never this
        // row's heap. An entry worked out further that would still come out on top is taken on at
        // once; one that falls behind the next sinks to its place.
        Row::Entry* const heap = row.slots.data();
        std::size_t const size = row.heapSize;
        Row::Entry entry = heap[0];
        std::int32_t const index = entry.j();
        auto const j = static_cast<std::size_t>(index);
        std::uint8_t tier = entry.tier();
        // The entry popping next after the top.
        // (Which child it is follows no pattern: chosen without a branch.)
        Row::Entry const* const next = size > 2    ? heap + 1 + static_cast<std::size_t>(popsAfter(heap[1], heap[2]))
                                       : size == 2 ? &heap[1]
                                                   : nullptr;
        bool behind = false;
        while (!placed(tier)) {
            tier = settleOrBound(t, j) ? kPath : kSettled;
            entry = makeEntry(m_scores[t][j], tier, j);
            if (next && popsAfter(entry, *next)) {
                behind = true;
                break;
            }
        }
        if (behind) {
            sink(heap, size, 0, entry);
            continue;
        }
        Row::Entry const last = heap[size - 1];
        row.heapSize = size - 1;
        if (size > 1) sink(heap, size - 1, 0, last);
        // The place the pop freed (the heap's last) is the order's next.
        heap[size - 1] = Row::placeEntry(index, m_scores[t][j]);
        // Best first: the values places are read at never rise along the order.
        assert(row.orderSize == 0 || row.orderValueAt(row.orderSize) <= row.orderValueAt(row.orderSize - 1));
        ++row.orderSize;
    }
    return row.orderAt(k);
}

void LazySearch::unmarkBounded() {
    for (std::size_t t = 0; t < m_rows.size(); ++t) {
        Row const& row = m_rows[t];
        if (!row.bounded) continue;
        std::int32_t* const backs = m_backs[t].data();
        for (std::size_t j = 0; j < row.tier.size(); ++j) backs[j] = row.tier[j] == kPath ? kUnsettled : backs[j];
    }
}

}  // namespace tonquill::detail
