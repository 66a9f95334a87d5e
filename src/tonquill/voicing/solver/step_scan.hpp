// One step of the voicer port's search: the predecessors a candidate's best path is looked for
// among, the bounds that skip pairs, and the scan that settles a candidate. Used by the solver.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "tonquill/voicing/solver/batch_distance.hpp"
#include "tonquill/voicing/solver/candidates.hpp"
#include "tonquill/voicing/solver/outer_ceiling.hpp"
#include "tonquill/voicing/solver/scoring.hpp"
#include "tonquill/voicing/solver/transition_memo.hpp"
#include "tonquill/voicing/solver/unary_row.hpp"

namespace tonquill::detail {

using Voicings = std::vector<std::vector<int>>;

inline constexpr double kNegativeInfinity = -std::numeric_limits<double>::infinity();
// Back pointer of an entry whose path was never worked out; its score entry holds a ceiling of its
// score. A full search leaves such entries only in its last row (a ceiling showed they could not be
// chosen), a search that works rows out on demand in any row; a later solve reading such a row
// works the entries out when it needs them.
inline constexpr std::int32_t kUnsettled = -2;

// Work rows of one solve, kept by the thread between solves so a short solve allocates little.
// A solve never runs inside another on the same thread.
struct SearchScratch {
    std::vector<VoicingOutline> previousOutlines;  // of the step's two chords
    std::vector<VoicingOutline> currentOutlines;
    std::vector<double> ceilings;
    std::vector<std::pair<double, std::size_t>> queue;
};

// What one step's scan works in: its predecessor groups, tie ranks and distance blocks. Steps scanned
// one after another share the thread's; steps kept alive together (a lazy search) own theirs.
struct ScanState {
    OuterCeilingRows groups;
    // The keyed scan: each predecessor's place in the tie order.
    std::vector<std::uint32_t> scanRank;
    std::vector<DistanceBlock> blocks;  // the predecessors' notes, a block per kLanes
    std::vector<std::size_t> blockLanes;          // lanes each block holds (those read when it was made)
    // The cost matrices of the block being priced: a pair reads only cells its block's sweep wrote,
    // so the buffer is not cleared (a lazy search makes one per step).
    std::unique_ptr<std::int16_t[]> cells;
};

ScanState& sharedScanState();

// The predecessors of a step best first (descending score, ties by index), worked out only as far
// as a scan reads them: a lazy search settles a row's entries when a later step first needs them.
class PredecessorOrder {
public:
    virtual ~PredecessorOrder() = default;
    // The entry at place k (k below the row's size); every entry up to it holds its exact score,
    // or, once bounds are allowed, its exact score or a ceiling of it.
    virtual std::int32_t at(std::size_t k) = 0;
    // The value place k was read at (at(k) first): its score then, never above an earlier place's.
    virtual double valueAt(std::size_t k) = 0;
    // From now on at() may give entries holding a ceiling: a scan whose answer does not depend on
    // the order it reads its predecessors in (best first, every stop proven) needs exact scores
    // only of the pairs it prices, and asks for them with makeExact.
    virtual void allowBounds() = 0;
    // Entry p, read already, holds its exact score afterwards.
    virtual void makeExact(std::int32_t p) = 0;
    // Places read so far: at(k) below it costs nothing.
    virtual std::size_t known() const = 0;
    // A value never below the exact score of any entry past the places read so far (-infinity when
    // there is none), so a scan can stop there without settling the next entry.
    virtual double ceilingOfRest() = 0;
};

SearchScratch& searchScratch();

// Strict total order for ranking: higher value first, NaN last, then lower index first.
bool ranksBefore(double x, std::size_t xi, double y, std::size_t yi);

// The `keep` best indexes of `values`, best first.
std::vector<std::int32_t> bestIndexes(std::vector<double> const& values, std::size_t keep);

// The first index holding the greatest value (NaN never wins over a number).
std::size_t firstBestIndex(std::vector<double> const& row);

struct CountRange {
    std::int64_t fewest = 0;
    std::int64_t most = 0;
};

CountRange noteCountRange(Voicings const& list);

std::int64_t largestCountChange(CountRange const& a, CountRange const& b);

// The bound at which a pruned scan stops: the largest transition between lists whose note counts
// differ by at most `countChange`, taken as at least the usual 14.
double stepPruningBound(VoiceLeadScorer const& scorer, std::int64_t countChange);

// Whether the lists of rows t - 1 and t follow each other again among the rows from `first` on, or
// did in an earlier solve: only such pairs have their transitions remembered.
bool listPairRecurs(TransitionMemo const& memo, std::vector<SharedCandidateList> const& lists,
                    std::size_t t, std::size_t first);

// For every voicing of a list, the distance from each note the list spans to the voicing's nearest
// note, so the nearest-note floor of a pair costs one read per note; notes beyond the span add
// their distance to its edge. Unusable when some note lies far outside the grid (only hand-fixed
// voicings can).
class NearestNoteTable {
public:
    NearestNoteTable() = default;
    explicit NearestNoteTable(Voicings const& list) {
        if (list.empty()) return;
        int lowest = std::numeric_limits<int>::max();
        int highest = std::numeric_limits<int>::min();
        for (auto const& voicing : list) {
            if (voicing.empty()) return;
            for (int note : voicing) {
                if (note < -1000 || note > 1000) return;
                lowest = std::min(lowest, note);
                highest = std::max(highest, note);
            }
        }
        m_low = lowest;
        m_width = static_cast<std::size_t>(highest - lowest + 1);
        m_rows.assign(list.size() * m_width, 0);
        for (std::size_t v = 0; v < list.size(); ++v) {
            auto const& voicing = list[v];
            std::int32_t* row = m_rows.data() + v * m_width;
            if (std::is_sorted(voicing.begin(), voicing.end())) {
                std::size_t k = 0;
                for (std::size_t x = 0; x < m_width; ++x) {
                    int const note = m_low + static_cast<int>(x);
                    while (k + 1 < voicing.size() && voicing[k + 1] <= note) ++k;
                    int nearest = note > voicing[k] ? note - voicing[k] : voicing[k] - note;
                    if (k + 1 < voicing.size()) nearest = std::min(nearest, voicing[k + 1] - note);
                    row[x] = nearest;
                }
            } else {
                for (std::size_t x = 0; x < m_width; ++x) {
                    int const note = m_low + static_cast<int>(x);
                    int nearest = std::numeric_limits<int>::max();
                    for (int other : voicing) nearest = std::min(nearest, note > other ? note - other : other - note);
                    row[x] = nearest;
                }
            }
        }
        m_usable = true;
    }

