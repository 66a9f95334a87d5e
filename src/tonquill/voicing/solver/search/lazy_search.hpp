// The voicer port's search with rows worked out on demand: a row's entries are scored only when a
// later step reads them. Used by the solver.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/enumerate/candidates.hpp"
#include "tonquill/voicing/solver/score/scoring.hpp"
#include "tonquill/voicing/solver/search/step_scan.hpp"
#include "tonquill/voicing/solver/search/transition_memo.hpp"
#include "tonquill/voicing/solver/search/unary_row.hpp"
#include "tonquill/voicing/solver/vector/compiler.hpp"

namespace tonquill::detail {

// The search with rows worked out on demand. Each row's entries hold a ceiling until a later step
// reads them in best-first order: an entry is settled (exact unary score and best path) only when
// it comes up in that order, so entries below every scan's stop are never scored. A row's order is
// drawn from a heap of values (ceilings, then exact scores); an entry on top with a ceiling is
// settled where it sits and sinks to its new place, so the entries come out exactly as ranking the
// full row would give them.
// Settling an entry reads the previous row the same way; rows taken over from a session hold exact
// scores or ceilings already and are read the same way too. The ceiling is the cheapest there is
// (the entry's unary ceiling on the best previous path with the largest transition): tighter ones
// cost about what settling does, and save few entries.
class LazySearch {
public:
    // `traits` holds the traits of the chords after the `reused` rows taken over from a session;
    // those of the taken-over ones are worked out from `chords` when a step reads their rows.
    LazySearch(VoiceLeadScorer& scorer, std::vector<Chord> const& chords, std::vector<ScoringChordTraits>& traits,
               std::vector<SharedCandidateList> const& lists,
               std::vector<std::shared_ptr<UnaryScoreRow>>& unary, std::vector<std::vector<double>>& scores,
               std::vector<std::vector<std::int32_t>>& backPointers, TransitionMemo& memo,
               VoicerPortCacheState& caches, std::size_t reused);

    // Works out what the final choice and its path read: the last row's best entries.
    void run();

private:
    struct Row final : PredecessorOrder {
        LazySearch* owner = nullptr;
        std::size_t index = 0;
        bool prepared = false;
        // Rows of one kept list (a chord that recurs) share its outlines: the first row holds them
        // (m_rows is sized once, so the pointer stays).
        std::vector<VoicingOutline> ownOutlines;
        std::vector<VoicingOutline> const* outlines = nullptr;
        CountRange counts;
        std::vector<std::uint8_t> tier;  // kNothing, kRough, kPath or kSettled
        bool bounded = false;  // some entry went to kPath
        std::vector<PricedPair> scanned;  // what the scan of one entry reports (a scan reads earlier rows only)
        // An entry on the heap, its place in the pop order packed in one number (see makeEntry); its
        // value is the row's score entry, which does not change while it is on the heap. Made
        // without a key: a row's heap is sized, then filled.
        struct Entry {
            Entry() {}  // NOLINT(modernize-use-equals-default): leaves the key unset on purpose
            Entry(UnsignedInt128 k) : key(k) {}  // NOLINT(google-explicit-constructor)
            UnsignedInt128 key;
            std::uint8_t tier() const { return static_cast<std::uint8_t>(3 - static_cast<std::uint8_t>(key >> 32)); }
            std::int32_t j() const { return static_cast<std::int32_t>(~static_cast<std::uint32_t>(key)); }
        };
        // The heap's entries, then the order read so far from the back: every pop frees the place
        // the order takes next (heapSize + orderSize is the row's size), so one array holds both.
        std::vector<Entry> slots;
        std::size_t heapSize = 0;
        std::size_t orderSize = 0;  // best first, as far as read
        bool heaped = false;
        bool boundsAllowed = false;       // places may hold kPath entries (see allowBounds)
        // In place: m_rows is sized once.
        std::optional<StepInput> input;
        std::optional<StepScan> scan;

        // Place k of the order: the entry's index in the low bits, the value it was read at above.
        Entry& placeAt(std::size_t k) { return slots[slots.size() - 1 - k]; }
        static Entry placeEntry(std::int32_t j, double value) {
            return {(static_cast<UnsignedInt128>(std::bit_cast<std::uint64_t>(value)) << 64) |
                    static_cast<std::uint32_t>(j)};
        }
        std::int32_t orderAt(std::size_t k) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(placeAt(k).key)); }
        double orderValueAt(std::size_t k) { return std::bit_cast<double>(static_cast<std::uint64_t>(placeAt(k).key >> 64)); }

