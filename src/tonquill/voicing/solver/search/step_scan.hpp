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

#include "tonquill/voicing/solver/score/batch_distance.hpp"
#include "tonquill/voicing/solver/search/nearest_note_table.hpp"
#include "tonquill/voicing/solver/enumerate/candidates.hpp"
#include "tonquill/voicing/solver/search/outer_ceiling.hpp"
#include "tonquill/voicing/solver/score/scoring.hpp"
#include "tonquill/voicing/solver/search/transition_memo.hpp"
#include "tonquill/voicing/solver/search/unary_row.hpp"
#include "tonquill/voicing/solver/vector/compiler.hpp"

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
    std::vector<std::uint32_t> settleOrder;  // a full step's candidates in the order it settles them
};

// Over-aligned values aligned by hand within a plain allocation: the aligned operator new costs
// several times the plain one, and a lazy search's scans each grow their blocks a block at a time.
template <typename T>
struct HandAlignedAllocator {
    using value_type = T;
    HandAlignedAllocator() = default;
    template <typename U>
    HandAlignedAllocator(HandAlignedAllocator<U> const&) {}  // NOLINT(google-explicit-constructor)
    static_assert(alignof(T) <= 128);
    T* allocate(std::size_t n) {
        // The data starts 1 to alignof(T) bytes in; the byte before it holds how far.
        char* const raw = static_cast<char*>(::operator new(n * sizeof(T) + alignof(T)));
        std::size_t const shift = alignof(T) - (reinterpret_cast<std::uintptr_t>(raw) & (alignof(T) - 1));
        raw[shift - 1] = static_cast<char>(shift);
        return reinterpret_cast<T*>(raw + shift);
    }
    void deallocate(T* data, std::size_t) {
        char* const at = reinterpret_cast<char*>(data);
        auto const shift = static_cast<std::size_t>(static_cast<unsigned char>(at[-1]));
        // Unsized: sized deallocation is not declared everywhere (clang leaves it off by default).
        ::operator delete(at - shift);
    }
    friend bool operator==(HandAlignedAllocator const&, HandAlignedAllocator const&) { return true; }
};

// What one step's scan works in: its predecessor groups, tie ranks and distance blocks. Steps scanned
// one after another share the thread's; steps kept alive together (a lazy search) own theirs.
struct ScanState {
    OuterCeilingRows groups;
    // The keyed scan: each predecessor's place in the tie order.
    std::vector<std::uint32_t> scanRank;
    // The predecessors' notes, a block per kLanes, with the lanes each holds (those read when it
    // was made): one vector, so a scan of its own grows one.
    struct HeldBlock {
        DistanceBlock block;
        std::size_t lanes = 0;
    };
    std::vector<HeldBlock, HandAlignedAllocator<HeldBlock>> blocks;
    // The cost matrices of the block a keyed scan is pricing: every scan on the thread writes those
    // of the thread's state (sharedScanState), so a lazy search keeps one buffer, not one per row. A
    // pair reads only cells its block's sweep wrote, so the buffer is not cleared. `sweeps` counts
    // the sweeps into it, so a scan whose block another scan swept over meanwhile (one working out
    // an earlier row's entry) sweeps it again, to the same values.
    std::unique_ptr<std::int16_t[]> cells;
    std::uint64_t sweeps = 0;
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
// is worked out or only some of its candidates are. Its body is in step_scan_inline.hpp, included
// by the files that run scans.
class StepScan {
public:
    // With `order` the predecessors come from it as far as the scan reads them, and the scan keeps
    // state of its own (several scans are alive at once); otherwise they are ranked at once.
    // `groups`, when given, are outer-note rows kept for every step between the same two lists
    // under the same bass rules: the first such step groups them, later ones take them over.
    StepScan(VoiceLeadScorer& scorer, StepInput const& in, PredecessorOrder* order = nullptr,
             OuterCeilingRows* groups = nullptr);
    // Its state may live inside it, and its groups point there.
    StepScan(StepScan const&) = delete;
    StepScan& operator=(StepScan const&) = delete;