    bool usable() const { return m_usable; }

    // For each note of `notes` after the first, the distance to the nearest note of voicing v, summed.
    std::int64_t nearestSum(std::vector<int> const& notes, std::size_t v) const {
        std::int32_t const* row = m_rows.data() + v * m_width;
        auto const last = static_cast<std::int64_t>(m_width) - 1;
        std::int64_t sum = 0;
        for (std::size_t i = 1; i < notes.size(); ++i) {
            std::int64_t const x = std::int64_t{notes[i]} - m_low;
            if (x < 0) {
                sum += row[0] - x;
            } else if (x > last) {
                sum += row[last] + (x - last);
            } else {
                sum += row[x];
            }
        }
        return sum;
    }

private:
    std::vector<std::int32_t> m_rows;
    int m_low = 0;
    std::size_t m_width = 0;
    bool m_usable = false;
};

inline constexpr std::size_t kNearestTablePairs = 40'000;
// Predecessors from which a step shares outer-note ceilings between them.
inline constexpr std::size_t kGroupedPredecessors = 16;

// One Viterbi step into chord t: fills its score and back-pointer rows from chord t - 1.
struct StepInput {
    Voicings const& previous;
    ScoringChordTraits const& previousTraits;
    std::vector<VoicingOutline> const& previousOutlines;
    std::vector<double> const& previousScores;
    Voicings const& current;
    ScoringChordTraits const& currentTraits;
    std::vector<VoicingOutline> const& currentOutlines;
    std::vector<double> const& currentUnary;
    double pruningBound;  // stops the scan of a pruned predecessor list
    double exactBound;    // proven bound of any transition, or +infinity
    bool bassRules;       // the transition bass rules apply between the two chords
    TransitionTable* memo;  // scores of this pair of lists found so far, or null
    TransitionMemo* memoOwner;
    NearestNoteTable const& previousNearest;
    NearestNoteTable const& currentNearest;
};

// transition(p -> j), or nullopt when the ceiling shows that path + it cannot exceed `best` (skipping
// it then changes nothing). A remembered score is taken as it is: it is the value computed anyway.
// `shared` is the pair's outer-note ceiling base with its quick floor when the caller holds them
// and has found path + that ceiling not below `best`.
// The ceiling takes the distance floor of the outer notes first, then (outside recurring pairs)
// that of every note, then the exact distance; the pairs and features are worked out only when
// none of them settles the pair.
std::optional<double> transitionThrough(VoiceLeadScorer& scorer, StepInput const& in, std::size_t p, std::size_t j,
                                        double path, double best, SharedOuterCeiling const* shared = nullptr);

// Thrown by a lazy search that meets a value it cannot order (NaN or an infinity) or a step it cannot
// read in order; the solve is then worked out in full instead.
struct LazySearchFallback {};

// The pairs a scan priced within rounding reach of its best total, with their transitions: with a
// unary ceiling in place of the unary score, the best path under the exact score is among them.
struct PricedPair {
    std::int32_t predecessor;
    double transition;
};

// The scan of one step, candidate by candidate: which predecessors are looked at and in what order
// is settled once per step, so any candidate's best path comes out the same whether the whole row
// is worked out or only some of its candidates are.
class StepScan {
public:
    // With `order` the predecessors come from it as far as the scan reads them, and the scan keeps
    // state of its own (several scans are alive at once); otherwise they are ranked at once.
    StepScan(VoiceLeadScorer& scorer, StepInput const& in, PredecessorOrder* order = nullptr)
        : m_ownState(order ? std::make_unique<ScanState>() : nullptr),
          m_state(order ? m_ownState.get() : &sharedScanState()),
          m_outer(scorer, in.previousOutlines, in.currentOutlines, in.bassRules, m_state->groups),
          m_scorer(scorer),
          m_in(in),
          m_order(order) {
        std::size_t const n = in.previous.size();
        if (n > kVoicerPortMaxPredecessors) {
            // The best 160 predecessors, best first; the scan stops once even the most favourable
            // transition could not beat the score already found.
            m_mode = Mode::Pruned;
            m_total = kVoicerPortMaxPredecessors;
            if (!order) m_predecessors = bestIndexes(in.previousScores, kVoicerPortMaxPredecessors);
        } else if (!std::isfinite(in.exactBound)) {
            // Reads every predecessor by index: only a fully worked-out row can be read so.
            if (order) throw LazySearchFallback{};
            m_mode = Mode::Every;
            m_total = n;
        } else {
            // Every predecessor counts and ties go to the lowest index. Scanning best first with a
            // proven bound gives exactly that answer while skipping predecessors that cannot reach
            // it. The margin covers rounding in the transition sum.
            m_mode = Mode::BestFirst;
            m_bound = in.exactBound * (1.0 + 1e-9);
            m_total = n;
            if (!order) m_predecessors = bestIndexes(in.previousScores, n);
        }
        // Above every ceiling's transition part: that part is at most the proven transition bound
        // (the positive terms) plus a margin of 1e-9 relative, far inside this room.
        if (std::isfinite(in.exactBound)) m_transitionCap = in.exactBound * (1.0 + 1e-6) + 1e-6;
        // Small steps gain nothing from it.
        if (scorer.hasCeiling() && n >= kGroupedPredecessors) m_outer.group();
        if (order && m_mode == Mode::BestFirst) {
            order->allowBounds();
            m_bounds = true;
        }
        chooseKeyedScan();
        // Only the keyed scan reads its predecessors a block at a time.
        if (order && !m_keyed && m_mode != Mode::Every) reach(m_total);
    }