        // Places read already are taken straight from the order.
        std::int32_t at(std::size_t k) override { return k < orderSize ? orderAt(k) : owner->entryAt(index, k); }
        double valueAt(std::size_t k) override {
            if (k >= orderSize) owner->entryAt(index, k);
            return orderValueAt(k);
        }
        void allowBounds() override { boundsAllowed = true; }
        void makeExact(std::int32_t p) override {
            if (tier[static_cast<std::size_t>(p)] == kPath) owner->settle(index, static_cast<std::size_t>(p));
        }
        std::size_t known() const override { return orderSize; }
        double ceilingOfRest() override { return owner->restCeiling(index); }
    };

    // What an entry's value is: nothing yet, a ceiling, its best path under its unary ceiling (a
    // tight ceiling; roughness, the dear part of the unary score, not yet worked out), its exact score.
    static constexpr std::uint8_t kNothing = 0;
    static constexpr std::uint8_t kRough = 1;
    static constexpr std::uint8_t kPath = 2;
    static constexpr std::uint8_t kSettled = 3;

    // Pops after: a lower value, then (equal values) a more settled entry, then a higher index. An
    // entry whose ceiling equals a settled score is thus worked out first and, exact, falls in place.
    // The key orders so: the value's bits made to order as the values do (-0 taken as +0, so equal
    // values have equal bits; never NaN), then the tier reversed, then the index reversed.
    static Row::Entry makeEntry(double value, std::uint8_t tier, std::size_t j) {
        auto const bits = std::bit_cast<std::uint64_t>(value + 0.0);
        std::uint64_t const order = bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
        std::uint64_t const rest = (std::uint64_t{3u - tier} << 32) | ~static_cast<std::uint32_t>(j);
        return {(static_cast<UnsignedInt128>(order) << 64) | rest};
    }
    static bool popsAfter(Row::Entry const& a, Row::Entry const& b) { return a.key < b.key; }
    // A heap of `size` entries, the first to pop on top, whose place `hole` (with every place under it
    // in heap order) takes `entry`: the hole walks down along the entry popping first to a leaf, and
    // the entry back up to its place. Entries are settled mostly to fall far below the top, so the
    // walk back up is short. Keys are unique, so every heap gives the one pop order.
    static void sink(Row::Entry* heap, std::size_t size, std::size_t hole, Row::Entry entry);

    static void requireFinite(double value);

    // Called on every read of a row: the check inline, the work out of line.
    Row& prepared(std::size_t t) {
        Row& row = m_rows[t];
        return row.prepared ? row : prepareRow(t);
    }
    Row& prepareRow(std::size_t t);

    // Row t's unary scores; a row taken over from a session starts with none known.
    UnaryScoreRow& unaryRow(std::size_t t) {
        UnaryScoreRow* const row = m_unary[t].get();
        return row ? *row : unknownUnaryRow(t);
    }
    UnaryScoreRow& unknownUnaryRow(std::size_t t);

    double unaryCeiling(std::size_t t, std::size_t j);

    // The step into row t (t >= 1), made when first needed. `lastUnary` gives the last row's
    // unary ceilings to settleLastStep.
    StepInput const& input(std::size_t t, std::vector<double> const* lastUnary = nullptr);

    StepScan& scan(std::size_t t) {
        auto& made = m_rows[t].scan;
        return made ? *made : makeScan(t);
    }
    StepScan& makeScan(std::size_t t);

    // The heap's top: no entry of row t past its order so far scores more.
    double restCeiling(std::size_t t);

    // Row t with every entry not yet in its order on its heap, under a ceiling at least.
    Row& heaped(std::size_t t) {
        Row& row = m_rows[t];
        return row.heaped ? row : heapRow(t);
    }
    Row& heapRow(std::size_t t);

    // Entry k of row t's best-first order.
    std::int32_t entryAt(std::size_t t, std::size_t k);

    void settle(std::size_t t, std::size_t j);

    // Settles entry j of row t, or, when its unary score is not known yet and the step can, works out
    // its best path under its unary ceiling only; true when that left it at kPath.
    bool settleOrBound(std::size_t t, std::size_t j);

    // While the search runs, the back pointer of an entry at kPath holds where its pairs near the best
    // lie in m_near (below kUnsettled); run() puts kUnsettled back before it returns.
    static constexpr std::size_t kMostNearPairs = 7;
    static std::int32_t nearBack(std::size_t offset, std::size_t count) {
        return kUnsettled - 1 - static_cast<std::int32_t>(offset * (kMostNearPairs + 1) + count);
    }
    // The pairs a back pointer from nearBack names.
    std::span<PricedPair const> nearPairs(std::int32_t back) const {
        auto const code = static_cast<std::size_t>(kUnsettled - 1 - back);
        return {m_near.data() + code / (kMostNearPairs + 1), code % (kMostNearPairs + 1)};
    }
    void unmarkBounded();

    std::vector<PricedPair> m_near;
    // Outer-note rows of the steps, one per pair of lists and bass rules: a pair that recurs
    // (Dm7 to G7 again) groups its outlines and works its ceilings out once.
    struct StepGroups {
        Voicings const* previous;
        Voicings const* current;
        bool bassRules;
        OuterCeilingRows rows;  // in place: room for a step per row is made at once
    };
    std::vector<StepGroups> m_stepGroups;
    OuterCeilingRows& stepGroups(std::size_t t, bool bassRules);

    VoiceLeadScorer& m_scorer;
    std::vector<Chord> const& m_chords;
    std::vector<ScoringChordTraits>& m_traits;
    std::vector<SharedCandidateList> const& m_lists;
    std::vector<std::shared_ptr<UnaryScoreRow>>& m_unary;
    std::vector<std::vector<double>>& m_scores;
    std::vector<std::vector<std::int32_t>>& m_backs;
    TransitionMemo& m_memo;
    VoicerPortCacheState& m_caches;
    std::size_t m_reused;
    std::vector<Row> m_rows;
    NearestNoteTable const m_noTable;
};

}  // namespace tonquill::detail
