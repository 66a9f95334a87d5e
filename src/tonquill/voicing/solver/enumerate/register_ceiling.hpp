// The ceiling a register walk cuts branches by: the best score any voicing grown from the notes
// chosen so far can reach. Internal to the register walk.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "tonquill/voicing/solver/enumerate/list_placement.hpp"
#include "tonquill/voicing/solver/enumerate/register_walk_input.hpp"
#include "tonquill/voicing/solver/score/roughness.hpp"

namespace tonquill::detail {

// Each term of the bound at its best over every size still open, with what stays the same for a
// walk worked out once (prefix sums, above-top terms, count terms, the roughness reach) and the
// shape ceilings of one bass remembered.
class RegisterWalkCeiling {
public:
    // `notes`: the chord's notes in the window, ascending; they must outlive the ceiling.
    RegisterWalkCeiling(RegisterWalkInput const& in, PlacementBound const& bound, std::vector<std::int64_t> const& notes);

    // The note tables the roughness share reads, or null when the bound has no roughness term.
    NoteRoughnessTables const* roughnessTables() const { return m_roughness ? m_tables : nullptr; }

    // Makes `bass` the lowest note, whose window holds the notes below index `highIndex`.
    void startAt(std::int64_t bass, std::size_t highIndex) {
        m_bass = bass;
        m_highIndex = highIndex;
        ++m_generation;  // the shape memo holds this bass's shapes only
        m_bottomTerm = static_cast<double>(std::max<std::int64_t>(m_bound.bottom - bass, 0)) * m_bound.bottomCoefficient;
    }

    // An upper bound of the score of every voicing that extends k chosen notes over the bass, the
    // second `second` (k >= 2) and the last at notes[last], with sizes fewest..most open
    // (fewest <= most); `sum` is the chosen notes' sum, `numerator` and `energy` their roughness
    // sums. `size` gets the sum of the terms' magnitudes, for the rounding margin.
    double of(std::int64_t k, std::int64_t second, std::size_t last, std::int64_t fewest, std::int64_t most,
              std::int64_t sum, double numerator, double energy, double* size) const {
        std::int64_t const bass = m_bass;
        double const countTerm = countTermOf(fewest, most);
        double const middleCoefficient = m_bound.middleCoefficient;
        // With a finite penalty coefficient the term is best where gap / n is least (a size whose
        // reachable sums take the middle in settles it at -0).
        bool const zeroGapWins = std::isfinite(middleCoefficient) && middleCoefficient < 0.0;
        auto const gapOf = [&](std::int64_t n) {
            auto const r = static_cast<std::size_t>(n - k);
            std::int64_t const least = sum + (m_prefix[last + 1 + r] - m_prefix[last + 1]);
            std::int64_t const greatest = sum + (m_prefix[m_highIndex] - m_prefix[m_highIndex - r]);
            std::int64_t const middleSum = m_bound.middle * n;
            return middleSum < least ? least - middleSum : middleSum > greatest ? middleSum - greatest : 0;
        };
        double middleTerm = -std::numeric_limits<double>::infinity();
        if (zeroGapWins) {
            // The product falls as the quotient gap / n rises, and rounding keeps that order: the
            // size with the least exact quotient gives the maximum, computed once.
            std::int64_t bestGap = gapOf(fewest);
            std::int64_t bestN = fewest;
            for (std::int64_t n = fewest + 1; n <= most && bestGap != 0; ++n) {
                std::int64_t const gap = gapOf(n);
                if (gap * bestN < bestGap * n) {
                    bestGap = gap;
                    bestN = n;
                }
            }
            middleTerm = static_cast<double>(bestGap) / static_cast<double>(bestN) * middleCoefficient;
        } else {
            for (std::int64_t n = fewest; n <= most; ++n) {
                middleTerm = std::max(middleTerm, static_cast<double>(gapOf(n)) / static_cast<double>(n) * middleCoefficient);
            }
        }
        double const topTerm = m_topTerms[last];
        double const bottomTerm = m_bottomTerm;
        double best = countTerm + topTerm + bottomTerm + middleTerm;
        double magnitude = 1.0 + std::fabs(countTerm) + std::fabs(topTerm) + std::fabs(bottomTerm) + std::fabs(middleTerm);
        if (m_roughness && fewest >= 2) {
            // Later notes add at least their own numerator share and at most their energy reach.
            double const least = (numerator + static_cast<double>(fewest - k) * m_leastNumerator) /
                                 (energy + static_cast<double>(most - k) * m_mostEnergy) * (1.0 - 1e-9);
            double const term = least * m_bound.roughnessCoefficient;
            best += term;
            magnitude += std::fabs(term);
        }
        if (m_bound.shapeCeiling) {
            double const rest = shapeRest(k, bass, second, m_notes[last]);
            best += rest;
            magnitude += std::fabs(rest);
        }
        if (size) *size = magnitude;
        return best;
    }

private:
    // The count term at its best over the sizes fewest..most. With a finite coefficient the product
    // is monotone in the miss: the least miss gives the maximum for a penalty (or -0), the largest
    // otherwise, the very value the maximum over every size takes.
    double countTermOf(std::int64_t fewest, std::int64_t most) const {
        if (fewest >= m_countTermsFrom && most < m_countTermsFrom + m_countTermsSpan) {
            return m_countTerms[static_cast<std::size_t>((fewest - m_countTermsFrom) * m_countTermsSpan +
                                                         (most - m_countTermsFrom))];
        }
        return countTermOver(fewest, most);
    }