    // The best path into candidate j whose unary score is u: its score (-infinity when no
    // predecessor was accepted) and its predecessor (-1 then).
    std::pair<double, std::int32_t> settle(std::size_t j, double u) {
        if (keyedFor(j, u)) return settleKeyed(j, u);
        reach(m_total);  // the scans below read every predecessor they may take
        switch (m_mode) {
            case Mode::Pruned:
                return relax<Mode::Pruned>(j, u);
            case Mode::Every:
                return relax<Mode::Every>(j, u);
            case Mode::BestFirst:
                return m_bounds ? relax<Mode::BestFirst, false, true>(j, u) : relax<Mode::BestFirst>(j, u);
        }
        return {kNegativeInfinity, -1};
    }

    // settle(j, u) from a scan under a unary ceiling uCeiling >= u: `near` gets every priced pair
    // whose total lies within rounding reach of the best. Every pair the scan skipped or did not
    // price lies below the best by far more than rounding, whatever the unary score (it is the same
    // for every pair), so settleFromNear(u, near) gives settle(j, u) to the bit. Only scans whose
    // every skip rests on a proven bound can (the keyed scan, or the best-first one; not a pruning
    // bound): nullopt, with nothing done, for the others.
    std::optional<std::pair<double, std::int32_t>> settleNear(std::size_t j, double uCeiling,
                                                              std::vector<PricedPair>& near) {
        if (!std::isfinite(uCeiling)) return std::nullopt;
        near.clear();
        std::pair<double, std::int32_t> result;
        if (keyedFor(j, uCeiling)) {
            result = settleKeyed<true>(j, uCeiling, &near);
        } else if (m_mode == Mode::BestFirst) {
            reach(m_total);
            result = m_bounds ? relax<Mode::BestFirst, true, true>(j, uCeiling, &near)
                              : relax<Mode::BestFirst, true>(j, uCeiling, &near);
        } else {
            return std::nullopt;
        }
        // Only the pairs within reach of the best, in the order they were priced.
        double const best = result.first;
        std::erase_if(near, [&](PricedPair const& pair) {
            double const path = uCeiling + m_in.previousScores[static_cast<std::size_t>(pair.predecessor)];
            return !nearBest(path + pair.transition, best, path, pair.transition);
        });
        return result;
    }

