/*
 * Scores one step of the search between two candidate lists, giving each candidate its best path
 * score and back-pointer. The pricing of a pair tries the cheapest ways of ruling it out first:
 * the memo, the quick and outer-note ceilings, the nearest-note tables, then the measured
 * alignment. Only a pair that survives all of these is fully scored. relaxStep settles every
 * candidate. settleLastStep settles candidates by falling ceiling and stops once no remaining
 * ceiling can beat the best exact score found. The scan state and scratch buffers are per thread
 * and reused from step to step.
 */
#include "tonquill/voicing/solver/search/step_scan.hpp"
#include "tonquill/voicing/solver/search/step_scan_inline.hpp"

#include <algorithm>

namespace tonquill::detail {

namespace {

// True when the nearest-note floor read from the tables shows that p -> j cannot lift the path
// above `best`. The floor is the larger of two sums; the second is read only when the first alone
// does not settle the pair.
bool nearestFloorBelow(VoiceLeadScorer const& scorer, StepInput const& in, std::size_t p, std::size_t j,
                       std::int64_t quick, TransitionCeiling const& base, double path, double best) {
    // An empty voicing has no first note to read, so only the quick floor is tried.
    auto const& a = in.previous[p];
    auto const& b = in.current[j];
    if (a.empty() || b.empty()) return scorer.certainlyBelow(base, quick, path, best);
    // nearestSum skips each list's first note, so the first notes are paired directly: first notes
    // 48 and 43 give a start of 5.
    std::int64_t const start = a.front() > b.front() ? std::int64_t{a.front()} - b.front() : std::int64_t{b.front()} - a.front();
    // Each of a's later notes is measured to j's nearest note, and the floor never drops below the
    // quick floor.
    std::int64_t const first = std::max(quick, start + in.currentNearest.nearestSum(a, j));
    if (scorer.certainlyBelow(base, first, path, best)) return true;
    std::int64_t const second = std::max(quick, start + in.previousNearest.nearestSum(b, p));
    return second > first && scorer.certainlyBelow(base, second, path, best);
}

}  // namespace

// One per thread, kept alive across calls so that its buffers are reused; every caller on the same
// thread gets the same state.
ScanState& sharedScanState() {
    thread_local ScanState state;
    return state;
}

SearchScratch& searchScratch() {
    thread_local SearchScratch scratch;
    return scratch;
}

// Non-NaN ranks before NaN, a larger value before a smaller one, then the lower index. For
// example, (NaN, 0) against (1.0, 5) returns false, so 1.0 comes first.
bool ranksBefore(double x, std::size_t xi, double y, std::size_t yi) {
    bool const xNan = std::isnan(x);
    bool const yNan = std::isnan(y);
    if (xNan != yNan) return yNan;
    if (!xNan && x != y) return x > y;
    return xi < yi;
}

// Returns at most `keep` indexes, in ranksBefore order; `keep` is capped at the number of values.
std::vector<std::int32_t> bestIndexes(std::vector<double> const& values, std::size_t keep) {
    std::vector<std::int32_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    keep = std::min(keep, order.size());
    auto const before = [&](std::int32_t a, std::int32_t b) {
        return ranksBefore(values[static_cast<std::size_t>(a)], static_cast<std::size_t>(a),
                           values[static_cast<std::size_t>(b)], static_cast<std::size_t>(b));
    };
    // The order is total (ties go by index), so sorting all gives the partial sort's first `keep`;
    // when most are kept that is the cheaper way. Without NaN a plain comparison decides.
    auto const kept = order.begin() + static_cast<std::ptrdiff_t>(keep);
    if (std::none_of(values.begin(), values.end(), [](double v) { return std::isnan(v); })) {
        double const* const value = values.data();
        // Without NaN this matches ranksBefore exactly: larger value first, ties going to the
        // lower index.
        auto const plain = [value](std::int32_t a, std::int32_t b) {
            double const x = value[a];
            double const y = value[b];
            return x > y || (x == y && a < b);
        };
        // With 100 values, keeping 60 sorts everything, while keeping 10 selects with nth_element
        // and then sorts only those 10.
        if (2 * keep >= order.size()) {
            std::sort(order.begin(), order.end(), plain);
        } else {
            std::nth_element(order.begin(), kept, order.end(), plain);
            std::sort(order.begin(), kept, plain);
        }
    } else {
        std::partial_sort(order.begin(), kept, order.end(), before);
    }
    order.resize(keep);
    return order;
}

// The strict comparison keeps the earliest of equal values. A NaN stays chosen only while every
// value so far is NaN, and an empty row gives 0.
std::size_t firstBestIndex(std::vector<double> const& row) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < row.size(); ++i) {
        if (row[i] > row[best] || (std::isnan(row[best]) && !std::isnan(row[i]))) best = i;
    }
    return best;
}

