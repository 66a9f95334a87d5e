#include "voicing/voicer_port.hpp"

#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "document/perf_log.hpp"
#include "voicing/voicer_port_batch_distance.hpp"
#include "voicing/voicer_port_cache.hpp"
#include "voicing/voicer_port_candidates.hpp"
#include "voicing/voicer_port_scoring.hpp"

namespace tonquill {

namespace {

using Clock = std::chrono::steady_clock;
using Voicings = std::vector<std::vector<int>>;

constexpr double kNegativeInfinity = -std::numeric_limits<double>::infinity();
// The pruning bound assumes note counts change by at most this much between neighbours.
constexpr std::int64_t kAssumedMaxCountChange = 14;
// Back pointer of a last-chord candidate whose path was never worked out: a ceiling of its score
// showed it could not be chosen, and its score entry holds that ceiling. Only a solve's last row
// holds it; a later solve that extends past that row works the row out again.
constexpr std::int32_t kUnsettled = -2;

// Work rows of one solve, kept by the thread between solves so a short solve allocates little.
// A solve never runs inside another on the same thread.
struct SearchScratch {
    std::vector<VoicerPortOutline> previousOutlines;  // of the step's two chords
    std::vector<VoicerPortOutline> currentOutlines;
    std::vector<double> ceilings;
    std::vector<std::pair<double, std::size_t>> queue;
};

// What one step's scan works in: its predecessor groups, tie ranks and distance blocks. Steps scanned
// one after another share the thread's; steps kept alive together (a lazy search) own theirs.
struct ScanState {
    std::vector<std::size_t> groupOrder;
    std::vector<std::uint32_t> groupOf;
    std::vector<std::size_t> groupMember;
    std::vector<double> groupCeiling;
    std::vector<VoicerPortCeiling> groupBase;  // the ceiling parts behind groupCeiling
    std::vector<std::int64_t> groupQuick;
    std::vector<std::uint64_t> groupStamp;
    // The keyed scan: each predecessor's place in the tie order, and the pairs left to price.
    std::vector<std::uint32_t> scanRank;
    std::vector<std::pair<double, std::int32_t>> keyQueue;
    std::vector<VoicerPortDistanceBlock> blocks;  // the predecessors' notes, a block per kLanes
};

ScanState& sharedScanState() {
    thread_local ScanState state;
    return state;
}

// The predecessors of a step best first (descending score, ties by index), worked out only as far
// as a scan reads them: a lazy search settles a row's entries when a later step first needs them.
class PredecessorOrder {
public:
    virtual ~PredecessorOrder() = default;
    // The entry at place k (k below the row's size); every entry up to it holds its exact score.
    virtual std::int32_t at(std::size_t k) = 0;
};

SearchScratch& searchScratch() {
    thread_local SearchScratch scratch;
    return scratch;
}

// Strict total order for ranking: higher value first, NaN last, then lower index first.
bool ranksBefore(double x, std::size_t xi, double y, std::size_t yi) {
    bool const xNan = std::isnan(x);
    bool const yNan = std::isnan(y);
    if (xNan != yNan) return yNan;
    if (!xNan && x != y) return x > y;
    return xi < yi;
}

// The `keep` best indexes of `values`, best first.
std::vector<std::int32_t> bestIndexes(std::vector<double> const& values, std::size_t keep) {
    std::vector<std::int32_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    keep = std::min(keep, order.size());
    auto const before = [&](std::int32_t a, std::int32_t b) {
        return ranksBefore(values[static_cast<std::size_t>(a)], static_cast<std::size_t>(a),
                           values[static_cast<std::size_t>(b)], static_cast<std::size_t>(b));
    };
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(), before);
    order.resize(keep);
    return order;
}

// The first index holding the greatest value (NaN never wins over a number).
std::size_t firstBestIndex(std::vector<double> const& row) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < row.size(); ++i) {
        if (row[i] > row[best] || (std::isnan(row[best]) && !std::isnan(row[i]))) best = i;
    }
    return best;
}

struct CountRange {
    std::int64_t fewest = 0;
    std::int64_t most = 0;
};

CountRange noteCountRange(Voicings const& list) {
    CountRange range{std::numeric_limits<std::int64_t>::max(), 0};
    for (auto const& voicing : list) {
        auto const count = static_cast<std::int64_t>(voicing.size());
        range.fewest = std::min(range.fewest, count);
        range.most = std::max(range.most, count);
    }
    if (list.empty()) range.fewest = 0;
    return range;
}

std::int64_t largestCountChange(CountRange const& a, CountRange const& b) {
    return std::max(a.most - b.fewest, b.most - a.fewest);
}

template <typename Handle>
std::uintptr_t handleValue(Handle handle) {
    if constexpr (std::is_pointer_v<Handle>) {
        return reinterpret_cast<std::uintptr_t>(handle);
    } else {
        return static_cast<std::uintptr_t>(handle);
    }
}

// The thread's handle as a stream writes a pointer: "0x" and lowercase hex digits.
std::string threadIdentifierText() {
    char digits[2 * sizeof(std::uintptr_t) + 1];
    auto const end = std::to_chars(digits, digits + sizeof(digits), handleValue(pthread_self()), 16).ptr;
    return "0x" + std::string(digits, end);
}

std::int64_t wholeMilliseconds(Clock::duration elapsed) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1'000'000;
}

// A stored row pair is usable only when it matches its candidate list; a memory filled by hand
// could hold anything, and the backtrack must never index outside a row.
// A lazy solve reads rows with entries left open (kUnsettled) anywhere; a full one only in the last.
std::size_t usablePrefix(VoicerPortSessionState const& session, std::size_t prefix, bool openRows) {
    for (std::size_t i = 0; i < prefix; ++i) {
        auto const& list = session.candidates[i];
        if (!list || list->empty() || session.scores[i].size() != list->size() ||
            session.backPointers[i].size() != list->size()) {
            return i;
        }
        if (i == 0) continue;
        auto const previous = static_cast<std::int64_t>(session.candidates[i - 1]->size());
        bool const lastRow = i + 1 == session.candidates.size();
        for (std::int32_t back : session.backPointers[i]) {
            if ((back < -1 && !((lastRow || openRows) && back == kUnsettled)) || back >= previous) return i;
        }
    }
    return prefix;
}

bool holdsUnsettled(std::vector<std::int32_t> const& backPointers) {
    return std::find(backPointers.begin(), backPointers.end(), kUnsettled) != backPointers.end();
}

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

constexpr std::size_t kNearestTablePairs = 40'000;
// The list size from which a solve works its rows out on demand.
constexpr std::size_t kLazyListSize = 64;
// Predecessors from which a step shares outer-note ceilings between them.
constexpr std::size_t kGroupedPredecessors = 16;

// One Viterbi step into chord t: fills its score and back-pointer rows from chord t - 1.
struct StepInput {
    Voicings const& previous;
    VoicerPortChordTraits const& previousTraits;
    std::vector<VoicerPortOutline> const& previousOutlines;
    std::vector<double> const& previousScores;
    Voicings const& current;
    VoicerPortChordTraits const& currentTraits;
    std::vector<VoicerPortOutline> const& currentOutlines;
    std::vector<double> const& currentUnary;
    double pruningBound;  // stops the scan of a pruned predecessor list
    double exactBound;    // proven bound of any transition, or +infinity
    bool bassRules;       // the transition bass rules apply between the two chords
    VoicerPortTransitionTable* memo;  // scores of this pair of lists found so far, or null
    VoicerPortTransitionMemo* memoOwner;
    NearestNoteTable const& previousNearest;
    NearestNoteTable const& currentNearest;
};

// True when the nearest-note floor read from the tables shows that p -> j cannot lift the path
// above `best`. The floor is the larger of two sums; the second is read only when the first alone
// does not settle the pair.
bool nearestFloorBelow(VoicerPortScorer const& scorer, StepInput const& in, std::size_t p, std::size_t j,
                       std::int64_t quick, VoicerPortCeiling const& base, double path, double best) {
    auto const& a = in.previous[p];
    auto const& b = in.current[j];
    if (a.empty() || b.empty()) return scorer.certainlyBelow(base, quick, path, best);
    std::int64_t const start = a.front() > b.front() ? std::int64_t{a.front()} - b.front() : std::int64_t{b.front()} - a.front();
    std::int64_t const first = std::max(quick, start + in.currentNearest.nearestSum(a, j));
    if (scorer.certainlyBelow(base, first, path, best)) return true;
    std::int64_t const second = std::max(quick, start + in.previousNearest.nearestSum(b, p));
    return second > first && scorer.certainlyBelow(base, second, path, best);
}