    // The best of the pairs settleNear reported, under the unary score u, with the scan's tie rule:
    // settle(j, u).
    std::pair<double, std::int32_t> settleFromNear(double u, std::span<PricedPair const> near) const {
        double best = kNegativeInfinity;
        std::int32_t back = -1;
        auto const& rank = m_state->scanRank;
        for (PricedPair const& pair : near) {
            auto const p = static_cast<std::size_t>(pair.predecessor);
            double const total = (u + m_in.previousScores[p]) + pair.transition;
            // Ties: the first in scan order (the keyed scan's rank), or the lowest index best first.
            bool const first = back >= 0 && (m_keyed ? rank[p] < rank[static_cast<std::size_t>(back)] : pair.predecessor < back);
            if (total > best || (total == best && first)) {
                best = total;
                back = pair.predecessor;
            }
        }
        return {best, back};
    }

    // A value never below settle(j, u).first for any u <= uCeiling: +infinity when the options give
    // no transition ceiling, NaN when a score is NaN. The alignment floor comes from the outer notes
    // alone, or with `everyNote` from all of them (tighter, and dearer).
    double ceiling(std::size_t j, double uCeiling, bool everyNote) {
        if (!m_scorer.hasCeiling()) return std::numeric_limits<double>::infinity();
        double highest = kNegativeInfinity;
        auto const take = [&](std::size_t p) {
            double total = 0.0;
            if (everyNote) {
                auto const& from = m_in.previousOutlines[p];
                auto const& to = m_in.currentOutlines[j];
                std::int64_t const floor = VoiceLeadScorer::fullAlignmentFloor(
                    m_in.previous[p], m_in.current[j], VoiceLeadScorer::quickAlignmentFloor(from, to));
                total = m_scorer.ceilingTotal(m_scorer.ceilingBase(from, to, m_in.bassRules), floor,
                                              uCeiling + m_in.previousScores[p]);
            } else {
                total = (uCeiling + m_in.previousScores[p]) + m_outer.of(p, j);
            }
            if (std::isnan(total) || total > highest) highest = total;
            return !std::isnan(highest);
        };
        if (m_mode == Mode::Every) {
            for (std::size_t p = 0; p < m_in.previous.size(); ++p) {
                if (!take(p)) break;
            }
        } else {
            // A pruned scan looks at some of these predecessors only, which can lower its result.
            // They come best first, so once even the largest transition ceiling cannot lift a path
            // above the highest total, no later one can; nor once the largest outer-note ceiling
            // into j cannot, which bounds every total taken here.
            double const cap =
                m_order && m_outer.grouped() ? std::min(m_transitionCap, m_outer.largestInto(j)) : m_transitionCap;
            for (std::size_t k = 0; k < m_total; ++k) {
                // An entry not read yet stops the loop by the ceiling of the rest, settling nothing.
                if (unread(k) && (uCeiling + m_order->ceilingOfRest()) + cap <= highest) break;
                reach(k + 1);
                std::int32_t const p = m_predecessors[k];
                if ((uCeiling + placeValue(k)) + cap <= highest) break;
                if (!take(static_cast<std::size_t>(p))) break;
            }
        }
        return highest;
    }

    // A first, cheap ceiling: the best predecessor's path with the largest transition any pair
    // can have.
    double roughCeiling(double uCeiling) {
        reach(1);
        return (uCeiling + m_in.previousScores[static_cast<std::size_t>(m_predecessors[0])]) + m_transitionCap;
    }

private:
    enum class Mode { Pruned, Every, BestFirst };