CountRange noteCountRange(Voicings const& list) {
    // `fewest` starts at the int64 maximum so that any voicing lowers it; an empty list would
    // leave it there, hence the reset to 0.
    CountRange range{std::numeric_limits<std::int64_t>::max(), 0};
    for (auto const& voicing : list) {
        auto const count = static_cast<std::int64_t>(voicing.size());
        range.fewest = std::min(range.fewest, count);
        range.most = std::max(range.most, count);
    }
    if (list.empty()) range.fewest = 0;
    return range;
}

// The largest change in note count between any voicing of one range and any of the other: {3..5}
// against {4..6} gives max(1, 3) = 3.
std::int64_t largestCountChange(CountRange const& a, CountRange const& b) {
    return std::max(a.most - b.fewest, b.most - a.fewest);
}

double stepPruningBound(VoiceLeadScorer const& scorer, std::int64_t countChange) {
    // The usual bound assumes a change of at most 14 notes; long fixed voicings widen it.
    constexpr std::int64_t kAssumedMaxCountChange = 14;
    // Negative coefficients count as 0, so neither term lowers the bound.
    double const countCoefficient = std::max(coefficient(scorer.coefficients(), ScoreFeature::NoteCountChange), 0.0);
    double const hiddenOctaveCoefficient = std::max(coefficient(scorer.coefficients(), ScoreFeature::HiddenOctave), 0.0);
    // A change of 20 with coefficients 0.5 and 1 gives 20 × 0.5 + 1 = 11; a change of 3 is raised
    // to 14, giving 8.
    return static_cast<double>(std::max(countChange, kAssumedMaxCountChange)) * countCoefficient +
           hiddenOctaveCoefficient;
}

// True when the memo already holds this pair of lists, or when another step from `first` on joins
// the same two lists. The search starts at 1 because list u - 1 must exist.
bool listPairRecurs(TransitionMemo const& memo, std::vector<SharedCandidateList> const& lists,
                    std::size_t t, std::size_t first) {
    if (memo.has(lists[t - 1], lists[t])) return true;
    for (std::size_t u = std::max<std::size_t>(first, 1); u < lists.size(); ++u) {
        if (u != t && lists[u - 1] == lists[t - 1] && lists[u] == lists[t]) return true;
    }
    return false;
}