// path + transition(p -> j), or nullopt when the ceiling shows it cannot exceed `best` (skipping it
// then changes nothing). A remembered score is taken as it is: it is the value computed anyway.
// `shared` is the pair's outer-note ceiling base with its quick floor when the caller holds them
// and has found path + that ceiling not below `best`.
// The ceiling takes the distance floor of the outer notes first, then (outside recurring pairs)
// that of every note, then the exact distance; the pairs and features are worked out only when
// none of them settles the pair.
struct SharedOuterCeiling {
    VoicerPortCeiling base;
    std::int64_t quick = 0;
};

std::optional<double> pathThrough(VoicerPortScorer& scorer, StepInput const& in, std::size_t p, std::size_t j,
                                  double path, double best, SharedOuterCeiling const* shared = nullptr) {
    std::optional<VoicerPortTransitionTable::Known> known;
    if (in.memo) {
        known = in.memo->find(p, j);
        if (known && known->exact) return path + known->value;
    }
    auto const& from = in.previousOutlines[p];
    auto const& to = in.currentOutlines[j];
    if (!scorer.hasCeiling()) {
        double const transition = scorer.transition(in.previous[p], in.current[j], from, to, in.bassRules);
        if (in.memo) in.memo->store(p, j, transition, true, in.memoOwner->bytes(), VoicerPortTransitionMemo::kByteBudget);
        return path + transition;
    }
    auto const base = shared ? shared->base : scorer.ceilingBase(from, to, in.bassRules);
    if (known) {
        // path + the kept ceiling is the ceiling total of this path.
        if (path + known->value < best) return std::nullopt;
    } else {
        std::int64_t const quick = shared ? shared->quick : VoicerPortScorer::quickAlignmentFloor(from, to);
        if (!shared && scorer.certainlyBelow(base, quick, path, best)) return std::nullopt;
        // The nearest-note floor pays before the exact distance only when read from the tables;
        // a recurring pair has its exact distance measured and kept instead.
        if (!in.memo && in.previousNearest.usable() && in.currentNearest.usable() &&
            nearestFloorBelow(scorer, in, p, j, quick, base, path, best)) {
            return std::nullopt;
        }
    }
    double transition = 0.0;
    if (!in.previous[p].empty() && !in.current[j].empty()) {
        std::int64_t const distance = scorer.measureAlignment(in.previous[p], in.current[j]);
        if (!known && scorer.certainlyBelow(base, distance, path, best)) {
            if (in.memo) {
                in.memo->store(p, j, scorer.ceilingTotal(base, distance, 0.0), false, in.memoOwner->bytes(),
                               VoicerPortTransitionMemo::kByteBudget);
            }
            return std::nullopt;
        }
        transition = scorer.transitionOfMeasured(in.previous[p], in.current[j], from, to, in.bassRules);
    } else {
        transition = scorer.transition(in.previous[p], in.current[j], from, to, in.bassRules);
    }
    if (in.memo) in.memo->store(p, j, transition, true, in.memoOwner->bytes(), VoicerPortTransitionMemo::kByteBudget);
    return path + transition;
}

// Thrown by a lazy search that meets a value it cannot order (NaN or an infinity) or a step it cannot
// read in order; the solve is then worked out in full instead.
struct LazySearchFallback {};

// The scan of one step, candidate by candidate: which predecessors are looked at and in what order
// is settled once per step, so any candidate's best path comes out the same whether the whole row
// is worked out or only some of its candidates are.
class StepScan {
public:
    // With `order` the predecessors come from it as far as the scan reads them, and the scan keeps
    // state of its own (several scans are alive at once); otherwise they are ranked at once.
    StepScan(VoicerPortScorer& scorer, StepInput const& in, PredecessorOrder* order = nullptr)
        : m_scorer(scorer), m_in(in), m_order(order) {
        if (order) {
            m_ownState = std::make_unique<ScanState>();
            m_state = m_ownState.get();
        }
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
        if (scorer.hasCeiling() && n >= kGroupedPredecessors) groupPredecessors();
        chooseKeyedScan();
        // Only the keyed scan reads its predecessors a block at a time.
        if (order && !m_keyed && m_mode != Mode::Every) reach(m_total);
    }