    // The scans above give the best total over their predecessors, ties going to the first in scan
    // order (the lowest index in best-first mode): every pair they skip or stop before is strictly
    // below the best. When the bounds behind their stops are proven, that answer does not depend on
    // the order the pairs are priced in, so a candidate may price each block's pairs most promising
    // first, by their exact-distance ceilings, and skip those whose ceiling cannot reach the best.
    // Needs finite scores (NaN and infinities order differently), the outer-note groups and
    // predecessors that fit a distance block.
    void chooseKeyedScan() {
        if (!m_outer.grouped() || !std::isfinite(m_in.exactBound) || m_mode == Mode::Every) return;
        // A pruned scan stops on its own bound; it must never stop short of the proven one.
        if (m_mode == Mode::Pruned && !(m_in.pruningBound >= m_transitionCap)) return;
        if (!m_order) {
            for (std::int32_t p : m_predecessors) {
                if (!std::isfinite(m_in.previousScores[static_cast<std::size_t>(p)])) return;
            }
        }
        for (auto const& voicing : m_in.previous) {
            if (!DistanceBlock::fits(voicing)) return;
        }
        m_state->scanRank.resize(m_in.previous.size());
        m_state->blocks.clear();
        m_state->blockLanes.clear();
        m_keyed = true;
        m_ranked = 0;
        rankUpTo(m_predecessors.size());
    }

    // Tie ranks of the predecessors read so far: the first in scan order for a pruned scan, the
    // lowest index otherwise.
    void rankUpTo(std::size_t count) {
        auto& rank = m_state->scanRank;
        for (; m_ranked < count; ++m_ranked) {
            auto const p = static_cast<std::size_t>(m_predecessors[m_ranked]);
            rank[p] = m_mode == Mode::Pruned ? static_cast<std::uint32_t>(m_ranked) : static_cast<std::uint32_t>(p);
        }
    }

    // Reads the predecessors up to place `count` (at most the scan's number of them).
    void reach(std::size_t count) {
        if (!m_order || m_predecessors.size() >= count) return;
        while (m_predecessors.size() < count) {
            std::size_t const k = m_predecessors.size();
            m_predecessors.push_back(m_order->at(k));
            m_placeValues.push_back(m_order->valueAt(k));
        }
        if (m_keyed) rankUpTo(m_predecessors.size());
    }

    // The score place k (read already) was read at: the one the order's stops go by. A later exact
    // score can only be lower.
    [[gnu::always_inline]] double placeValue(std::size_t k) const {
        return m_order ? m_placeValues[k] : m_in.previousScores[static_cast<std::size_t>(m_predecessors[k])];
    }

    // Predecessor p's exact score, for pricing a pair.
    [[gnu::always_inline]] double exactScore(std::int32_t p) {
        if (m_bounds) m_order->makeExact(p);
        return m_in.previousScores[static_cast<std::size_t>(p)];
    }

    // Whether place k is past what the order has read (its entry may not be settled yet).
    bool unread(std::size_t k) const { return m_order && k >= m_predecessors.size() && k >= m_order->known(); }

    // The distance block of the predecessors at places [b * lanes, (b + 1) * lanes), holding at
    // least the place `needed` (already reached) and every other place read so far: a block is made
    // again with more lanes when a scan reads further into it than when it was made.
    DistanceBlock const& block(std::size_t b, std::size_t needed) {
        constexpr std::size_t kLanes = DistanceBlock::kLanes;
        auto& blocks = m_state->blocks;
        auto& lanesOf = m_state->blockLanes;
        if (b < blocks.size() && b * kLanes + lanesOf[b] > needed) return blocks[b];
        return remadeBlock(b, needed);
    }

    // block() when the block is not made yet or lacks the place needed: rare, so kept out of line.
    [[gnu::noinline]] DistanceBlock const& remadeBlock(std::size_t b, std::size_t needed) {
        constexpr std::size_t kLanes = DistanceBlock::kLanes;
        auto& blocks = m_state->blocks;
        auto& lanesOf = m_state->blockLanes;
        while (blocks.size() <= b) {
            blocks.emplace_back();
            lanesOf.push_back(0);
        }
        std::size_t const start = b * kLanes;
        if (start + lanesOf[b] <= needed) {
            // Places the order has read already cost nothing to take in now, and spare a later remake.
            if (m_order) reach(std::min({start + kLanes, m_total, m_order->known()}));
            std::size_t const count = std::min(kLanes, m_predecessors.size() - start);
            std::vector<int> const* lanes[kLanes];
            for (std::size_t k = 0; k < count; ++k) {
                lanes[k] = &m_in.previous[static_cast<std::size_t>(m_predecessors[start + k])];
            }
            blocks[b].assign(std::span<std::vector<int> const* const>(lanes, count));
            lanesOf[b] = count;
        }
        return blocks[b];
    }

