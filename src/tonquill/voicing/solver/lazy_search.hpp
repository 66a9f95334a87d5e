// The voicer port's search with rows worked out on demand: a row's entries are scored only when a
// later step reads them. Used by the solver.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/solver/cache.hpp"
#include "tonquill/voicing/solver/candidates.hpp"
#include "tonquill/voicing/solver/scoring.hpp"
#include "tonquill/voicing/solver/step_scan.hpp"
#include "tonquill/voicing/solver/transition_memo.hpp"
#include "tonquill/voicing/solver/unary_row.hpp"

namespace tonquill::detail {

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
    // `traits` holds the traits of the chords after the `reused` rows taken over from a session;
    // those of the taken-over ones are worked out from `chords` when a step reads their rows.
    LazySearch(VoicerPortScorer& scorer, std::vector<Chord> const& chords, std::vector<VoicerPortChordTraits>& traits,
               std::vector<VoicerPortCandidateList> const& lists,
               std::vector<std::shared_ptr<VoicerPortUnaryRow>>& unary, std::vector<std::vector<double>>& scores,
               std::vector<std::vector<std::int32_t>>& backPointers, VoicerPortTransitionMemo& memo,
               VoicerPortCacheState& caches, std::size_t reused)
        : m_scorer(scorer), m_chords(chords), m_traits(traits), m_lists(lists), m_unary(unary), m_scores(scores),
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
        std::vector<std::uint8_t> tier;  // kNothing, kRough or kSettled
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
        std::size_t known() const override { return order.size(); }
        double ceilingOfRest() override { return owner->restCeiling(index); }
    };

    // What an entry's value is: nothing yet, a ceiling, its exact score.
    static constexpr std::uint8_t kNothing = 0;
    static constexpr std::uint8_t kRough = 1;
    static constexpr std::uint8_t kSettled = 2;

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
            if (t < m_reused) m_traits[t] = voicerPortChordTraits(m_chords[t]);
            row.outlines.reserve(m_lists[t]->size());
            for (auto const& voicing : *m_lists[t]) row.outlines.push_back(m_scorer.outline(voicing));
            row.counts = noteCountRange(*m_lists[t]);
            std::size_t const m = m_lists[t]->size();
            row.tier.assign(m, kNothing);
            // Rows taken over hold exact scores or ceilings already.
            if (t < m_reused) {
                for (std::size_t j = 0; j < m; ++j) row.tier[j] = m_backs[t][j] == kUnsettled ? kRough : kSettled;
            }
        }
        return row;
    }

    // Row t's unary scores; a row taken over from a session starts with none known.
    VoicerPortUnaryRow& unaryRow(std::size_t t) {
        if (!m_unary[t]) m_unary[t] = VoicerPortUnaryRow::unknown(m_lists[t]->size());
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
            VoicerPortTransitionTable* table =
                listPairRecurs(m_memo, m_lists, t, 1) ? m_memo.table(m_lists[t - 1], m_lists[t]) : nullptr;
            row.input = std::make_unique<StepInput>(StepInput{
                *m_lists[t - 1], m_traits[t - 1], previous.outlines, m_scores[t - 1], *m_lists[t], m_traits[t],
                row.outlines, lastUnary ? *lastUnary : unaryRow(t).values, stepPruningBound(m_scorer, countChange),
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

    // The heap's top: no entry of row t past its order so far scores more.
    double restCeiling(std::size_t t) {
        Row& row = heaped(t);
        return row.heap.empty() ? kNegativeInfinity : row.heap.front().value;
    }

    // Row t with every entry not yet in its order on its heap, under a ceiling at least.
    Row& heaped(std::size_t t) {
        Row& row = prepared(t);
        if (!row.heaped) {
            std::size_t const m = m_lists[t]->size();
            row.heap.reserve(m);
            row.order.reserve(m);
            for (std::size_t j = 0; j < m; ++j) {
                if (row.tier[j] == kNothing) {
                    double const ceiling = t == 0 ? unaryCeiling(0, j) : scan(t).roughCeiling(unaryCeiling(t, j));
                    requireFinite(ceiling);
                    m_scores[t][j] = ceiling;
                    row.tier[j] = kRough;
                }
                row.heap.push_back({m_scores[t][j], row.tier[j], static_cast<std::int32_t>(j)});
            }
            std::make_heap(row.heap.begin(), row.heap.end(), popsAfter);
            row.heaped = true;
        }
        return row;
    }

    // Entry k of row t's best-first order.
    std::int32_t entryAt(std::size_t t, std::size_t k) {
        Row& row = heaped(t);
        while (row.order.size() <= k) {
            Row::Entry entry = row.heap.front();
            std::pop_heap(row.heap.begin(), row.heap.end(), popsAfter);
            row.heap.pop_back();
            auto const j = static_cast<std::size_t>(entry.j);
            if (entry.tier == kSettled) {
                row.order.push_back(entry.j);
                continue;
            }
            settle(t, j);
            entry = {m_scores[t][j], kSettled, entry.j};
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
        m_rows[t].tier[j] = kSettled;
    }

    VoicerPortScorer& m_scorer;
    std::vector<Chord> const& m_chords;
    std::vector<VoicerPortChordTraits>& m_traits;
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

}  // namespace tonquill::detail
