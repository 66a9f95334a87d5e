#include "tonquill/voicing/solver/search/voicer_port.hpp"

#include <pthread.h>

#include <algorithm>
#include <bit>
#include <cassert>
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

#include "tonquill/document/perf_log.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/enumerate/candidates.hpp"
#include "tonquill/voicing/solver/enumerate/list_placement.hpp"
#include "tonquill/voicing/solver/search/lazy_search.hpp"
#include "tonquill/voicing/solver/score/scoring.hpp"
#include "tonquill/voicing/solver/search/step_scan.hpp"
#include "tonquill/voicing/solver/base/test_hooks_detail.hpp"
#include "tonquill/voicing/solver/score/unary_rules_inline.hpp"

namespace tonquill {

namespace {

using namespace detail;
using Clock = std::chrono::steady_clock;

// The list size from which a solve works its rows out on demand (tests may lower it).
constexpr std::size_t kLazyListSize = 64;
thread_local std::size_t tLazyListSize = kLazyListSize;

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
        // Lists hold at most 500 voicings, so their sizes fit the 32-bit arithmetic below.
        auto const previous = static_cast<std::uint32_t>(session.candidates[i - 1]->size());
        std::uint32_t const open = openRows || i + 1 == session.candidates.size() ? 1u : 0u;
        // Branch-free, so it vectorises: rows of a search worked out on demand mix open entries
        // and pointers. A pointer is -1 .. previous - 1, so back + 1 is 0 .. previous as unsigned.
        std::uint32_t damaged = 0;
        for (std::int32_t back : session.backPointers[i]) {
            auto const value = static_cast<std::uint32_t>(back);
            std::uint32_t const pointer = value + 1u <= previous ? 1u : 0u;
            std::uint32_t const unsettled = value == static_cast<std::uint32_t>(kUnsettled) ? open : 0u;
            damaged |= 1u ^ (pointer | unsettled);
        }
        if (damaged != 0) return i;
    }
    return prefix;
}

bool holdsUnsettled(std::vector<std::int32_t> const& backPointers) {
    return std::find(backPointers.begin(), backPointers.end(), kUnsettled) != backPointers.end();
}