    // The best path into candidate j whose unary score is u: its score (-infinity when no
    // predecessor was accepted) and its predecessor (-1 then).
    std::pair<double, std::int32_t> settle(std::size_t j, double u);

    // settle(j, u) from a scan under a unary ceiling uCeiling >= u: `near` gets every priced pair
    // whose total lies within rounding reach of the best. Every pair the scan skipped or did not
    // price lies below the best by far more than rounding, whatever the unary score (it is the same
    // for every pair), so settleFromNear(u, near) gives settle(j, u) to the bit. Only scans whose
    // every skip rests on a proven bound can (the keyed scan, or the best-first one; not a pruning
    // bound): nullopt, with nothing done, for the others.
    std::optional<std::pair<double, std::int32_t>> settleNear(std::size_t j, double uCeiling,
                                                              std::vector<PricedPair>& near);

    // The best of the pairs settleNear reported, under the unary score u, with the scan's tie rule:
    // settle(j, u).
    std::pair<double, std::int32_t> settleFromNear(double u, std::span<PricedPair const> near) const;

    // A value never below settle(j, u).first for any u <= uCeiling: +infinity when the options give
    // no transition ceiling, NaN when a score is NaN. The alignment floor comes from the outer notes
    // alone, or with `everyNote` from all of them (tighter, and dearer).
    double ceiling(std::size_t j, double uCeiling, bool everyNote);

    // The candidates in the order a full step settles them: those alike in outline (sharing every
    // outer-note ceiling, and the column of ceilings a step holds) one after another, in index order
    // among themselves; all in index order without groups. Each candidate's result is its own, so
    // the order changes none.
    void settleOrder(std::vector<std::uint32_t>& order) const;

    // The parts of a first, cheap ceiling of every candidate: the best predecessor's path and the
    // largest transition any pair can have; (uCeiling + first) + second bounds settle(j, u).
    std::pair<double, double> roughCeilingParts();

private:
    enum class Mode { Pruned, Every, BestFirst };

    // The scans above give the best total over their predecessors, ties going to the first in scan
    // order (the lowest index in best-first mode): every pair they skip or stop before is strictly
    // below the best. When the bounds behind their stops are proven, that answer does not depend on
    // the order the pairs are priced in, so a candidate may price each block's pairs most promising
    // first, by their exact-distance ceilings, and skip those whose ceiling cannot reach the best.
    // Needs finite scores (NaN and infinities order differently), the outer-note groups and
    // predecessors that fit a distance block.
    void chooseKeyedScan();

    // Tie ranks of the predecessors read so far: the first in scan order for a pruned scan, the
    // lowest index otherwise.
    void rankUpTo(std::size_t count);

    // Reads the predecessors up to place `count` (at most the scan's number of them).
    void reach(std::size_t count);

    // The score place k (read already) was read at: the one the order's stops go by. A later exact
    // score can only be lower.
    TONQUILL_ALWAYS_INLINE double placeValue(std::size_t k) const {
        return m_order ? m_placeValues[k] : m_in.previousScores[static_cast<std::size_t>(m_predecessors[k])];
    }

    // Predecessor p's exact score, for pricing a pair.
    TONQUILL_ALWAYS_INLINE double exactScore(std::int32_t p) {
        if (m_bounds) m_order->makeExact(p);
        return m_in.previousScores[static_cast<std::size_t>(p)];
    }

    // Whether place k is past what the order has read (its entry may not be settled yet).
    bool unread(std::size_t k) const { return m_order && k >= m_predecessors.size() && k >= m_order->known(); }

    // The distance block of the predecessors at places [b * lanes, (b + 1) * lanes), holding at
    // least the place `needed` (already reached) and every other place read so far: a block is made
    // again with more lanes when a scan reads further into it than when it was made.
    DistanceBlock const& block(std::size_t b, std::size_t needed);