    double countTermOver(std::int64_t fewest, std::int64_t most) const {
        double const coefficient = m_bound.countCoefficient;
        std::int64_t const target = m_bound.targetNotes;
        auto const missOf = [&](std::int64_t n) { return n > target ? n - target : target - n; };
        if (!std::isfinite(coefficient)) {
            double term = -std::numeric_limits<double>::infinity();
            for (std::int64_t n = fewest; n <= most; ++n) term = std::max(term, static_cast<double>(missOf(n)) * coefficient);
            return term;
        }
        std::int64_t const fewestMiss = missOf(fewest);
        std::int64_t const mostMiss = missOf(most);
        std::int64_t const miss = std::signbit(coefficient)
                                      ? (fewest <= target && target <= most ? 0 : std::min(fewestMiss, mostMiss))
                                      : std::max(fewestMiss, mostMiss);
        return static_cast<double>(miss) * coefficient;
    }

    // The bound's rule terms for the chosen notes' shape. Below one bass a shape is the note count,
    // the second note and the top, and far fewer shapes than nodes occur: each is asked for once.
    double shapeRest(std::int64_t k, std::int64_t bass, std::int64_t second, std::int64_t top) const {
        std::int64_t const secondOffset = k >= 2 ? second - bass : 0;
        std::int64_t const topOffset = top - bass;
        bool const memo = k >= 0 && k < m_memoNotes && secondOffset >= 0 && secondOffset < m_memoSpan &&
                          topOffset >= 0 && topOffset < m_memoSpan;
        std::size_t slot = 0;
        if (memo) {
            slot = (static_cast<std::size_t>(k) * static_cast<std::size_t>(m_memoSpan) +
                    static_cast<std::size_t>(secondOffset)) * static_cast<std::size_t>(m_memoSpan) +
                   static_cast<std::size_t>(topOffset);
            if (m_memoStamp[slot] == m_generation) return m_memoValue[slot];
        }
        PlacementShape shape;
        shape.notes = k;
        shape.lowestSettled = true;
        shape.lowest = bass;
        shape.hasSecond = k >= 2;
        shape.secondSettled = k >= 2;
        shape.second = k >= 2 ? second : 0;
        shape.spanFloor = top - bass;
        double const rest = m_bound.shapeCeiling(m_bound.shapeContext, shape);
        if (memo) {
            m_memoStamp[slot] = m_generation;
            m_memoValue[slot] = rest;
        }
        return rest;
    }

    void prepareRoughness();
    void prepareShapeMemo();
    void prepareCountTerms();

    RegisterWalkInput const& m_in;
    PlacementBound const& m_bound;
    std::vector<std::int64_t> const& m_notes;
    std::vector<std::int64_t> m_prefix;  // prefix sums of m_notes
    std::vector<double> m_topTerms;      // the bound's above-top term of a voicing topped by each note
    std::int64_t m_bass = 0;
    std::size_t m_highIndex = 0;         // the bass's window holds the notes below this index
    double m_bottomTerm = 0.0;           // the bound's below-bottom term for the bass
    bool m_roughness = false;
    NoteRoughnessTables const* m_tables = nullptr;
    double m_leastNumerator = 0.0;
    double m_mostEnergy = 0.0;
    // Shape memo: slots by note count, second-note and top offsets from the bass; a slot holds a
    // value when its stamp is the current bass's generation.
    static constexpr std::int64_t kMemoSpanLimit = 64;
    static constexpr std::int64_t kMemoNotesLimit = 64;
    std::int64_t m_memoSpan = 0;
    std::int64_t m_memoNotes = 0;
    std::uint32_t m_generation = 0;
    mutable std::vector<std::uint32_t> m_memoStamp;
    mutable std::vector<double> m_memoValue;
    // Count terms by size range: slot (fewest - from) * span + (most - from).
    std::int64_t m_countTermsFrom = 0;
    std::int64_t m_countTermsSpan = 0;
    std::vector<double> m_countTerms;
};

}  // namespace tonquill::detail