// Every index of `values` in the order bestIndexes gives (higher first, NaN last, ties by lower
// index), sorted on integer keys: that order is total, so any sort gives it, and keys compare
// far faster than the values they stand for.
std::vector<std::int32_t> indexesBestFirst(std::vector<double> const& values) {
    std::vector<std::pair<std::uint64_t, std::int32_t>> keyed(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        double const value = values[i] == 0.0 ? 0.0 : values[i];  // -0 ties with +0
        std::uint64_t key = std::numeric_limits<std::uint64_t>::max();  // NaN: last
        if (!std::isnan(value)) {
            auto const bits = std::bit_cast<std::uint64_t>(value);
            // Ascending in the value, then flipped: the highest value gets the lowest key.
            std::uint64_t const ascending = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
            key = ~ascending;
            if (key == std::numeric_limits<std::uint64_t>::max()) --key;  // below every NaN
        }
        keyed[i] = {key, static_cast<std::int32_t>(i)};
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::int32_t> order(values.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
    return order;
}

// Unary scores of one chord's candidates into `unary`. Lists over 500 are cut to the best 500
// (descending score, ties by list order) and the cut list is returned; otherwise null. Roughness is
// the costly term and only ever lowers a score, so a candidate whose score without it cannot reach
// the 500th best is dropped without computing it; the kept list and scores are the same as when
// scoring everything.
SharedCandidateList scoreCandidates(VoiceLeadScorer const& scorer, Voicings const& list,
                                        ScoringChordTraits const& traits, VoicerPortCacheState& caches,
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
    auto const byCeiling = indexesBestFirst(ceilings);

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
class KeptSelection final : public CandidateSink {
public:
    // With `prune` the enumeration may skip voicings that cannot be kept (the debug line's count
    // then misses them, so the solver prunes only without the debug log).
    KeptSelection(VoiceLeadScorer const& scorer, ScoringChordTraits const& traits, VoicerPortCacheState& caches,
                  VoicerPortOptions const& options, bool prune)
        : m_scorer(scorer), m_traits(traits), m_caches(caches), m_ceilingUsable(scorer.roughnessIsPenalty()) {
        if (prune && scorer.unaryOnlyPenalises()) {
            using enum ScoreFeature;
            auto const& c = scorer.coefficients();
            m_bound.threshold = &m_threshold;
            m_bound.targetNotes = options.targetNotes;
            m_bound.countCoefficient = coefficient(c, TargetCountMiss);
            m_bound.top = options.top;
            m_bound.topCoefficient = coefficient(c, AboveTop) * options.topScale;
            m_bound.bottom = options.bottom;
            m_bound.bottomCoefficient = coefficient(c, BelowBottom) * options.bottomScale;
            m_bound.middle = options.middle;
            m_bound.middleCoefficient = coefficient(c, MiddleDistance) * options.middleScale;
            m_bound.roughnessCoefficient = coefficient(c, Roughness);
            m_bound.shapeCeiling = &shapeCeiling;
            m_bound.shapeContext = this;
            m_options = &options;
            m_rules = detail::unaryRuleSwitches(options);
            m_boundUsable = true;
        }
    }

    detail::PlacementBound const* placementBound() const override { return m_boundUsable ? &m_bound : nullptr; }

    void restart(std::optional<EnumerationOrder> order) override {
        m_kept.clear();
        m_seen = 0;
        m_heaped = false;
        m_threshold = kNegativeInfinity;
        m_order = std::move(order);
    }

    void accept(CandidateVoicing const& voicing) override {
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
    SharedCandidateList finish(std::vector<double>& unary) {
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
        CandidateVoicing voicing;
    };
    // Higher score first, NaN last, then enumeration order: the arrival index, or the order the
    // voicings themselves give when they arrive in another one.
    bool ahead(double x, std::size_t xi, CandidateVoicing const& xv, double y, std::size_t yi,
               CandidateVoicing const& yv) const {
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
        return detail::unaryRuleTerms(detail::PlacementShapeNotes{shape}, self.m_rules, *self.m_options, self.m_traits);
    }

    // The bound handed to the enumeration: the weakest kept score (NaN gives no bound).
    double keptThreshold() const {
        double const weakest = m_kept.front().score;
        return std::isnan(weakest) ? kNegativeInfinity : weakest;
    }

    VoiceLeadScorer const& m_scorer;
    ScoringChordTraits const& m_traits;
    VoicerPortCacheState& m_caches;
    bool m_ceilingUsable;
    bool m_boundUsable = false;
    VoicerPortOptions const* m_options = nullptr;
    detail::UnaryRuleSwitches m_rules;  // the unary rules of `m_options`, for shapeCeiling
    detail::PlacementBound m_bound;
    double m_threshold = kNegativeInfinity;  // the weakest kept score once 500 are held
    bool m_heaped = false;
    std::size_t m_seen = 0;
    std::vector<Entry> m_kept;  // a heap with the weakest in front once past 500
    std::optional<EnumerationOrder> m_order;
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
void searchSteps(VoiceLeadScorer& scorer, std::vector<ScoringChordTraits> const& traits, std::size_t first,
                 std::vector<SharedCandidateList> const& lists,
                 std::vector<std::shared_ptr<UnaryScoreRow>> const& unary,
                 std::vector<std::vector<double>>& scores, std::vector<std::vector<std::int32_t>>& backPointers,
                 TransitionMemo& memo, VoicerPortCacheState* lastChord) {
    std::size_t const count = traits.size();
    first = std::max<std::size_t>(first, 1);
    if (first >= count) return;
    std::vector<CountRange> counts(count);
    for (std::size_t t = first - 1; t < count; ++t) counts[t] = noteCountRange(*lists[t]);
    // Outlines of the two chords of the current step; the following step takes over the second.
    auto& scratch = searchScratch();
    auto outline = [&](std::size_t t, std::vector<VoicingOutline>& into) {
        into.clear();
        for (auto const& voicing : *lists[t]) into.push_back(scorer.outline(voicing));
    };
    outline(first - 1, scratch.currentOutlines);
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
        TransitionTable* table =
            listPairRecurs(memo, lists, t, first) ? memo.table(lists[t - 1], lists[t]) : nullptr;
        std::int64_t const countChange = largestCountChange(counts[t - 1], counts[t]);
        std::swap(scratch.previousOutlines, scratch.currentOutlines);
        outline(t, scratch.currentOutlines);
        StepInput const in{*lists[t - 1], traits[t - 1], scratch.previousOutlines, scores[t - 1],
                           *lists[t],     traits[t],     scratch.currentOutlines,  unary[t]->values,
                           stepPruningBound(scorer, countChange),  scorer.transitionUpperBound(countChange),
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
std::vector<std::vector<int>> backtrack(std::vector<SharedCandidateList> const& lists,
                                        std::vector<std::vector<double>> const& scores,
                                        std::vector<std::vector<std::int32_t>> const& backPointers) {
    std::vector<std::vector<int>> result(lists.size());
    std::size_t index = firstBestIndex(scores.back());
    for (std::size_t t = lists.size(); t-- > 0;) {
        result[t] = (*lists[t])[index];
        if (t == 0) break;
        std::int32_t const back = backPointers[t][index];
        // The path runs through settled entries only; -1 only where no predecessor was reached.
        assert(back != detail::kUnsettled && back < static_cast<std::int32_t>(lists[t - 1]->size()));
        index = back >= 0 && static_cast<std::size_t>(back) < lists[t - 1]->size() ? static_cast<std::size_t>(back)
                                                                                  : firstBestIndex(scores[t - 1]);
    }
    return result;
}

// One solve's rows as the search takes them: each chord's candidate list, unary row and scoring
// traits, and which lists came back whole and still wait for their unary scores.
struct SolveRows {
    explicit SolveRows(std::size_t count) : lists(count), unary(count), traits(count), pending(count, 0) {}

    std::vector<SharedCandidateList> lists;
    std::vector<std::shared_ptr<UnaryScoreRow>> unary;
    std::vector<ScoringChordTraits> traits;
    std::vector<std::uint8_t> pending;  // whole lists still to score
};

// The candidate lists of every chord: the first `prefix` retained from the session, a repeat
// taken from the kept lists, the others generated and streamed into their kept part.
SolveRows gatherCandidateLists(std::vector<Chord> const& chords, VoicerPortOptions const& options,
                               FixedVoicings const& fixedChords, VoicerPortSessionState const* session,
                               std::size_t prefix, VoiceLeadScorer const& scorer, VoicerPortCacheState& caches,
                               KeptCandidateLists& memo, bool debug) {
    std::size_t const count = chords.size();
    SolveRows rows(count);
    static std::optional<std::vector<int>> const kFree;
    for (std::size_t i = 0; i < count; ++i) {
        if (i < prefix) {
            rows.lists[i] = session->candidates[i];  // its unary row is made only if a search reads it
            if (debug) {
                appendVoicerPortDebugLog(chordDebugLine(i, chords[i], options, rows.lists[i]->size(), " cache=retained"));
            }
            continue;
        }
        bool const fixed = !fixedChords.empty() && fixedChords[i].has_value();
        rows.traits[i] = voicerPortChordTraits(chords[i]);
        ScoringChordTraits const& traits = rows.traits[i];
        std::optional<ChordCandidateSetup> setup;
        if (!fixed) {
            setup = voicerPortChordSetup(chords[i], options);
            if (auto const* repeat = memo.find(options, *setup, traits)) {
                if (debug) appendVoicerPortDebugLog(chordDebugLine(i, chords[i], options, repeat->rawCount, " cache=hit"));
                rows.lists[i] = repeat->kept;
                rows.unary[i] = repeat->unary;
                continue;
            }
        }
        std::optional<std::vector<int>> const& fixedVoicing = fixed ? fixedChords[i] : kFree;
        KeptSelection selection(scorer, traits, caches, options, !debug);
        auto const generated = setup ? generateChordCandidates(*setup, options, caches, &selection)
                                     : generateChordCandidates(chords[i], options, caches, fixedVoicing, &selection);
        if (generated.count == 0) throw std::runtime_error("no legal revoicings found");
        if (debug) {
            appendVoicerPortDebugLog(chordDebugLine(i, chords[i], options, generated.count,
                                                    generated.cacheHit ? " cache=hit" : " cache=miss"));
        }
        if (selection.seen() == 0 && generated.list->size() <= kVoicerPortMaxCandidates) {
            // Scored by scorePendingRows, once it is known whether rows are worked out on demand.
            rows.lists[i] = generated.list;
            rows.unary[i] = std::make_shared<UnaryScoreRow>();
            rows.pending[i] = true;
        } else if (selection.seen() == 0) {
            // The whole list came back: score it in place.
            std::vector<double> scored;
            SharedCandidateList kept = scoreCandidates(scorer, *generated.list, traits, caches, scored);
            rows.lists[i] = kept ? std::move(kept) : generated.list;
            rows.unary[i] = UnaryScoreRow::ofExact(std::move(scored));
        } else {
            std::vector<double> scored;
            rows.lists[i] = selection.finish(scored);
            rows.unary[i] = UnaryScoreRow::ofExact(std::move(scored));
        }
        if (setup) memo.add(options, {0, std::move(*setup), traits, generated.count, rows.lists[i], rows.unary[i]});
    }
    return rows;
}

// The unary rows of the lists that came back whole. Scores are read only where the search needs
// them: under a lazy search, and in the last row when `lastChordCeilings`, a row holds ceilings
// whose roughness waits until then. True when the last row of a full search holds ceilings.
bool scorePendingRows(SolveRows& rows, VoiceLeadScorer const& scorer, VoicerPortCacheState& caches, bool lazy,
                      bool lastChordCeilings) {
    std::size_t const count = rows.lists.size();
    bool lastRowCeilings = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!rows.pending[i]) continue;
        auto& row = *rows.unary[i];
        auto const& list = *rows.lists[i];
        bool const ceilings = lazy || (i + 1 == count && i > 0 && lastChordCeilings && list.size() > 1);
        if (ceilings && !lazy) lastRowCeilings = true;
        row.values.clear();
        row.values.reserve(list.size());
        for (auto const& voicing : list) {
            row.values.push_back(ceilings
                                     ? scorer.unaryCeiling(scorer.unaryWithoutRoughness(voicing, rows.traits[i]), voicing)
                                     : scorer.unary(voicing, rows.traits[i], caches));
        }
        row.exact.assign(list.size(), ceilings ? 0 : 1);
    }
    return lastRowCeilings;
}

// Every row from `rowStart` worked out in full: the reused prefix, or one chord earlier when the
// last reused row was left unsettled and a new chord follows it; after a failed lazy search,
// everything from the first chord.
void solveInFull(VoiceLeadScorer& scorer, std::vector<Chord> const& chords, VoicerPortSessionState const* session,
                 std::size_t prefix, bool lazy, bool lastRowCeilings, SolveRows& rows,
                 std::vector<std::vector<double>>& scores, std::vector<std::vector<std::int32_t>>& backPointers,
                 TransitionMemo& transitions, VoicerPortCacheState& caches) {
    std::size_t const count = chords.size();
    std::size_t rowStart = lazy ? 0 : prefix;
    if (rowStart > 0 && rowStart < count && holdsUnsettled(session->backPointers[rowStart - 1])) --rowStart;
    // Retained chords that a worked-out row reads need their scoring traits too.
    if (std::size_t const firstRow = std::max<std::size_t>(rowStart, 1); firstRow < count) {
        for (std::size_t i = firstRow - 1; i < prefix; ++i) rows.traits[i] = voicerPortChordTraits(chords[i]);
    }
    // Every row worked out needs its exact unary scores, but an open last row.
    for (std::size_t i = rowStart; i < count; ++i) {
        if (!rows.unary[i]) rows.unary[i] = UnaryScoreRow::unknown(rows.lists[i]->size());
        if (lastRowCeilings && i + 1 == count) continue;
        auto& row = *rows.unary[i];
        for (std::size_t j = 0; j < row.values.size(); ++j) {
            row.exactAt(j, *rows.lists[i], rows.traits[i], scorer, caches);
        }
    }
    if (rowStart == 0) {
        scores[0] = rows.unary[0]->values;
        backPointers[0].assign(rows.lists[0]->size(), -1);
    }
    searchSteps(scorer, rows.traits, rowStart, rows.lists, rows.unary, scores, backPointers, transitions,
                lastRowCeilings ? &caches : nullptr);
}

// The "AVL" debug line and the performance log line of one solve.
void logSolve(std::size_t count, std::size_t prefix, std::size_t candidateTotal, bool debug,
              Clock::duration generating, Clock::duration total) {
    auto const genMs = std::to_string(wholeMilliseconds(generating));
    auto const totalMs = std::to_string(wholeMilliseconds(total));
    if (debug) {
        appendVoicerPortDebugLog("AVL solve chords=" + std::to_string(count) + " gen_ms=" + genMs +
                                 " total_ms=" + totalMs);
    }
    if (tonquillPerfLogEnabled()) {
        appendTonquillPerfLog("voicer_solve chords=" + std::to_string(count) + " gen_ms=" + genMs +
                              " total_ms=" + totalMs + " prefix=" + std::to_string(prefix) +
                              " cands=" + std::to_string(candidateTotal) + " thread=" + threadIdentifierText());
    }
}

}  // namespace

std::vector<std::vector<int>> voiceWithVoicerPort(std::vector<Chord> const& chords, VoicerPortOptions const& options,
                                                  FixedVoicings const& fixedChords,
                                                  VoicerPortSessionState* session, KeptCandidateLists* keptLists) {
    auto const start = Clock::now();
    if (chords.empty()) return {};
    if (!fixedChords.empty() && fixedChords.size() != chords.size()) {
        throw std::runtime_error("fixedChords must be empty or match chords length");
    }
    std::size_t const count = chords.size();
    VoicerPortCacheState& caches = session ? voicerPortSessionCaches(*session) : voicerPortThreadCaches();
    VoiceLeadScorer scorer(options);
    // Rows can be worked out on demand when the options bound every score from above.
    bool const lazyOptions = scorer.roughnessIsPenalty() && scorer.hasCeiling() &&
                             std::isfinite(scorer.transitionUpperBound(0));
    std::size_t const prefix =
        session ? usablePrefix(*session, voicerPortReusablePrefix(*session, chords, options, fixedChords), lazyOptions)
                : 0;
    bool const debug = voicerPortDebugEnabled();

    // Candidate lists: retained from the session, or generated and streamed into their kept part.
    KeptCandidateLists ownMemo;
    KeptCandidateLists& memo = keptLists ? *keptLists : ownMemo;
    SolveRows rows = gatherCandidateLists(chords, options, fixedChords, session, prefix, scorer, caches, memo, debug);
    // Working rows out on demand pays once a list is long enough that scans stop well inside it;
    // short lists are settled almost whole, and the ceilings only add to that. Taken-over rows left
    // open before the last one can only be read on demand.
    std::size_t longest = 0;
    for (auto const& list : rows.lists) longest = std::max(longest, list->size());
    auto const openRowsTaken = [&] {
        for (std::size_t i = 0; i + 1 < prefix; ++i) {
            if (holdsUnsettled(session->backPointers[i])) return true;
        }
        return false;
    };
    bool const lazy = lazyOptions && (longest >= tLazyListSize || openRowsTaken());
    // The last chord's unary row may hold ceilings when the scorer can bound both its scores.
    bool const lastChordCeilings = scorer.roughnessIsPenalty() && scorer.hasCeiling();
    bool const lastRowCeilings = scorePendingRows(rows, scorer, caches, lazy, lastChordCeilings);
    auto const generated = Clock::now();

    if (debug) {
        std::string line = "AVL beam candidates=";
        for (std::size_t i = 0; i < count; ++i) line += (i == 0 ? "" : "/") + std::to_string(rows.lists[i]->size());
        appendVoicerPortDebugLog(line);
    }
    std::vector<std::vector<double>> scores(count);
    std::vector<std::vector<std::int32_t>> backPointers(count);
    // Rows taken over from the session; whatever a search works out again it overwrites.
    for (std::size_t i = 0; i < prefix; ++i) {
        scores[i] = session->scores[i];
        backPointers[i] = session->backPointers[i];
    }
    bool solved = false;
    if (lazy) {
        try {
            LazySearch search(scorer, chords, rows.traits, rows.lists, rows.unary, scores, backPointers,
                              memo.transitions(), caches, prefix);
            search.run();
            solved = true;
        } catch (LazySearchFallback const&) {
            // A score out of order's reach: every row in full below, from the first chord.
        }
    }
    if (!solved) {
        solveInFull(scorer, chords, session, prefix, lazy, lastRowCeilings, rows, scores, backPointers,
                    memo.transitions(), caches);
    }
    auto result = backtrack(rows.lists, scores, backPointers);
    auto const end = Clock::now();

    std::size_t candidateTotal = 0;
    if (tonquillPerfLogEnabled()) {
        for (auto const& list : rows.lists) candidateTotal += list->size();
    }
    if (session) {
        updateVoicerPortSession(*session, chords, options, fixedChords, std::move(rows.lists), std::move(scores),
                                std::move(backPointers));
    }
    logSolve(count, prefix, candidateTotal, debug, generated - start, end - start);
    return result;
}

namespace detail {

LazyListSizeScope::LazyListSizeScope(std::size_t size) : m_previous(tLazyListSize) {
    tLazyListSize = size;
}

LazyListSizeScope::~LazyListSizeScope() { tLazyListSize = m_previous; }

}  // namespace detail

KeptCandidateLists::Entry const* KeptCandidateLists::find(VoicerPortOptions const& options,
                                                          ChordCandidateSetup const& setup,
                                                          ScoringChordTraits const& traits) const {
    for (auto const& entry : m_entries) {
        if (entry.traits == traits && entry.setup.pitchClasses == setup.pitchClasses &&
            entry.setup.bassFixed == setup.bassFixed && entry.setup.requiredBassMask == setup.requiredBassMask &&
            entry.setup.minNotes == setup.minNotes && entry.setup.maxNotes == setup.maxNotes &&
            m_options[entry.options] == options) {
            return &entry;
        }
    }
    return nullptr;
}

void KeptCandidateLists::add(VoicerPortOptions const& options, Entry entry) {
    auto const same = std::find(m_options.begin(), m_options.end(), options);
    entry.options = static_cast<std::size_t>(same - m_options.begin());
    if (same == m_options.end()) m_options.push_back(options);
    // A progression's distinct chords mostly fit the first block, which stays below a kilobyte.
    if (m_entries.empty()) m_entries.reserve(8);
    m_entries.push_back(std::move(entry));
}

}  // namespace tonquill