    // block() when the block is not made yet or lacks the place needed: rare, so kept out of line.
    TONQUILL_NOINLINE DistanceBlock const& remadeBlock(std::size_t b, std::size_t needed);

    // Sweeps `block` into the thread's cells again (another scan swept over them meanwhile); the
    // sweep's number. Rare, and its buffer would make every pricing realign its frame: out of line
    // (step_scan.cpp).
    static std::uint64_t sweepAgain(DistanceBlock const& block, std::vector<int> const& to,
                                                      ScanState& swept);

    // The scan of every predecessor in scan order, pair by pair. The modes differ in their stop
    // (none for every predecessor by index; the pruning bound; the proven bound) and their tie
    // rule (the first in scan order; the lowest index, best first).
    // kBounded: the order may give ceilings (only a best-first scan reading a lazy row); the stops go
    // by the values the places were read at, and a pair is priced on its exact path.
    template <Mode kMode, bool kReportNear = false, bool kBounded = false>
    std::pair<double, std::int32_t> relax(std::size_t j, double u, std::vector<PricedPair>* near = nullptr);

    bool keyedFor(std::size_t j, double u) const;

    // DistanceBlock::fits of the outlined voicing: one to kMostNotes notes, each a MIDI note.
    static bool fitsBlock(VoicingOutline const& outline) {
        return outline.midiNotes && outline.count <= static_cast<std::int64_t>(DistanceBlock::kMostNotes);
    }

    // Whether path + transition = total lies within rounding reach of the best: the reach is far
    // beyond the rounding of two additions of these magnitudes, far inside any bound's margin.
    static bool nearBest(double total, double best, double path, double transition) {
        return total >= best - 1e-12 * (1.0 + std::fabs(best) + std::fabs(path) + std::fabs(transition));
    }

    // With kReportNear the priced pairs near the best go to `near` (see settleNear).
    template <bool kReportNear = false>
    std::pair<double, std::int32_t> settleKeyed(std::size_t j, double u, std::vector<PricedPair>* near = nullptr);

    // What a keyed scan of candidate j carries from block to block: its best so far, and which
    // block's matrices the thread's cells hold.
    struct KeyedCandidate {
        std::size_t j;
        double u;
        std::vector<int> const& to;
        std::vector<PricedPair>* near;
        ScanState& swept;
        std::int16_t* cells;
        double best = kNegativeInfinity;
        std::int32_t back = -1;
        DistanceBlock const* sweptBlock = nullptr;  // whose matrices `cells` holds
        std::uint64_t sweep = 0;                    // the sweep that wrote them
    };
    // A block's pairs whose outer-note ceiling reaches the best: open pair o sits in lane lane[o],
    // with its path and the parts of its exact-distance ceiling. Filled lane by lane, unset past `count`.
    struct OpenPairs {
        std::uint8_t lane[DistanceBlock::kLanes];
        double path[DistanceBlock::kLanes];
        double baseValue[DistanceBlock::kLanes];
        double baseMagnitude[DistanceBlock::kLanes];
        std::size_t count = 0;
    };
    template <bool kReportNear>
    double priceKeyed(KeyedCandidate& c, std::int32_t p, double path, std::size_t lane, std::int64_t distance);
    template <bool kReportNear>
    void priceOpenPairs(KeyedCandidate& c, OpenPairs const& open, std::size_t start);

    // With an order: several scans are alive at once. Held in place, so a scan is never moved.
    std::optional<ScanState> m_ownState;
    ScanState* m_state;
    ScanState* m_swept;  // the thread's, whose cells every keyed scan sweeps into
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
// `groups` as StepScan takes them.
void settleLastStep(VoiceLeadScorer& scorer, StepInput const& in, LastChordScoring const& exact,
                    std::vector<double>& scores, std::vector<std::int32_t>& backPointers,
                    PredecessorOrder* order = nullptr, OuterCeilingRows* groups = nullptr);

}  // namespace tonquill::detail