// Returns the exact transition of p -> j, or nullopt once it is shown that path + transition stays
// below `best`.
std::optional<double> transitionThrough(VoiceLeadScorer& scorer, StepInput const& in, std::size_t p, std::size_t j,
                                  double path, double best, SharedOuterCeiling const* shared) {
    std::optional<TransitionTable::Known> known;
    if (in.memo) {
        known = in.memo->find(p, j);
        // An exact value in the memo is returned without scoring again.
        if (known && known->exact) return known->value;
    }
    auto const& from = in.previousOutlines[p];
    auto const& to = in.currentOutlines[j];
    // Without ceilings nothing can be ruled out early, so the pair is scored in full and kept as
    // exact.
    if (!scorer.hasCeiling()) {
        double const transition = scorer.transition(in.previous[p], in.current[j], from, to, in.bassRules);
        if (in.memo) in.memo->store(p, j, transition, true, in.memoOwner->bytes(), TransitionMemo::kByteBudget);
        return transition;
    }
    auto const base = shared ? shared->base : scorer.ceilingBase(from, to, in.bassRules);
    if (known) {
        // path + the kept ceiling is the ceiling total of this path.
        if (path + known->value < best) return std::nullopt;
    } else {
        std::int64_t const quick = shared ? shared->quick : VoiceLeadScorer::quickAlignmentFloor(from, to);
        if (!shared && scorer.certainlyBelow(base, quick, path, best)) return std::nullopt;
        // The nearest-note floor pays before the exact distance only when read from the tables;
        // a recurring pair has its exact distance measured and kept instead.
        if (!in.memo && in.previousNearest.usable() && in.currentNearest.usable() &&
            nearestFloorBelow(scorer, in, p, j, quick, base, path, best)) {
            return std::nullopt;
        }
    }
    double transition = 0.0;
    // The measured alignment is a floor of the distance. A pair ruled out by it keeps its ceiling
    // total as inexact, so a later path can test it again without measuring.
    if (!in.previous[p].empty() && !in.current[j].empty()) {
        std::int64_t const distance = scorer.measureAlignment(in.previous[p], in.current[j]);
        if (!known && scorer.certainlyBelow(base, distance, path, best)) {
            if (in.memo) {
                in.memo->store(p, j, scorer.ceilingTotal(base, distance, 0.0), false, in.memoOwner->bytes(),
                               TransitionMemo::kByteBudget);
            }
            return std::nullopt;
        }
        transition = scorer.transitionOfMeasured(in.previous[p], in.current[j], from, to, in.bassRules);
    } else {
        // A pair with an empty voicing has no alignment to measure, so it is scored whole.
        transition = scorer.transition(in.previous[p], in.current[j], from, to, in.bassRules);
    }
    if (in.memo) in.memo->store(p, j, transition, true, in.memoOwner->bytes(), TransitionMemo::kByteBudget);
    return transition;
}

std::uint64_t StepScan::sweepAgain(DistanceBlock const& block, std::vector<int> const& to, ScanState& swept) {
    alignas(32) std::int16_t again[DistanceBlock::kLanes];
    block.distancesTo(to, again, swept.cells.get());
    return ++swept.sweeps;
}

// Block b covers predecessors b × kLanes onward and is remade when its lanes end at or before
// `needed`. With 16 lanes, b = 2 and 5 lanes held, any `needed` of 37 or more remakes it.
DistanceBlock const& StepScan::remadeBlock(std::size_t b, std::size_t needed) {
    constexpr std::size_t kLanes = DistanceBlock::kLanes;
    auto& blocks = m_state->blocks;
    while (blocks.size() <= b) blocks.emplace_back();
    std::size_t const start = b * kLanes;
    if (start + blocks[b].lanes <= needed) {
        // Places the order has read already cost nothing to take in now, and spare a later remake.
        if (m_order) reach(std::min({start + kLanes, m_total, m_order->known()}));
        // The last block may hold fewer than kLanes predecessors.
        std::size_t const count = std::min(kLanes, m_predecessors.size() - start);
        std::vector<int> const* lanes[kLanes];
        for (std::size_t k = 0; k < count; ++k) {
            lanes[k] = &m_in.previous[static_cast<std::size_t>(m_predecessors[start + k])];
        }
        blocks[b].block.assign(std::span<std::vector<int> const* const>(lanes, count));
        blocks[b].lanes = count;
    }
    return blocks[b].block;
}