    // The scan of every predecessor in scan order, pair by pair. The modes differ in their stop
    // (none for every predecessor by index; the pruning bound; the proven bound) and their tie
    // rule (the first in scan order; the lowest index, best first).
    // kBounded: the order may give ceilings (only a best-first scan reading a lazy row); the stops go
    // by the values the places were read at, and a pair is priced on its exact path.
    template <Mode kMode, bool kReportNear = false, bool kBounded = false>
    std::pair<double, std::int32_t> relax(std::size_t j, double u, std::vector<PricedPair>* near = nullptr) {
        static_assert(!kBounded || kMode == Mode::BestFirst);
        double best = kNegativeInfinity;
        std::int32_t back = -1;
        for (std::size_t k = 0; k < m_total; ++k) {
            std::size_t const p = kMode == Mode::Every ? k : static_cast<std::size_t>(m_predecessors[k]);
            double const s = kBounded ? m_placeValues[k] : m_in.previousScores[p];
            if constexpr (kMode == Mode::Pruned) {
                if (m_in.pruningBound + u + s <= best) break;
            } else if constexpr (kMode == Mode::BestFirst) {
                if ((u + s) + m_bound < best) break;
            }
            double path = u + s;
            if constexpr (kBounded) {
                // A ceiling of the path rules a pair out as well as the path does.
                if (m_outer.below(p, j, u + m_in.previousScores[p], best)) continue;
                path = u + exactScore(static_cast<std::int32_t>(p));
            }
            if (m_outer.below(p, j, path, best)) continue;
            auto const transition = transitionThrough(m_scorer, m_in, p, j, path, best, m_outer.shared(p, j));
            if (!transition) continue;
            double const total = path + *transition;
            auto const index = static_cast<std::int32_t>(p);
            if constexpr (kReportNear) {
                if (nearBest(total, best, path, *transition)) near->push_back({index, *transition});
            }
            if (total > best || (kMode == Mode::BestFirst && total == best && back >= 0 && index < back)) {
                best = total;
                back = index;
            }
        }
        return {best, back};
    }

    bool keyedFor(std::size_t j, double u) const {
        return m_keyed && std::isfinite(u) && DistanceBlock::fits(m_in.current[j]);
    }

    // Whether path + transition = total lies within rounding reach of the best: the reach is far
    // beyond the rounding of two additions of these magnitudes, far inside any bound's margin.
    static bool nearBest(double total, double best, double path, double transition) {
        return total >= best - 1e-12 * (1.0 + std::fabs(best) + std::fabs(path) + std::fabs(transition));
    }