    // The best path into candidate j whose unary score is u: its score (-infinity when no
    // predecessor was accepted) and its predecessor (-1 then).
    std::pair<double, std::int32_t> settle(std::size_t j, double u) {
        if (m_keyed && std::isfinite(u) && VoicerPortDistanceBlock::fits(m_in.current[j])) return settleKeyed(j, u);
        reach(m_total);  // the scans below read every predecessor they may take
        double best = kNegativeInfinity;
        std::int32_t back = -1;
        switch (m_mode) {
            case Mode::Pruned:
                for (std::int32_t p : m_predecessors) {
                    double const s = m_in.previousScores[static_cast<std::size_t>(p)];
                    if (m_in.pruningBound + u + s <= best) break;
                    if (outerCeilingBelow(static_cast<std::size_t>(p), j, u + s, best)) continue;
                    auto const through =
                        pathThrough(m_scorer, m_in, static_cast<std::size_t>(p), j, u + s, best, shared(p));
                    if (!through) continue;
                    double const total = *through;
                    if (total > best) {
                        best = total;
                        back = p;
                    }
                }
                break;
            case Mode::Every:
                for (std::size_t p = 0; p < m_in.previous.size(); ++p) {
                    double const path = u + m_in.previousScores[p];
                    if (outerCeilingBelow(p, j, path, best)) continue;
                    auto const through = pathThrough(m_scorer, m_in, p, j, path, best, shared(p));
                    if (!through) continue;
                    double const total = *through;
                    if (total > best) {
                        best = total;
                        back = static_cast<std::int32_t>(p);
                    }
                }
                break;
            case Mode::BestFirst:
                for (std::int32_t p : m_predecessors) {
                    double const s = m_in.previousScores[static_cast<std::size_t>(p)];
                    if ((u + s) + m_bound < best) break;
                    if (outerCeilingBelow(static_cast<std::size_t>(p), j, u + s, best)) continue;
                    auto const through =
                        pathThrough(m_scorer, m_in, static_cast<std::size_t>(p), j, u + s, best, shared(p));
                    if (!through) continue;
                    double const total = *through;
                    if (total > best || (total == best && back >= 0 && p < back)) {
                        best = total;
                        back = p;
                    }
                }
                break;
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
                std::int64_t const floor = VoicerPortScorer::fullAlignmentFloor(
                    m_in.previous[p], m_in.current[j], VoicerPortScorer::quickAlignmentFloor(from, to));
                total = m_scorer.ceilingTotal(m_scorer.ceilingBase(from, to, m_in.bassRules), floor,
                                              uCeiling + m_in.previousScores[p]);
            } else {
                total = (uCeiling + m_in.previousScores[p]) + outerCeiling(p, j);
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
            // above the highest total, no later one can.
            for (std::size_t k = 0; k < m_total; ++k) {
                reach(k + 1);
                std::int32_t const p = m_predecessors[k];
                if ((uCeiling + m_in.previousScores[static_cast<std::size_t>(p)]) + m_transitionCap <= highest) break;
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
    // the order the pairs are priced in, so a candidate may take its most promising predecessors
    // first, by the ceiling of their outer notes, and stop as soon as no ceiling left reaches the
    // best. Needs finite scores (NaN and infinities order differently) and the outer-note groups.
    void chooseKeyedScan() {
        if (!m_grouped || !std::isfinite(m_in.exactBound) || m_mode == Mode::Every) return;
        // A pruned scan stops on its own bound; it must never stop short of the proven one.
        if (m_mode == Mode::Pruned && !(m_in.pruningBound >= m_transitionCap)) return;
        if (!m_order) {
            for (std::int32_t p : m_predecessors) {
                if (!std::isfinite(m_in.previousScores[static_cast<std::size_t>(p)])) return;
            }
        }
        for (auto const& voicing : m_in.previous) {
            if (!VoicerPortDistanceBlock::fits(voicing)) return;
        }
        m_state->scanRank.resize(m_in.previous.size());
        m_state->blocks.clear();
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
            std::int32_t const p = m_order->at(m_predecessors.size());
            m_predecessors.push_back(p);
        }
        if (m_keyed) rankUpTo(m_predecessors.size());
    }

    // The distance block of the predecessors at places [b * lanes, (b + 1) * lanes).
    VoicerPortDistanceBlock const& block(std::size_t b) {
        constexpr std::size_t kLanes = VoicerPortDistanceBlock::kLanes;
        auto& blocks = m_state->blocks;
        while (blocks.size() <= b) {
            std::size_t const start = blocks.size() * kLanes;
            std::size_t const count = std::min(kLanes, m_total - start);
            reach(start + count);
            std::vector<int> const* lanes[kLanes];
            for (std::size_t k = 0; k < count; ++k) {
                lanes[k] = &m_in.previous[static_cast<std::size_t>(m_predecessors[start + k])];
            }
            blocks.emplace_back().assign(std::span<std::vector<int> const* const>(lanes, count));
        }
        return blocks[b];
    }

    std::pair<double, std::int32_t> settleKeyed(std::size_t j, double u) {
        auto const& scores = m_in.previousScores;
        auto const& rank = m_state->scanRank;
        auto const& to = m_in.current[j];
        double best = kNegativeInfinity;
        std::int32_t back = -1;
        auto const price = [&](std::int32_t p, double path) {
            auto const from = static_cast<std::size_t>(p);
            double transition = 0.0;
            std::optional<VoicerPortTransitionTable::Known> known;
            if (m_in.memo) known = m_in.memo->find(from, j);
            if (known && known->exact) {
                transition = known->value;
            } else {
                // The pair's own alignment: its path gives the features the distance leaves open.
                m_scorer.measureAlignment(m_in.previous[from], to);
                transition = m_scorer.transitionOfMeasured(m_in.previous[from], to, m_in.previousOutlines[from],
                                                           m_in.currentOutlines[j], m_in.bassRules);
                if (m_in.memo) {
                    m_in.memo->store(from, j, transition, true, m_in.memoOwner->bytes(),
                                     VoicerPortTransitionMemo::kByteBudget);
                }
            }
            double const total = path + transition;
            if (total > best || (total == best && back >= 0 &&
                                 rank[from] < rank[static_cast<std::size_t>(back)])) {
                best = total;
                back = p;
            }
        };
        auto const stops = [&](double s) {
            return m_mode == Mode::Pruned ? m_in.pruningBound + u + s <= best : (u + s) + m_bound < best;
        };
        auto& queue = m_state->keyQueue;
        constexpr std::size_t kLanes = VoicerPortDistanceBlock::kLanes;
        for (std::size_t start = 0; start < m_total; start += kLanes) {
            reach(start + 1);
            if (stops(scores[static_cast<std::size_t>(m_predecessors[start])])) break;
            alignas(32) std::int16_t distance[kLanes];
            block(start / kLanes).distancesTo(to, distance);
            queue.clear();
            bool stopped = false;
            for (std::size_t lane = 0; lane < kLanes && start + lane < m_total; ++lane) {
                std::int32_t const p = m_predecessors[start + lane];
                double const s = scores[static_cast<std::size_t>(p)];
                if (stops(s)) {
                    stopped = true;
                    break;
                }
                double const path = u + s;
                if (path + outerCeiling(static_cast<std::size_t>(p), j) < best) continue;
                // The outer-note ceiling just worked out the group's ceiling parts for this candidate.
                VoicerPortCeiling const& base = m_state->groupBase[m_state->groupOf[static_cast<std::size_t>(p)]];
                double const key = m_scorer.ceilingTotal(base, distance[lane], path);
                if (key < best) continue;
                queue.push_back({key, p});
            }
            // Most promising first; a pair whose ceiling no longer reaches the best cannot change it.
            std::sort(queue.begin(), queue.end(), [&](auto const& x, auto const& y) {
                return x.first > y.first ||
                       (x.first == y.first && rank[static_cast<std::size_t>(x.second)] < rank[static_cast<std::size_t>(y.second)]);
            });
            for (auto const& [key, p] : queue) {
                if (key < best) break;
                price(p, u + scores[static_cast<std::size_t>(p)]);
            }
            if (stopped) break;
        }
        return {best, back};
    }

    // Predecessors with the same outer notes and count share the ceiling of the outer notes, so
    // each candidate works it out once per group.
    void groupPredecessors() {
        auto const& outlines = m_in.previousOutlines;
        std::size_t const n = outlines.size();
        auto& order = m_state->groupOrder;
        order.resize(n);
        std::iota(order.begin(), order.end(), std::size_t{0});
        auto const key = [&](std::size_t p) {
            auto const& o = outlines[p];
            return std::tuple(o.first, o.last, o.count);
        };
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
        auto& groupOf = m_state->groupOf;
        auto& member = m_state->groupMember;
        groupOf.resize(n);
        member.clear();
        for (std::size_t k = 0; k < n; ++k) {
            if (k == 0 || key(order[k]) != key(order[k - 1])) member.push_back(order[k]);
            groupOf[order[k]] = static_cast<std::uint32_t>(member.size() - 1);
        }
        m_state->groupCeiling.assign(member.size(), 0.0);
        m_state->groupBase.resize(member.size());
        m_state->groupQuick.resize(member.size());
        m_state->groupStamp.assign(member.size(), 0);
        m_grouped = true;
    }

    // The transition part of the outer-note ceiling of p -> j: path + it is what the ceiling check
    // of a pair compares with the best path, to the last bit.
    [[gnu::always_inline]] double outerCeiling(std::size_t p, std::size_t j) {
        if (!m_grouped) {
            auto const& from = m_in.previousOutlines[p];
            auto const& to = m_in.currentOutlines[j];
            return m_scorer.ceilingTotal(m_scorer.ceilingBase(from, to, m_in.bassRules),
                                         VoicerPortScorer::quickAlignmentFloor(from, to), 0.0);
        }
        if (m_stampedCandidate != j) {
            m_stampedCandidate = j;
            ++m_stamp;
        }
        std::uint32_t const group = m_state->groupOf[p];
        if (m_state->groupStamp[group] != m_stamp) {
            m_state->groupStamp[group] = m_stamp;
            auto const& from = m_in.previousOutlines[m_state->groupMember[group]];
            auto const& to = m_in.currentOutlines[j];
            VoicerPortCeiling const base = m_scorer.ceilingBase(from, to, m_in.bassRules);
            std::int64_t const quick = VoicerPortScorer::quickAlignmentFloor(from, to);
            m_state->groupBase[group] = base;
            m_state->groupQuick[group] = quick;
            m_state->groupCeiling[group] = m_scorer.ceilingTotal(base, quick, 0.0);
        }
        return m_state->groupCeiling[group];
    }

    // The outer-note ceiling parts of p's group for the candidate the last outerCeiling() call
    // priced (the same for every member: they read the outer notes and count only), or null
    // without groups.
    SharedOuterCeiling const* shared(std::int32_t p) { return shared(static_cast<std::size_t>(p)); }
    SharedOuterCeiling const* shared(std::size_t p) {
        if (!m_grouped) return nullptr;
        std::uint32_t const group = m_state->groupOf[p];
        m_shared = {m_state->groupBase[group], m_state->groupQuick[group]};
        return &m_shared;
    }

    // True when the outer-note ceiling already shows that p -> j cannot lift the path above `best`.
    bool outerCeilingBelow(std::size_t p, std::size_t j, double path, double best) {
        return m_grouped && path + outerCeiling(p, j) < best;
    }

    ScanState* m_state = &sharedScanState();
    std::unique_ptr<ScanState> m_ownState;
    bool m_grouped = false;
    bool m_keyed = false;
    SharedOuterCeiling m_shared;
    std::uint64_t m_stamp = 0;
    std::size_t m_stampedCandidate = static_cast<std::size_t>(-1);

    VoicerPortScorer& m_scorer;
    StepInput const& m_in;
    Mode m_mode = Mode::Every;
    PredecessorOrder* m_order = nullptr;
    std::vector<std::int32_t> m_predecessors;  // read so far, best first
    std::size_t m_total = 0;                   // predecessors the scan may read
    std::size_t m_ranked = 0;
    double m_bound = 0.0;
    double m_transitionCap = std::numeric_limits<double>::infinity();
};

void relaxStep(VoicerPortScorer& scorer, StepInput const& in, std::vector<double>& scores,
               std::vector<std::int32_t>& backPointers) {
    StepScan scan(scorer, in);
    scores.resize(in.current.size());
    backPointers.resize(in.current.size());
    for (std::size_t j = 0; j < in.current.size(); ++j) {
        std::tie(scores[j], backPointers[j]) = scan.settle(j, in.currentUnary[j]);
    }
}

// What the last chord's step needs to price a candidate exactly on demand.
struct LastChordScoring {
    VoicerPortChordTraits const& traits;
    VoicerPortCacheState& caches;
};

// The last chord's step when its unary row holds ceilings (roughness not yet computed). Only the
// final choice reads this row, so only candidates that can still be chosen are worked out: best
// ceiling first, exactly (roughness and path), until no ceiling left reaches the best exact score.
// The chosen candidate, its score and its path are those of a full step; every other candidate
// keeps a ceiling below the chosen score as score and kUnsettled as back pointer.
void settleLastStep(VoicerPortScorer& scorer, StepInput const& in, LastChordScoring const& exact,
                    std::vector<double>& scores, std::vector<std::int32_t>& backPointers,
                    PredecessorOrder* order = nullptr) {
    std::size_t const m = in.current.size();
    StepScan scan(scorer, in, order);
    auto& scratch = searchScratch();
    std::vector<double>& ceilings = scratch.ceilings;
    ceilings.resize(m);
    bool usable = true;
    for (std::size_t j = 0; j < m && usable; ++j) {
        ceilings[j] = scan.ceiling(j, in.currentUnary[j], false);
        usable = !std::isnan(ceilings[j]);
    }
    scores.assign(m, kNegativeInfinity);
    backPointers.assign(m, kUnsettled);
    auto const settle = [&](std::size_t j) {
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
    auto const lower = [](std::pair<double, std::size_t> const& a, std::pair<double, std::size_t> const& b) {
        return a.first < b.first || (a.first == b.first && a.second > b.second);
    };
    std::make_heap(queue.begin(), queue.end(), lower);
    // The first index holding the greatest exact score, as the final choice reads a full row.
    std::size_t chosen = m;
    while (!queue.empty()) {
        std::size_t const j = queue.front().second;
        if (chosen < m && ceilings[j] < scores[chosen]) break;
        std::pop_heap(queue.begin(), queue.end(), lower);
        queue.pop_back();
        // The ceiling took the alignment floor of the outer notes only; every note may rule it out.
        if (chosen < m) {
            double const tighter = scan.ceiling(j, in.currentUnary[j], true);
            if (tighter < scores[chosen]) {
                ceilings[j] = tighter;
                continue;
            }
        }
        settle(j);
        if (chosen == m || scores[j] > scores[chosen] || (std::isnan(scores[chosen]) && !std::isnan(scores[j])) ||
            (scores[j] == scores[chosen] && j < chosen)) {
            chosen = j;
        }
    }
    for (std::size_t j = 0; j < m; ++j) {
        if (backPointers[j] == kUnsettled) scores[j] = ceilings[j];
    }
}

// Unary scores of one chord's candidates into `unary`. Lists over 500 are cut to the best 500
// (descending score, ties by list order) and the cut list is returned; otherwise null. Roughness is
// the costly term and only ever lowers a score, so a candidate whose score without it cannot reach
// the 500th best is dropped without computing it; the kept list and scores are the same as when
// scoring everything.
VoicerPortCandidateList scoreCandidates(VoicerPortScorer const& scorer, Voicings const& list,
                                        VoicerPortChordTraits const& traits, VoicerPortCacheState& caches,
                                        std::vector<double>& unary) {
    unary.clear();
    if (list.size() <= kVoicerPortMaxCandidates || !scorer.roughnessIsPenalty()) {
        unary.reserve(list.size());
        for (auto const& voicing : list) unary.push_back(scorer.unary(voicing, traits, caches));
        if (list.size() <= kVoicerPortMaxCandidates) return nullptr;
        auto const kept = bestIndexes(unary, kVoicerPortMaxCandidates);
        auto pruned = std::make_shared<Voicings>();
        std::vector<double> prunedUnary;
        pruned->reserve(kept.size());
        prunedUnary.reserve(kept.size());
        for (std::int32_t index : kept) {
            pruned->push_back(list[static_cast<std::size_t>(index)]);
            prunedUnary.push_back(unary[static_cast<std::size_t>(index)]);
        }
        unary = std::move(prunedUnary);
        return pruned;
    }

    std::vector<double> ceilings;
    ceilings.reserve(list.size());
    for (auto const& voicing : list) ceilings.push_back(scorer.unaryWithoutRoughness(voicing, traits));
    auto const byCeiling = bestIndexes(ceilings, list.size());

    // Exact scores in ceiling order; `chosen` holds the best so far as a heap whose front is the
    // weakest member.
    std::vector<std::pair<double, std::int32_t>> chosen;
    chosen.reserve(kVoicerPortMaxCandidates + 1);
    auto const weaker = [](std::pair<double, std::int32_t> const& a, std::pair<double, std::int32_t> const& b) {
        return ranksBefore(a.first, static_cast<std::size_t>(a.second), b.first, static_cast<std::size_t>(b.second));
    };
    for (std::int32_t index : byCeiling) {
        double const ceiling = ceilings[static_cast<std::size_t>(index)];
        if (chosen.size() == kVoicerPortMaxCandidates && ceiling < chosen.front().first) break;
        if (chosen.size() == kVoicerPortMaxCandidates &&
            scorer.certainlyBelowWithRoughnessFloor(ceiling, list[static_cast<std::size_t>(index)], chosen.front().first)) {
            continue;
        }
        std::pair<double, std::int32_t> const entry{scorer.unary(list[static_cast<std::size_t>(index)], traits, caches),
                                                    index};
        if (chosen.size() < kVoicerPortMaxCandidates) {
            chosen.push_back(entry);
            std::push_heap(chosen.begin(), chosen.end(), weaker);
        } else if (weaker(entry, chosen.front())) {
            std::pop_heap(chosen.begin(), chosen.end(), weaker);
            chosen.back() = entry;
            std::push_heap(chosen.begin(), chosen.end(), weaker);
        }
    }
    std::sort(chosen.begin(), chosen.end(), weaker);
    auto pruned = std::make_shared<Voicings>();
    pruned->reserve(chosen.size());
    unary.reserve(chosen.size());
    for (auto const& [score, index] : chosen) {
        pruned->push_back(list[static_cast<std::size_t>(index)]);
        unary.push_back(score);
    }
    return pruned;
}

// The kept candidates of a chord whose voicings are too many to hold: they stream in, and the best
// 500 by unary score are kept, descending, ties by enumeration order. Roughness is the costly term
// and only ever lowers a score, so once 500 are held a voicing whose score without it cannot beat
// the weakest is dropped without computing it, and the enumeration may cut off branches whose
// register, settled rule terms and roughness floor keep them below it; it may also pass them in
// another order, ties then going by the enumeration order the voicings themselves give. The choice
// is the one scoring every voicing gives.
class KeptSelection final : public VoicerPortCandidateSink {
public:
    // With `prune` the enumeration may skip voicings that cannot be kept (the debug line's count
    // then misses them, so the solver prunes only without the debug log).
    KeptSelection(VoicerPortScorer const& scorer, VoicerPortChordTraits const& traits, VoicerPortCacheState& caches,
                  VoicerPortOptions const& options, bool prune)
        : m_scorer(scorer), m_traits(traits), m_caches(caches), m_ceilingUsable(scorer.roughnessIsPenalty()) {
        if (prune && scorer.unaryOnlyPenalises()) {
            auto const& c = scorer.coefficients();
            m_bound.threshold = &m_threshold;
            m_bound.targetNotes = options.targetNotes;
            m_bound.countCoefficient = c[2];
            m_bound.top = options.top;
            m_bound.topCoefficient = c[3] * options.topScale;
            m_bound.bottom = options.bottom;
            m_bound.bottomCoefficient = c[4] * options.bottomScale;
            m_bound.middle = options.middle;
            m_bound.middleCoefficient = c[5] * options.middleScale;
            m_bound.roughnessCoefficient = c[7];
            m_bound.shapeCeiling = &shapeCeiling;
            m_bound.shapeContext = this;
            m_options = &options;
            m_boundUsable = true;
        }
    }

    detail::PlacementBound const* placementBound() const override { return m_boundUsable ? &m_bound : nullptr; }

    void restart(std::optional<VoicerPortEnumerationOrder> order) override {
        m_kept.clear();
        m_seen = 0;
        m_heaped = false;
        m_threshold = kNegativeInfinity;
        m_order = std::move(order);
    }

    void accept(VoicerPortVoicing const& voicing) override {
        std::size_t const index = m_seen++;
        if (m_kept.size() < kVoicerPortMaxCandidates) {
            m_kept.push_back({m_scorer.unary(voicing, m_traits, m_caches), index, voicing});
            return;
        }
        if (!m_heaped) {
            std::make_heap(m_kept.begin(), m_kept.end(), weakerOrder());
            m_heaped = true;
            m_threshold = keptThreshold();
        }
        Entry const& weakest = m_kept.front();
        if (m_ceilingUsable) {
            double const ceiling = m_scorer.unaryWithoutRoughness(voicing, m_traits);
            if (!ahead(ceiling, index, voicing, weakest.score, weakest.index, weakest.voicing)) return;
            // Later voicings never win a tie, so one certainly below the weakest is dropped.
            if (m_scorer.certainlyBelowWithRoughnessFloor(ceiling, voicing, weakest.score)) return;
        }
        double const score = m_scorer.unary(voicing, m_traits, m_caches);
        if (!ahead(score, index, voicing, weakest.score, weakest.index, weakest.voicing)) return;
        std::pop_heap(m_kept.begin(), m_kept.end(), weakerOrder());
        m_kept.back().score = score;
        m_kept.back().index = index;
        m_kept.back().voicing.assign(voicing.begin(), voicing.end());
        std::push_heap(m_kept.begin(), m_kept.end(), weakerOrder());
        m_threshold = keptThreshold();
    }

    // Voicings streamed in so far (none when the enumeration kept its whole list).
    std::size_t seen() const { return m_seen; }

    // The kept list, best first, and its unary row.
    VoicerPortCandidateList finish(std::vector<double>& unary) {
        std::sort(m_kept.begin(), m_kept.end(), weakerOrder());
        unary.clear();
        unary.reserve(m_kept.size());
        auto kept = std::make_shared<Voicings>();
        kept->reserve(m_kept.size());
        for (auto& entry : m_kept) {
            unary.push_back(entry.score);
            kept->push_back(std::move(entry.voicing));
        }
        return kept;
    }

private:
    struct Entry {
        double score;
        std::size_t index;
        VoicerPortVoicing voicing;
    };
    // Higher score first, NaN last, then enumeration order: the arrival index, or the order the
    // voicings themselves give when they arrive in another one.
    bool ahead(double x, std::size_t xi, VoicerPortVoicing const& xv, double y, std::size_t yi,
               VoicerPortVoicing const& yv) const {
        if (!m_order) return ranksBefore(x, xi, y, yi);
        bool const xNan = std::isnan(x);
        bool const yNan = std::isnan(y);
        if (xNan != yNan) return yNan;
        if (!xNan && x != y) return x > y;
        return m_order->before(xv, yv);
    }
    struct Weaker {
        KeptSelection const* self;
        bool operator()(Entry const& a, Entry const& b) const {
            return self->ahead(a.score, a.index, a.voicing, b.score, b.index, b.voicing);
        }
    };
    Weaker weakerOrder() const { return Weaker{this}; }

    // The rule terms every completion of `shape` pays at least, as the scorer adds them (each rule
    // a penalty here): the bass rules and the lowest voices once settled, the low gap from an upper
    // bound of the second note, the wide span from the span so far.
    static double shapeCeiling(void const* context, detail::PlacementShape const& shape) {
        auto const& self = *static_cast<KeptSelection const*>(context);
        VoicerPortOptions const& o = *self.m_options;
        VoicerPortChordTraits const& chord = self.m_traits;
        auto const active = [&](VoicerPortRule const& rule) { return voicerPortRuleActive(rule, o.style); };
        auto const pcOf = [](std::int64_t value) { return ((value % 12) + 12) % 12; };
        std::int64_t const n = shape.notes;
        double q = 0.0;
        if (shape.lowestSettled && n >= 1) {
            std::int64_t const bass = shape.lowest;
            bool const bassIsRoot = pcOf(bass - chord.root) == 0;
            if (n >= 2 && shape.hasSecond) {
                std::int64_t const gapMost = shape.second - bass;
                if (active(o.lowIntervalRule) && gapMost < o.lowIntervalMin) {
                    q += static_cast<double>(o.lowIntervalMin - gapMost) * o.lowIntervalRule.weight;
                }
                if (shape.secondSettled && active(o.splitFifthRule) && !chord.hasSlashBass &&
                    shape.second <= o.splitFifthCeiling && bassIsRoot && chord.hasFifth) {
                    std::int64_t const pc = pcOf(shape.second - chord.root);
                    if (pc != 6 && pc != 7 && pc != 8) q += o.splitFifthRule.weight;
                }
                if (active(o.lowClusterRule) && shape.second <= o.lowClusterCeiling && gapMost < o.lowClusterMinGap) {
                    q += static_cast<double>(o.lowClusterMinGap - gapMost) * o.lowClusterRule.weight;
                }
            }
            if (active(o.lowTensionRule) && chord.lowTensionMask != 0) {
                std::int64_t const voices = std::min<std::int64_t>(std::max<std::int64_t>(o.lowTensionVoices, 0), n);
                auto const pc = static_cast<unsigned>(pcOf(bass));
                if (voices >= 1 && (chord.lowTensionMask & (1u << pc)) != 0 &&
                    !(chord.hasSlashBass && chord.slashBassPitchClass == static_cast<int>(pc))) {
                    q += o.lowTensionRule.weight;
                }
                auto const secondPc = static_cast<unsigned>(pcOf(shape.second));
                if (voices >= 2 && shape.secondSettled && (chord.lowTensionMask & (1u << secondPc)) != 0) {
                    q += o.lowTensionRule.weight;
                }
            }
            if (o.allowBassChanges && !chord.hasSlashBass) {
                if (active(o.nonRootBassRule) && !bassIsRoot) q += o.nonRootBassRule.weight;
                if (active(o.bassIntervalRule)) {
                    switch (pcOf(bass - chord.root)) {
                        case 6: case 7: case 8: q += o.bassFifthFactor * o.bassIntervalRule.weight; break;
                        case 10: case 11: q += o.bassSeventhFactor * o.bassIntervalRule.weight; break;
                        case 1: case 2: case 5: case 9: q += o.bassOtherFactor * o.bassIntervalRule.weight; break;
                        default: break;
                    }
                }
                std::int64_t const headroomTop = static_cast<std::int64_t>(o.bottom) + o.nonRootBassHeadroom;
                if (active(o.highNonRootBassRule) && !bassIsRoot && bass > headroomTop) {
                    q += static_cast<double>(bass - headroomTop) * o.highNonRootBassRule.weight;
                }
                if (active(o.lowRootBassRule) && bassIsRoot && bass < o.bottom) {
                    q += static_cast<double>(o.bottom - bass) * o.lowRootBassRule.weight;
                }
            }
        }
        if (active(o.wideSpanRule) && n >= 2 && shape.spanFloor > o.wideSpanLimit) {
            q += static_cast<double>(shape.spanFloor - o.wideSpanLimit) * o.wideSpanRule.weight;
        }
        return q;
    }

    // The bound handed to the enumeration: the weakest kept score (NaN gives no bound).
    double keptThreshold() const {
        double const weakest = m_kept.front().score;
        return std::isnan(weakest) ? kNegativeInfinity : weakest;
    }

    VoicerPortScorer const& m_scorer;
    VoicerPortChordTraits const& m_traits;
    VoicerPortCacheState& m_caches;
    bool m_ceilingUsable;
    bool m_boundUsable = false;
    VoicerPortOptions const* m_options = nullptr;
    detail::PlacementBound m_bound;
    double m_threshold = kNegativeInfinity;  // the weakest kept score once 500 are held
    bool m_heaped = false;
    std::size_t m_seen = 0;
    std::vector<Entry> m_kept;  // a heap with the weakest in front once past 500
    std::optional<VoicerPortEnumerationOrder> m_order;
};

// The search with rows worked out on demand. Each row's entries hold a ceiling until a later step
// reads them in best-first order: an entry is settled (exact unary score and best path) only when
// it comes up in that order, so entries below every scan's stop are never scored. A row's order is
// drawn from a heap of values (ceilings, then exact scores); an entry on top with a ceiling is
// settled and put back, so the entries come out exactly as ranking the full row would give them.
// Settling an entry reads the previous row the same way; rows taken over from a session hold exact
// scores or ceilings already and are read the same way too. The ceiling is the cheapest there is
// (the entry's unary ceiling on the best previous path with the largest transition): tighter ones
// cost about what settling does, and save few entries.
class LazySearch {
public:
    LazySearch(VoicerPortScorer& scorer, std::vector<VoicerPortChordTraits> const& traits,
               std::vector<VoicerPortCandidateList> const& lists,
               std::vector<std::shared_ptr<VoicerPortUnaryRow>>& unary, std::vector<std::vector<double>>& scores,
               std::vector<std::vector<std::int32_t>>& backPointers, VoicerPortTransitionMemo& memo,
               VoicerPortCacheState& caches, std::size_t reused)
        : m_scorer(scorer), m_traits(traits), m_lists(lists), m_unary(unary), m_scores(scores),
          m_backs(backPointers), m_memo(memo), m_caches(caches), m_reused(reused), m_rows(lists.size()) {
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

    // Works out what the final choice and its path read: the last row's best entries.
    void run() {
        std::size_t const last = m_lists.size() - 1;
        if (last == 0) {
            // One chord: its best unary score, every entry exact.
            Row const& row = prepared(0);
            for (std::size_t j = 0; j < m_lists[0]->size(); ++j) {
                if (row.tier[j] != 2) settle(0, j);
            }
            return;
        }
        if (last < m_reused) return;  // taken over whole: its kept entries already name the choice
        // The last row has no later step: only its best entries are needed, as a full row's choice.
        std::vector<double> ceilings(m_lists[last]->size());
        for (std::size_t j = 0; j < ceilings.size(); ++j) ceilings[j] = unaryCeiling(last, j);
        StepInput const& in = input(last, &ceilings);
        settleLastStep(m_scorer, in, LastChordScoring{m_traits[last], m_caches}, m_scores[last], m_backs[last],
                       &m_rows[last - 1]);
        for (std::size_t j = 0; j < ceilings.size(); ++j) {
            if (m_backs[last][j] != kUnsettled) requireFinite(m_scores[last][j]);
        }
    }

private:
    struct Row final : PredecessorOrder {
        LazySearch* owner = nullptr;
        std::size_t index = 0;
        bool prepared = false;
        std::vector<VoicerPortOutline> outlines;
        CountRange counts;
        std::vector<std::uint8_t> tier;  // 0: nothing worked out yet, 1: a ceiling, 2: settled
        struct Entry {
            double value;
            std::uint8_t tier;
            std::int32_t j;
        };
        std::vector<Entry> heap;
        bool heaped = false;
        std::vector<std::int32_t> order;  // best first, as far as read
        std::unique_ptr<StepInput> input;
        std::unique_ptr<StepScan> scan;

        std::int32_t at(std::size_t k) override { return owner->entryAt(index, k); }
    };

    // Pops after: a lower value, then (equal values) a more settled entry, then a higher index. An
    // entry whose ceiling equals a settled score is thus worked out first and, exact, falls in place.
    static bool popsAfter(Row::Entry const& a, Row::Entry const& b) {
        if (a.value != b.value) return a.value < b.value;
        if (a.tier != b.tier) return a.tier > b.tier;
        return a.j > b.j;
    }

    static void requireFinite(double value) {
        if (!std::isfinite(value)) throw LazySearchFallback{};
    }

    Row& prepared(std::size_t t) {
        Row& row = m_rows[t];
        if (!row.prepared) {
            row.prepared = true;
            for (auto const& voicing : *m_lists[t]) row.outlines.push_back(m_scorer.outline(voicing));
            row.counts = noteCountRange(*m_lists[t]);
            std::size_t const m = m_lists[t]->size();
            row.tier.assign(m, 0);
            // Rows taken over hold exact scores or ceilings already.
            if (t < m_reused) {
                for (std::size_t j = 0; j < m; ++j) row.tier[j] = m_backs[t][j] == kUnsettled ? 1 : 2;
            }
        }
        return row;
    }

    // Row t's unary scores; a row taken over from a session starts with none known.
    VoicerPortUnaryRow& unaryRow(std::size_t t) {
        if (!m_unary[t]) {
            auto row = std::make_shared<VoicerPortUnaryRow>();
            row->values.assign(m_lists[t]->size(), std::numeric_limits<double>::quiet_NaN());
            row->exact.assign(m_lists[t]->size(), 0);
            m_unary[t] = std::move(row);
        }
        return *m_unary[t];
    }

    double unaryCeiling(std::size_t t, std::size_t j) {
        double const u = unaryRow(t).values[j];
        requireFinite(u);
        return u;
    }

    // The step into row t (t >= 1), made when first needed. `lastUnary` gives the last row's
    // unary ceilings to settleLastStep.
    StepInput const& input(std::size_t t, std::vector<double> const* lastUnary = nullptr) {
        Row& row = prepared(t);
        if (!row.input) {
            Row const& previous = prepared(t - 1);
            std::int64_t const countChange = largestCountChange(previous.counts, row.counts);
            double const countCoefficient = std::max(m_scorer.coefficients()[1], 0.0);
            double const hiddenOctaveCoefficient = std::max(m_scorer.coefficients()[6], 0.0);
            double const pruningBound =
                static_cast<double>(std::max(countChange, kAssumedMaxCountChange)) * countCoefficient +
                hiddenOctaveCoefficient;
            bool recurring = m_memo.has(m_lists[t - 1], m_lists[t]);
            for (std::size_t u = 1; u < m_lists.size() && !recurring; ++u) {
                recurring = u != t && m_lists[u - 1] == m_lists[t - 1] && m_lists[u] == m_lists[t];
            }
            VoicerPortTransitionTable* table = recurring ? m_memo.table(m_lists[t - 1], m_lists[t]) : nullptr;
            row.input = std::make_unique<StepInput>(StepInput{
                *m_lists[t - 1], m_traits[t - 1], previous.outlines, m_scores[t - 1], *m_lists[t], m_traits[t],
                row.outlines, lastUnary ? *lastUnary : unaryRow(t).values, pruningBound,
                m_scorer.transitionUpperBound(countChange), m_scorer.bassRulesApply(m_traits[t - 1], m_traits[t]),
                table, &m_memo, m_noTable, m_noTable});
        }
        return *row.input;
    }

    StepScan& scan(std::size_t t) {
        Row& row = m_rows[t];
        if (!row.scan) row.scan = std::make_unique<StepScan>(m_scorer, input(t), &m_rows[t - 1]);
        return *row.scan;
    }

    // Entry k of row t's best-first order.
    std::int32_t entryAt(std::size_t t, std::size_t k) {
        Row& row = prepared(t);
        if (!row.heaped) {
            std::size_t const m = m_lists[t]->size();
            row.heap.reserve(m);
            for (std::size_t j = 0; j < m; ++j) {
                if (row.tier[j] == 0) {
                    double const ceiling = t == 0 ? unaryCeiling(0, j) : scan(t).roughCeiling(unaryCeiling(t, j));
                    requireFinite(ceiling);
                    m_scores[t][j] = ceiling;
                    row.tier[j] = 1;
                }
                row.heap.push_back({m_scores[t][j], row.tier[j], static_cast<std::int32_t>(j)});
            }
            std::make_heap(row.heap.begin(), row.heap.end(), popsAfter);
            row.heaped = true;
        }
        while (row.order.size() <= k) {
            Row::Entry entry = row.heap.front();
            std::pop_heap(row.heap.begin(), row.heap.end(), popsAfter);
            row.heap.pop_back();
            auto const j = static_cast<std::size_t>(entry.j);
            if (entry.tier == 2) {
                row.order.push_back(entry.j);
                continue;
            }
            settle(t, j);
            entry = {m_scores[t][j], 2, entry.j};
            row.tier[j] = entry.tier;
            row.heap.push_back(entry);
            std::push_heap(row.heap.begin(), row.heap.end(), popsAfter);
        }
        return row.order[k];
    }

    void settle(std::size_t t, std::size_t j) {
        double const u = unaryRow(t).exactAt(j, *m_lists[t], m_traits[t], m_scorer, m_caches);
        requireFinite(u);
        if (t == 0) {
            m_scores[0][j] = u;
            m_backs[0][j] = -1;
        } else {
            std::tie(m_scores[t][j], m_backs[t][j]) = scan(t).settle(j, u);
        }
        requireFinite(m_scores[t][j]);
        m_rows[t].tier[j] = 2;
    }

    VoicerPortScorer& m_scorer;
    std::vector<VoicerPortChordTraits> const& m_traits;
    std::vector<VoicerPortCandidateList> const& m_lists;
    std::vector<std::shared_ptr<VoicerPortUnaryRow>>& m_unary;
    std::vector<std::vector<double>>& m_scores;
    std::vector<std::vector<std::int32_t>>& m_backs;
    VoicerPortTransitionMemo& m_memo;
    VoicerPortCacheState& m_caches;
    std::size_t m_reused;
    std::vector<Row> m_rows;
    NearestNoteTable const m_noTable;
};

std::string chordDebugLine(std::size_t index, Chord const& chord, VoicerPortOptions const& options,
                           std::size_t candidateCount, char const* suffix) {
    auto const setup = voicerPortChordSetup(chord, options);
    return "AVL chord[" + std::to_string(index) + "] " + chord.symbol(true) +
           " unique=" + std::to_string(setup.pitchClasses.size()) + " min=" + std::to_string(setup.minNotes) +
           " max=" + std::to_string(setup.maxNotes) + " raw=" + std::to_string(candidateCount) + suffix;
}

// Score and back-pointer rows of chords t >= max(first, 1), chord by chord. With `lastChord` the
// last chord's unary row holds ceilings and its step settles only the candidates that can be chosen.
void searchSteps(VoicerPortScorer& scorer, std::vector<VoicerPortChordTraits> const& traits, std::size_t first,
                 std::vector<VoicerPortCandidateList> const& lists, std::vector<std::vector<double>> const& unary,
                 std::vector<std::vector<double>>& scores, std::vector<std::vector<std::int32_t>>& backPointers,
                 VoicerPortTransitionMemo& memo, VoicerPortCacheState* lastChord) {
    std::size_t const count = traits.size();
    first = std::max<std::size_t>(first, 1);
    if (first >= count) return;
    double const countCoefficient = std::max(scorer.coefficients()[1], 0.0);
    double const hiddenOctaveCoefficient = std::max(scorer.coefficients()[6], 0.0);
    std::vector<CountRange> counts(count);
    for (std::size_t t = first - 1; t < count; ++t) counts[t] = noteCountRange(*lists[t]);
    // Outlines of the two chords of the current step; the following step takes over the second.
    auto& scratch = searchScratch();
    auto outline = [&](std::size_t t, std::vector<VoicerPortOutline>& into) {
        into.clear();
        for (auto const& voicing : *lists[t]) into.push_back(scorer.outline(voicing));
    };
    outline(first - 1, scratch.currentOutlines);
    // Only pairs of lists that follow each other again (here or in an earlier solve) are remembered.
    auto const recurs = [&](std::size_t t) {
        if (memo.has(lists[t - 1], lists[t])) return true;
        for (std::size_t u = first; u < count; ++u) {
            if (u != t && lists[u - 1] == lists[t - 1] && lists[u] == lists[t]) return true;
        }
        return false;
    };
    // The tables pay for themselves only over many pairs.
    auto const worthTables = [&](std::size_t t) {
        return t >= first && lists[t - 1]->size() * lists[t]->size() >= kNearestTablePairs;
    };
    auto const tableOf = [&](std::size_t t, bool build) {
        return build ? NearestNoteTable(*lists[t]) : NearestNoteTable();
    };
    std::optional<NearestNoteTable> previousNearest;
    previousNearest.emplace(tableOf(first - 1, worthTables(first)));
    for (std::size_t t = first; t < count; ++t) {
        NearestNoteTable currentNearest = tableOf(t, worthTables(t) || (t + 1 < count && worthTables(t + 1)));
        if (worthTables(t) && !previousNearest->usable() && t > first) previousNearest.emplace(*lists[t - 1]);
        VoicerPortTransitionTable* table = recurs(t) ? memo.table(lists[t - 1], lists[t]) : nullptr;
        std::int64_t const countChange = largestCountChange(counts[t - 1], counts[t]);
        // The usual bound assumes a change of at most 14 notes; long fixed voicings widen it.
        double const pruningBound =
            static_cast<double>(std::max(countChange, kAssumedMaxCountChange)) * countCoefficient +
            hiddenOctaveCoefficient;
        std::swap(scratch.previousOutlines, scratch.currentOutlines);
        outline(t, scratch.currentOutlines);
        StepInput const in{*lists[t - 1], traits[t - 1], scratch.previousOutlines, scores[t - 1],
                           *lists[t],     traits[t],     scratch.currentOutlines,  unary[t],
                           pruningBound,  scorer.transitionUpperBound(countChange),
                           scorer.bassRulesApply(traits[t - 1], traits[t]), table, &memo,
                           *previousNearest,  currentNearest};
        if (lastChord != nullptr && t + 1 == count) {
            settleLastStep(scorer, in, LastChordScoring{traits[t], *lastChord}, scores[t], backPointers[t]);
        } else {
            relaxStep(scorer, in, scores[t], backPointers[t]);
        }
        previousNearest.emplace(std::move(currentNearest));
    }
}

// The best path, from the best final candidate back. A chord that no predecessor reached (only
// possible with NaN scores) restarts from its own best entry instead of following index -1.
std::vector<std::vector<int>> backtrack(std::vector<VoicerPortCandidateList> const& lists,
                                        std::vector<std::vector<double>> const& scores,
                                        std::vector<std::vector<std::int32_t>> const& backPointers) {
    std::vector<std::vector<int>> result(lists.size());
    std::size_t index = firstBestIndex(scores.back());
    for (std::size_t t = lists.size(); t-- > 0;) {
        result[t] = (*lists[t])[index];
        if (t == 0) break;
        std::int32_t const back = backPointers[t][index];
        index = back >= 0 && static_cast<std::size_t>(back) < lists[t - 1]->size() ? static_cast<std::size_t>(back)
                                                                                  : firstBestIndex(scores[t - 1]);
    }
    return result;
}

}  // namespace

std::vector<std::vector<int>> voiceWithVoicerPort(std::vector<Chord> const& chords, VoicerPortOptions const& options,
                                                  VoicerPortFixedVoicings const& fixedChords,
                                                  VoicerPortSessionState* session, VoicerPortKeptLists* keptLists) {
    auto const start = Clock::now();
    if (chords.empty()) return {};
    if (!fixedChords.empty() && fixedChords.size() != chords.size()) {
        throw std::runtime_error("fixedChords must be empty or match chords length");
    }
    std::size_t const count = chords.size();
    VoicerPortCacheState& caches = session ? voicerPortSessionCaches(*session) : voicerPortThreadCaches();
    VoicerPortScorer scorer(options);
    // Rows can be worked out on demand when the options bound every score from above.
    bool const lazyOptions = scorer.roughnessIsPenalty() && scorer.hasCeiling() &&
                             std::isfinite(scorer.transitionUpperBound(0));
    std::size_t const prefix =
        session ? usablePrefix(*session, voicerPortReusablePrefix(*session, chords, options, fixedChords), lazyOptions)
                : 0;
    // Taken-over rows left open before the last one can only be read on demand.
    bool openRowsTaken = false;
    for (std::size_t i = 0; i + 1 < prefix && !openRowsTaken; ++i) openRowsTaken = holdsUnsettled(session->backPointers[i]);
    bool const debug = voicerPortDebugEnabled();

    // Candidate lists: retained from the session, or generated and streamed into their kept part.
    std::vector<VoicerPortCandidateList> lists(count);
    std::vector<std::shared_ptr<VoicerPortUnaryRow>> unary(count);
    auto const exactRow = [](std::vector<double> values) {
        auto row = std::make_shared<VoicerPortUnaryRow>();
        row->exact.assign(values.size(), 1);
        row->values = std::move(values);
        return row;
    };
    auto const unknownRow = [](std::size_t size) {
        auto row = std::make_shared<VoicerPortUnaryRow>();
        row->values.assign(size, std::numeric_limits<double>::quiet_NaN());
        row->exact.assign(size, 0);
        return row;
    };
    // The last chord's unary row may hold ceilings when the scorer can bound both its scores.
    bool const lastChordCeilings = scorer.roughnessIsPenalty() && scorer.hasCeiling();
    // Working rows out on demand pays once a list is long enough that scans stop well inside it;
    // short lists are settled almost whole, and the ceilings only add to that.
    std::size_t longest = 0;
    for (std::size_t i = 0; i < prefix; ++i) longest = std::max(longest, session->candidates[i]->size());
    auto const lazyFor = [&](std::size_t listSize) {
        return lazyOptions && (openRowsTaken || std::max(longest, listSize) >= kLazyListSize);
    };
    bool lastRowCeilings = false;
    VoicerPortKeptLists ownMemo;
    VoicerPortKeptLists& memo = keptLists ? *keptLists : ownMemo;
    static std::optional<std::vector<int>> const kFree;
    std::vector<VoicerPortChordTraits> traitsOf(count);
    std::vector<std::uint8_t> pending(count, 0);  // whole lists still to score
    for (std::size_t i = 0; i < count; ++i) {
        if (i < prefix) {
            lists[i] = session->candidates[i];  // its unary row is made only if a search reads it
            if (debug) appendVoicerPortDebugLog(chordDebugLine(i, chords[i], options, lists[i]->size(), " cache=retained"));
            continue;
        }
        bool const fixed = !fixedChords.empty() && fixedChords[i].has_value();
        traitsOf[i] = voicerPortChordTraits(chords[i]);
        VoicerPortChordTraits const& traits = traitsOf[i];
        std::optional<VoicerPortChordSetup> setup;
        if (!fixed) {
            setup = voicerPortChordSetup(chords[i], options);
            if (auto const* repeat = memo.find(options, *setup, traits)) {
                if (debug) appendVoicerPortDebugLog(chordDebugLine(i, chords[i], options, repeat->rawCount, " cache=hit"));
                lists[i] = repeat->kept;
                unary[i] = repeat->unary;
                continue;
            }
        }
        std::optional<std::vector<int>> const& fixedVoicing = fixed ? fixedChords[i] : kFree;
        KeptSelection selection(scorer, traits, caches, options, !debug);
        auto const generated = generateChordCandidates(chords[i], options, caches, fixedVoicing, &selection);
        if (generated.count == 0) throw std::runtime_error("no legal revoicings found");
        if (debug) {
            appendVoicerPortDebugLog(chordDebugLine(i, chords[i], options, generated.count,
                                                    generated.cacheHit ? " cache=hit" : " cache=miss"));
        }
        if (selection.seen() == 0 && generated.list->size() <= kVoicerPortMaxCandidates) {
            // Scored below, once it is known whether rows are worked out on demand.
            lists[i] = generated.list;
            unary[i] = std::make_shared<VoicerPortUnaryRow>();
            pending[i] = true;
        } else if (selection.seen() == 0) {
            // The whole list came back: score it in place.
            std::vector<double> scored;
            VoicerPortCandidateList kept = scoreCandidates(scorer, *generated.list, traits, caches, scored);
            lists[i] = kept ? std::move(kept) : generated.list;
            unary[i] = exactRow(std::move(scored));
        } else {
            std::vector<double> scored;
            lists[i] = selection.finish(scored);
            unary[i] = exactRow(std::move(scored));
        }
        if (setup) memo.add({options, std::move(*setup), traits, generated.count, lists[i], unary[i]});
    }
    for (auto const& list : lists) longest = std::max(longest, list->size());
    bool const lazy = lazyFor(longest);
    for (std::size_t i = 0; i < count; ++i) {
        if (!pending[i]) continue;
        auto& row = *unary[i];
        auto const& list = *lists[i];
        row.exact.assign(list.size(), 0);
        row.values.clear();
        row.values.reserve(list.size());
        if (lazy || (i + 1 == count && i > 0 && lastChordCeilings && list.size() > 1)) {
            // Scores are read only where the search needs them: their roughness waits until then.
            for (auto const& voicing : list) {
                row.values.push_back(scorer.unaryCeiling(scorer.unaryWithoutRoughness(voicing, traitsOf[i]), voicing));
            }
            lastRowCeilings = !lazy;
        } else {
            for (std::size_t j = 0; j < list.size(); ++j) {
                row.values.push_back(0.0);
                row.exactAt(j, list, traitsOf[i], scorer, caches);
            }
        }
    }
    auto const generated = Clock::now();

    // Retained chords need their scoring traits too.
    for (std::size_t i = 0; i < prefix; ++i) traitsOf[i] = voicerPortChordTraits(chords[i]);
    if (debug) {
        std::string line = "AVL beam candidates=";
        for (std::size_t i = 0; i < count; ++i) line += (i == 0 ? "" : "/") + std::to_string(lists[i]->size());
        appendVoicerPortDebugLog(line);
    }
    std::vector<std::vector<double>> scores(count);
    std::vector<std::vector<std::int32_t>> backPointers(count);
    bool solved = false;
    if (lazy) {
        for (std::size_t i = 0; i < prefix; ++i) {
            scores[i] = session->scores[i];
            backPointers[i] = session->backPointers[i];
        }
        try {
            LazySearch search(scorer, traitsOf, lists, unary, scores, backPointers, memo.transitions(), caches, prefix);
            search.run();
            solved = true;
        } catch (LazySearchFallback const&) {
            // A score out of order's reach: every row in full below, from the first chord.
        }
    }
    if (!solved) {
        // Rows are worked out from `rowStart`: the reused prefix, or one chord earlier when the last
        // reused row was left unsettled and a new chord follows it. After a failed lazy search,
        // everything from the first chord.
        std::size_t rowStart = lazy ? 0 : prefix;
        if (rowStart > 0 && rowStart < count && holdsUnsettled(session->backPointers[rowStart - 1])) --rowStart;
        std::vector<std::vector<double>> exact(count);
        for (std::size_t i = 0; i < count; ++i) {
            bool const openLastRow = lastRowCeilings && i + 1 == count;
            if (i >= rowStart && !unary[i]) unary[i] = unknownRow(lists[i]->size());
            if (i >= rowStart && !openLastRow) {
                auto& row = *unary[i];
                for (std::size_t j = 0; j < row.values.size(); ++j) row.exactAt(j, *lists[i], traitsOf[i], scorer, caches);
            }
            if (i >= rowStart) exact[i] = unary[i]->values;
        }
        for (std::size_t i = 0; i < rowStart; ++i) {
            scores[i] = session->scores[i];
            backPointers[i] = session->backPointers[i];
        }
        if (rowStart == 0) {
            scores[0] = exact[0];
            backPointers[0].assign(lists[0]->size(), -1);
        }
        searchSteps(scorer, traitsOf, rowStart, lists, exact, scores, backPointers, memo.transitions(),
                    lastRowCeilings ? &caches : nullptr);
    }
    auto result = backtrack(lists, scores, backPointers);
    auto const end = Clock::now();

    bool const perfLogOn = tonquillPerfLogEnabled();
    std::size_t candidateTotal = 0;
    if (perfLogOn) {
        for (auto const& list : lists) candidateTotal += list->size();
    }
    if (session) {
        updateVoicerPortSession(*session, chords, options, fixedChords, std::move(lists), std::move(scores),
                                std::move(backPointers));
    }

    auto const genMs = std::to_string(wholeMilliseconds(generated - start));
    auto const totalMs = std::to_string(wholeMilliseconds(end - start));
    if (debug) {
        appendVoicerPortDebugLog("AVL solve chords=" + std::to_string(count) + " gen_ms=" + genMs +
                                 " total_ms=" + totalMs);
    }
    if (tonquillPerfLogEnabled()) {
        appendTonquillPerfLog("voicer_solve chords=" + std::to_string(count) + " gen_ms=" + genMs +
                              " total_ms=" + totalMs + " prefix=" + std::to_string(prefix) +
                              " cands=" + std::to_string(candidateTotal) + " thread=" + threadIdentifierText());
    }
    return result;
}

VoicerPortKeptLists::Entry const* VoicerPortKeptLists::find(VoicerPortOptions const& options,
                                                          VoicerPortChordSetup const& setup,
                                                          VoicerPortChordTraits const& traits) const {
    for (auto const& entry : m_entries) {
        if (entry.traits == traits && entry.setup.pitchClasses == setup.pitchClasses &&
            entry.setup.bassFixed == setup.bassFixed && entry.setup.requiredBassMask == setup.requiredBassMask &&
            entry.setup.minNotes == setup.minNotes && entry.setup.maxNotes == setup.maxNotes &&
            entry.options == options) {
            return &entry;
        }
    }
    return nullptr;
}

void VoicerPortKeptLists::add(Entry entry) { m_entries.push_back(std::move(entry)); }

}  // namespace tonquill