void relaxStep(VoiceLeadScorer& scorer, StepInput const& in, std::vector<double>& scores,
               std::vector<std::int32_t>& backPointers) {
    // Every candidate is settled, in the order the scan gives, with the list's own unary score.
    StepScan scan(scorer, in);
    scores.resize(in.current.size());
    backPointers.resize(in.current.size());
    auto& order = searchScratch().settleOrder;
    scan.settleOrder(order);
    for (std::uint32_t const j : order) {
        std::tie(scores[j], backPointers[j]) = scan.settle(j, in.currentUnary[j]);
    }
}

void settleLastStep(VoiceLeadScorer& scorer, StepInput const& in, LastChordScoring const& exact,
                    std::vector<double>& scores, std::vector<std::int32_t>& backPointers,
                    PredecessorOrder* order, OuterCeilingRows* groups) {
    std::size_t const m = in.current.size();
    StepScan scan(scorer, in, order, groups);
    auto& scratch = searchScratch();
    std::vector<double>& ceilings = scratch.ceilings;
    ceilings.resize(m);
    // A single NaN ceiling leaves no order to settle by, so every candidate is then settled in
    // turn.
    bool usable = true;
    for (std::size_t j = 0; j < m && usable; ++j) {
        ceilings[j] = scan.ceiling(j, in.currentUnary[j], false);
        usable = !std::isnan(ceilings[j]);
    }
    // Each candidate that stays at kUnsettled is given its ceiling at the end.
    scores.assign(m, kNegativeInfinity);
    backPointers.assign(m, kUnsettled);
    auto const settle = [&](std::size_t j) {
        // The last chord's unary score comes from the exact scoring passed in, not from
        // `currentUnary`.
        double const u = scorer.unary(in.current[j], exact.traits, exact.caches);
        std::tie(scores[j], backPointers[j]) = scan.settle(j, u);
    };
    if (!usable) {
        for (std::size_t j = 0; j < m; ++j) settle(j);
        return;
    }
    // Highest ceiling first (ties by index): a heap, since only the first few are taken.
    auto& queue = scratch.queue;
    queue.resize(m);
    for (std::size_t j = 0; j < m; ++j) queue[j] = {ceilings[j], j};
    // With this comparison make_heap gives a max-heap on the ceiling, with the lower index on top
    // among ties.
    auto const lower = [](std::pair<double, std::size_t> const& a, std::pair<double, std::size_t> const& b) {
        return a.first < b.first || (a.first == b.first && a.second > b.second);
    };
    std::make_heap(queue.begin(), queue.end(), lower);
    // The first index holding the greatest exact score, as the final choice reads a full row.
    std::size_t chosen = m;
    while (!queue.empty()) {
        std::size_t const j = queue.front().second;
        // No candidate still queued has a ceiling above the best exact score, so none can win.
        if (chosen < m && ceilings[j] < scores[chosen]) break;
        std::pop_heap(queue.begin(), queue.end(), lower);
        queue.pop_back();
        // The ceiling took the alignment floor of the outer notes only; every note may rule it out.
        if (chosen < m) {
            // If the ceiling worked out with every note falls below the best score, it is kept and
            // j is dropped without being settled.
            double const tighter = scan.ceiling(j, in.currentUnary[j], true);
            if (tighter < scores[chosen]) {
                ceilings[j] = tighter;
                continue;
            }
        }
        settle(j);
        // The same rule as firstBestIndex: the greatest score wins, non-NaN beats NaN, and ties go
        // to the lower index.
        if (chosen == m || scores[j] > scores[chosen] || (std::isnan(scores[chosen]) && !std::isnan(scores[j])) ||
            (scores[j] == scores[chosen] && j < chosen)) {
            chosen = j;
        }
    }
    for (std::size_t j = 0; j < m; ++j) {
        // Candidates left unsettled report their ceiling, an upper bound that cannot beat the
        // chosen score.
        if (backPointers[j] == kUnsettled) scores[j] = ceilings[j];
    }
}

}  // namespace tonquill::detail