    // With kReportNear the priced pairs near the best go to `near` (see settleNear).
    template <bool kReportNear = false>
    std::pair<double, std::int32_t> settleKeyed(std::size_t j, double u, std::vector<PricedPair>* near = nullptr) {
        auto const& scores = m_in.previousScores;
        auto const& rank = m_state->scanRank;
        auto const& to = m_in.current[j];
        double best = kNegativeInfinity;
        std::int32_t back = -1;
        if (!m_state->cells) m_state->cells = std::make_unique_for_overwrite<std::int16_t[]>(DistanceBlock::kCells);
        std::int16_t* const cells = m_state->cells.get();
        // `lane` is the pair's lane in the block whose matrices `cells` holds.
        auto const price = [&](std::int32_t p, double path, std::size_t lane, std::int64_t distance) {
            auto const from = static_cast<std::size_t>(p);
            // A pair opened on a ceiling of its path is priced on the exact one (worked out before the
            // scorer takes the pair's alignment: working it out may price other pairs).
            if (m_bounds) path = u + exactScore(p);
            double transition = 0.0;
            std::optional<TransitionTable::Known> known;
            if (m_in.memo) known = m_in.memo->find(from, j);
            if (known && known->exact) {
                transition = known->value;
            } else {
                // The pair's own path, from its matrix in the block: it gives the features the
                // distance leaves open.
                m_scorer.adoptAlignment(m_in.previous[from], to, cells + lane,
                                        DistanceBlock::kCellColumns * DistanceBlock::kLanes,
                                        DistanceBlock::kLanes, distance);
                transition = m_scorer.transitionOfMeasured(m_in.previous[from], to, m_in.previousOutlines[from],
                                                           m_in.currentOutlines[j], m_in.bassRules);
                if (m_in.memo) {
                    m_in.memo->store(from, j, transition, true, m_in.memoOwner->bytes(),
                                     TransitionMemo::kByteBudget);
                }
            }
            double const total = path + transition;
            // Below the best by more than rounding, the pair cannot win under another unary score.
            if constexpr (kReportNear) {
                if (nearBest(total, best, path, transition)) near->push_back({p, transition});
            }
            if (total > best || (total == best && back >= 0 &&
                                 rank[from] < rank[static_cast<std::size_t>(back)])) {
                best = total;
                back = p;
            }
        };
        // Besides the scan's own stop, a proven one: no transition into j beats the largest outer-note
        // ceiling of any predecessor, so once path + it is below the best no later pair changes it.
        // Worked out only once the scan reaches places not yet read, where it can spare a settle.
        double largest = std::numeric_limits<double>::infinity();
        bool largestKnown = false;
        auto const stops = [&](double s) {
            if ((u + s) + largest < best) return true;
            return m_mode == Mode::Pruned ? m_in.pruningBound + u + s <= best : (u + s) + m_bound < best;
        };
        // Whether the scan stops at place k. A place not read yet is judged first by the ceiling of
        // every score not read: when that stops it, its own score would too, and nothing is settled.
        auto const stopsAt = [&](std::size_t k) __attribute__((always_inline)) {
            // Read already (always, in a full search): its score decides.
            if (k < m_predecessors.size()) return stops(placeValue(k));
            if (unread(k)) {
                if (!largestKnown) {
                    largest = m_outer.largestInto(j);
                    largestKnown = true;
                }
                if (stops(m_order->ceilingOfRest())) return true;
            }
            reach(k + 1);
            return stops(placeValue(k));
        };
        constexpr std::size_t kLanes = DistanceBlock::kLanes;
        double const* const scoreOf = scores.data();
        auto const bases = m_outer.basesInto(j);
        double const* const outerInto = m_outer.into(j);
        std::uint32_t const* const groupOf = m_outer.groupOf();
        for (std::size_t next = 0; next < m_total;) {
            if (stopsAt(next)) break;
            // The block holding place `next`; a block is taken in more than one go only when the
            // scan waits for its first priced pair (below).
            std::size_t const start = next - next % kLanes;
            std::size_t const end = std::min(start + kLanes, m_total);
            // The block's pairs whose outer-note ceiling reaches the best: `best` holds still until the
            // pricing below, so the lanes are read first and the block is swept once for all of them.
            std::uint8_t openLane[kLanes];
            double openPath[kLanes];
            // The open pairs' ceiling parts, for their exact-distance ceilings once the block is swept.
            double baseValue[kLanes];
            double baseMagnitude[kLanes];
            std::size_t opened = 0;
            auto const open = [&](std::size_t k) __attribute__((always_inline)) {
                auto const p = static_cast<std::size_t>(m_predecessors[k]);
                double const path = u + scoreOf[p];
                std::uint32_t const group = groupOf[p];
                if (path + outerInto[group] < best) return;
                TransitionCeiling const& base = bases(group);
                openLane[opened] = static_cast<std::uint8_t>(k - start);
                openPath[opened] = path;
                baseValue[opened] = base.value;
                baseMagnitude[opened] = base.magnitude;
                ++opened;
            };
            // Places read already come best first, and `best` holds still here, so the stop holds from
            // some place on: when the last read place of the block does not stop the scan, none before
            // it does, and only then are the places tested one by one.
            std::size_t read = std::min(end, m_predecessors.size());
            bool stopped = false;
            if (read > next + 1 && stops(placeValue(read - 1))) {
                std::size_t k = next + 1;
                while (!stops(placeValue(k))) ++k;
                read = k;
                stopped = true;
            }
            for (std::size_t k = next; k < read; ++k) open(k);
            // A place not read yet may settle an entry of the previous row: one at a time. Until a
            // pair is priced nothing can stop the scan, so a first block read whole would settle up
            // to 16 predecessors: while the best is still unset, a place not read yet waits until
            // the open pairs are priced, and the best they leave may stop the scan before it.
            for (next = read; next < end && !stopped; ++next) {
                if (opened > 0 && best == kNegativeInfinity && unread(next)) break;
                if (stopsAt(next)) {
                    stopped = true;
                } else {
                    open(next);
                }
            }
            if (opened == 0) {
                if (stopped) break;
                continue;
            }
            alignas(32) std::int16_t distance[kLanes];
            block(start / kLanes, start + openLane[opened - 1]).distancesTo(to, distance, cells);
            std::int32_t openDistance[kLanes];
            for (std::size_t o = 0; o < opened; ++o) openDistance[o] = distance[openLane[o]];
            double key[kLanes];
            m_scorer.ceilingTotals(opened, baseValue, baseMagnitude, openDistance, openPath, key);
            // Most promising first; a pair whose ceiling no longer reaches the best cannot change it.
            // Mostly one pair is priced and the rest fall below it, which the largest ceiling of the
            // others (`second`) shows at once; otherwise each is picked from the rest. (A NaN ceiling
            // comes only with a NaN transition, which never changes the best: it is left out.)
            auto const predecessor = [&](std::size_t o) {
                return static_cast<std::size_t>(m_predecessors[start + openLane[o]]);
            };
            auto const ahead = [&](std::size_t x, std::size_t y) {
                return key[x] > key[y] || (key[x] == key[y] && rank[predecessor(x)] < rank[predecessor(y)]);
            };
            auto const priceOpen = [&](std::size_t o) {
                price(m_predecessors[start + openLane[o]], openPath[o], openLane[o], distance[openLane[o]]);
            };
            std::size_t top = opened;
            double most = kNegativeInfinity;
            double second = kNegativeInfinity;
            for (std::size_t o = 0; o < opened; ++o) {
                if (key[o] > most) {
                    second = most;
                    most = key[o];
                    top = o;
                } else if (key[o] > second) {
                    second = key[o];
                }
            }
            if (top < opened && !(most < best)) {
                // Equal ceilings go by the tie order.
                if (second == most) {
                    for (std::size_t o = top + 1; o < opened; ++o) {
                        if (ahead(o, top)) top = o;
                    }
                }
                priceOpen(top);
                if (!(second < best)) {
                    std::uint8_t left[kLanes];
                    std::size_t count = 0;
                    for (std::size_t o = 0; o < opened; ++o) {
                        if (o != top && !(key[o] < best)) left[count++] = static_cast<std::uint8_t>(o);
                    }
                    while (count > 0) {
                        std::size_t pick = 0;
                        for (std::size_t k = 1; k < count; ++k) {
                            if (ahead(left[k], left[pick])) pick = k;
                        }
                        std::size_t const o = left[pick];
                        if (key[o] < best) break;
                        priceOpen(o);
                        left[pick] = left[--count];
                    }
                }
            }
            if (stopped) break;
        }
        return {best, back};
    }

    std::unique_ptr<ScanState> m_ownState;  // with an order: several scans are alive at once
    ScanState* m_state;
    OuterCeilings m_outer;
    bool m_keyed = false;

    VoiceLeadScorer& m_scorer;
    StepInput const& m_in;
    Mode m_mode = Mode::Every;
    PredecessorOrder* m_order = nullptr;
    std::vector<std::int32_t> m_predecessors;  // read so far, best first
    std::vector<double> m_placeValues;         // with an order: the value each was read at
    bool m_bounds = false;                     // the order may give ceilings (see allowBounds)
    std::size_t m_total = 0;                   // predecessors the scan may read
    std::size_t m_ranked = 0;
    double m_bound = 0.0;
    double m_transitionCap = std::numeric_limits<double>::infinity();
};

void relaxStep(VoiceLeadScorer& scorer, StepInput const& in, std::vector<double>& scores,
               std::vector<std::int32_t>& backPointers);

// What the last chord's step needs to price a candidate exactly on demand.
struct LastChordScoring {
    ScoringChordTraits const& traits;
    VoicerPortCacheState& caches;
};

// The last chord's step when its unary row holds ceilings (roughness not yet computed). Only the
// final choice reads this row, so only candidates that can still be chosen are worked out: best
// ceiling first, exactly (roughness and path), until no ceiling left reaches the best exact score.
// The chosen candidate, its score and its path are those of a full step; every other candidate
// keeps a ceiling below the chosen score as score and kUnsettled as back pointer.
void settleLastStep(VoiceLeadScorer& scorer, StepInput const& in, LastChordScoring const& exact,
                    std::vector<double>& scores, std::vector<std::int32_t>& backPointers,
                    PredecessorOrder* order = nullptr);

}  // namespace tonquill::detail
