#include "tonquill/voicing/solver/enumerate/register_walk.hpp"

#include <algorithm>
#include <utility>
#include <cmath>
#include <limits>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/solver/enumerate/register_ceiling.hpp"

namespace tonquill::detail {

namespace {

// The chord's notes within [floor, ceiling], ascending.
std::vector<std::int64_t> windowNotes(RegisterWalkInput const& input) {
    std::vector<std::int64_t> notes;
    for (std::int64_t base : input.bases) {
        for (int pc : input.set) {
            std::int64_t const note = base + pc;
            if (note >= input.floor && note <= input.ceiling) notes.push_back(note);
        }
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// Set bits of every twelve-bit pitch-class mask.
struct BitCounts {
    std::uint8_t counts[4096];
};

constexpr BitCounts kBitCounts = [] {
    BitCounts table{};
    for (unsigned mask = 1; mask < 4096; ++mask) {
        table.counts[mask] = static_cast<std::uint8_t>(table.counts[mask >> 1] + (mask & 1u));
    }
    return table;
}();

class RegisterWalk {
public:
    RegisterWalk(RegisterWalkInput const& in, PlacementBound const& bound, PlacementBudget& budget,
                 PlacementSink const& emit)
        : m_in(in),
          m_bound(bound),
          m_budget(budget),
          m_emit(emit),
          m_notes(windowNotes(in)),
          m_ceiling(in, bound, m_notes),
          m_tables(m_ceiling.roughnessTables()),
          m_roughness(m_tables != nullptr) {
        m_pcs.reserve(m_notes.size());
        for (std::int64_t note : m_notes) m_pcs.push_back(pitchClassOfSemitones(note));
        for (int pc : in.set) m_allMask |= static_cast<std::uint16_t>(1u << pc);
    }

    void run() {
        // Basses whose own terms promise most go first, so the selection's threshold rises early
        // and cuts more of the rest; the order of arrival does not change what is kept.
        std::vector<std::pair<double, std::size_t>> roots;
        for (std::size_t i = 0; i < m_notes.size(); ++i) {
            std::int64_t const bass = m_notes[i];
            int const pc = pitchClassOfSemitones(bass);
            if (m_in.bassFixed ? pc != m_in.bassPc : ((m_in.requiredBassMask >> pc) & 1u) == 0) continue;
            if (!startAt(i)) continue;
            roots.emplace_back(-ceiling(i, static_cast<std::uint16_t>(1u << pc), bass, m_rootNumerator, m_rootEnergy), i);
        }
        std::stable_sort(roots.begin(), roots.end(),
                         [](auto const& a, auto const& b) { return a.first < b.first; });
        for (auto const& [negativeCeiling, i] : roots) {
            if (m_stopped || !step()) return;
            startAt(i);
            std::int64_t const bass = m_notes[i];
            auto const covered = static_cast<std::uint16_t>(1u << pitchClassOfSemitones(bass));
            if (hopeless(i, covered, bass, m_rootNumerator, m_rootEnergy)) continue;
            extend(i, covered, bass, m_rootNumerator, m_rootEnergy);
        }
    }

    bool exhausted() const { return m_budget.exhausted; }

private:
    // Makes m_notes[i] the bass; false when no voicing can rise from it.
    bool startAt(std::size_t i) {
        std::int64_t const bass = m_notes[i];
        m_high = std::min(m_in.ceiling, bass + std::max<std::int64_t>(m_in.maxSpan, -1));
        if (m_high - bass < m_in.minSpan) return false;
        m_highIndex = static_cast<std::size_t>(std::upper_bound(m_notes.begin(), m_notes.end(), m_high) - m_notes.begin());
        m_chosen.assign(1, static_cast<int>(bass));
        m_ceiling.startAt(bass, m_highIndex);
        std::fill(std::begin(m_counts), std::end(m_counts), 0);
        m_counts[pitchClassOfSemitones(bass)] = 1;
        m_rootNumerator = 0.0;
        m_rootEnergy = 0.0;
        if (m_roughness) {
            m_rootNumerator = m_tables->selfNumerator[bass];
            m_rootEnergy = m_tables->selfEnergy[bass];
        }
        return true;
    }

    bool step() {
        if (m_budget.stepsLeft == 0) {
            m_budget.exhausted = true;
            m_stopped = true;
            return false;
        }
        --m_budget.stepsLeft;
        return true;
    }

    // `count` steps at once, as that many calls of step() would take them.
    bool steps(std::uint64_t count) {
        if (m_budget.stepsLeft < count) {
            m_budget.stepsLeft = 0;
            m_budget.exhausted = true;
            m_stopped = true;
            return false;
        }
        m_budget.stepsLeft -= count;
        return true;
    }

    // Bits counted by table: without a population-count instruction in the target, std::popcount
    // becomes a library call, and this runs several times per node of the walk.
    static int uncoveredCount(std::uint16_t all, std::uint16_t covered) {
        return kBitCounts.counts[static_cast<unsigned>(all & ~covered) & 0x0FFFu];
    }

    // Notes chosen so far end at m_notes[last]; the node itself is a voicing when complete.
    void extend(std::size_t last, std::uint16_t covered, std::int64_t sum, double numerator, double energy) {
        auto const k = static_cast<std::int64_t>(m_chosen.size());
        std::int64_t const bass = m_chosen.front();
        if (covered == m_allMask && k >= m_in.smallest && k <= m_in.largest && m_chosen.back() - bass >= m_in.minSpan &&
            m_chosen.back() - bass <= m_in.maxSpan) {
            if (!m_emit(m_chosen)) {
                m_stopped = true;
                return;
            }
        }
        if (k >= m_in.largest) return;
        // Children best first, so good voicings arrive early and the threshold they raise cuts
        // the rest; each is checked again against the threshold when its turn comes.
        auto const depth = static_cast<std::size_t>(k);
        if (m_children.size() <= depth) m_children.resize(depth + 1);
        std::vector<Child>& children = m_children[depth];
        children.clear();
        bool anyNan = false;
        // From `end` on, too few notes lie above a child to reach the smallest size or to cover the
        // chord (a child covers at most one more pitch class): those nodes only cost their steps.
        std::int64_t const need = std::max<std::int64_t>(m_in.smallest, k + uncoveredCount(m_allMask, covered));
        std::int64_t const endIndex =
            std::clamp<std::int64_t>(k + static_cast<std::int64_t>(m_highIndex) - need + 1,
                                     static_cast<std::int64_t>(last + 1), static_cast<std::int64_t>(m_highIndex));
        auto const end = static_cast<std::size_t>(std::max<std::int64_t>(endIndex, 0));
        for (std::size_t i = last + 1; i < end; ++i) {
            if (!step()) return;
            std::int64_t const note = m_notes[i];
            int const pc = m_pcs[i];
            if (!m_in.allowDoubling && m_counts[pc] != 0) continue;
            auto const nowCovered = static_cast<std::uint16_t>(covered | (1u << pc));
            int const uncovered = uncoveredCount(m_allMask, nowCovered);
            if (k + 1 + uncovered > m_in.largest) continue;
            // No size is open to this child (the ceiling would say -infinity): skip its sums.
            std::int64_t const fewest = std::max<std::int64_t>(m_in.smallest, k + 1 + uncovered);
            std::int64_t const most = std::min<std::int64_t>(m_in.largest, k + static_cast<std::int64_t>(m_highIndex - i));
            if (fewest > most) continue;
            Child child{i, 0.0, 0.0, numerator, energy, nowCovered};
            if (m_roughness) {
                auto const n = static_cast<std::size_t>(note);
                double const* crossNumerator = m_tables->crossNumerator[n];
                double const* crossEnergy = m_tables->crossEnergy[n];
                child.numerator += m_tables->selfNumerator[n];
                child.energy += m_tables->selfEnergy[n];
                for (int other : m_chosen) {
                    child.numerator += crossNumerator[other];
                    child.energy += 2.0 * crossEnergy[other];
                }
            }
            child.best = m_ceiling.of(k + 1, k >= 1 ? (k >= 2 ? m_chosen[1] : note) : 0, i, fewest, most, sum + note,
                                      child.numerator, child.energy, &child.size);
            if (child.best == -std::numeric_limits<double>::infinity()) continue;
            anyNan = anyNan || std::isnan(child.best);
            children.push_back(child);
        }
        if (end < m_highIndex && !steps(m_highIndex - end)) return;
        if (anyNan) {
            // NaN orders nothing strictly: keep the library's stable order for such lists.
            std::stable_sort(children.begin(), children.end(), [](Child const& a, Child const& b) { return a.best > b.best; });
        } else {
            // The same stable order; the lists are short, so insertion beats the library sort,
            // which allocates its buffer on every call.
            for (std::size_t c = 1; c < children.size(); ++c) {
                if (!(children[c].best > children[c - 1].best)) continue;
                Child const moving = children[c];
                std::size_t j = c;
                do {
                    children[j] = children[j - 1];
                    --j;
                } while (j > 0 && moving.best > children[j - 1].best);
                children[j] = moving;
            }
        }
        for (std::size_t c = 0; c < m_children[depth].size(); ++c) {
            Child const child = m_children[depth][c];
            double const threshold = *m_bound.threshold;
            if (threshold > -std::numeric_limits<double>::infinity() && child.best + 1e-9 * child.size < threshold) {
                m_pruned = true;
                continue;
            }
            std::int64_t const note = m_notes[child.index];
            int const pc = m_pcs[child.index];
            m_chosen.push_back(static_cast<int>(note));
            ++m_counts[pc];
            extend(child.index, child.covered, sum + note, child.numerator, child.energy);
            --m_counts[pc];
            m_chosen.pop_back();
            if (m_stopped) return;
        }
    }

    // True when no voicing that extends the chosen notes (the last at m_notes[last]) can be kept,
    // or none can be complete.
    bool hopeless(std::size_t last, std::uint16_t covered, std::int64_t sum, double numerator, double energy) const {
        double const threshold = *m_bound.threshold;
        double size = 0.0;
        double const best = ceiling(last, covered, sum, numerator, energy, &size);
        if (best == -std::numeric_limits<double>::infinity()) return true;
        if (!(threshold > -std::numeric_limits<double>::infinity())) return false;
        return best + 1e-9 * size < threshold;
    }

    // An upper bound of the score of every voicing that extends the chosen notes: each term at its
    // best over every size still open; -infinity when none can be complete. `size` gets the sum of
    // the terms' magnitudes, for the rounding margin.
    double ceiling(std::size_t last, std::uint16_t covered, std::int64_t sum, double numerator, double energy,
                   double* size = nullptr) const {
        auto const k = static_cast<std::int64_t>(m_chosen.size());
        auto const above = static_cast<std::int64_t>(m_highIndex - last - 1);  // notes still free to add
        std::int64_t const fewest = std::max(m_in.smallest, k + uncoveredCount(m_allMask, covered));
        std::int64_t const most = std::min(m_in.largest, k + above);
        if (fewest > most) return -std::numeric_limits<double>::infinity();
        return m_ceiling.of(k, k >= 2 ? m_chosen[1] : 0, last, fewest, most, sum, numerator, energy, size);
    }

    RegisterWalkInput const& m_in;
    PlacementBound const& m_bound;
    PlacementBudget& m_budget;
    PlacementSink const& m_emit;
    std::vector<std::int64_t> m_notes;    // chord notes in the window, ascending
    RegisterWalkCeiling m_ceiling;        // reads m_notes
    NoteRoughnessTables const* m_tables;  // for the chosen notes' roughness sums; null without them
    bool m_roughness;
    std::vector<int> m_pcs;               // pitch classes of m_notes
    std::uint16_t m_allMask = 0;
    std::int64_t m_high = 0;              // highest note the current bass allows
    std::size_t m_highIndex = 0;          // notes below this index lie within it
    struct Child {
        std::size_t index;
        double best;
        double size;
        double numerator;
        double energy;
        std::uint16_t covered;
    };
    std::vector<std::vector<Child>> m_children;  // per depth, reused
    std::vector<int> m_chosen;
    int m_counts[12] = {};
    bool m_stopped = false;
    bool m_pruned = false;
    double m_rootNumerator = 0.0;
    double m_rootEnergy = 0.0;
};

}  // namespace

std::optional<std::size_t> countRegisterVoicings(RegisterWalkInput const& input, std::size_t limit) {
    std::size_t const classes = input.set.size();
    if (classes == 0 || classes > 8 || input.largest > 24) return std::nullopt;
    std::vector<std::int64_t> const notes = windowNotes(input);
    // Pitch classes as bits by their place in the set.
    int place[12];
    std::fill(std::begin(place), std::end(place), 0);
    for (std::size_t i = 0; i < classes; ++i) place[pitchClassOfSemitones(input.set[i])] = static_cast<int>(i);
    std::size_t const masks = std::size_t{1} << classes;
    std::size_t const all = masks - 1;
    auto const largest = static_cast<std::size_t>(std::max<std::int64_t>(input.largest, 0));
    // ways[size * masks + mask]: note sets over the bass so far with that size and those classes.
    std::vector<std::size_t> ways((largest + 1) * masks);
    std::size_t total = 0;
    auto const add = [&](std::size_t& to, std::size_t value) { to = std::min(limit, to + value); };
    for (std::size_t i = 0; i < notes.size(); ++i) {
        std::int64_t const bass = notes[i];
        int const pc = pitchClassOfSemitones(bass);
        if (input.bassFixed ? pc != input.bassPc : ((input.requiredBassMask >> pc) & 1u) == 0) continue;
        std::int64_t const high = std::min(input.ceiling, bass + std::max<std::int64_t>(input.maxSpan, -1));
        if (high - bass < input.minSpan) continue;
        std::size_t const bassBit = std::size_t{1} << place[pc];
        if (bassBit == all && input.smallest <= 1 && input.largest >= 1 && input.minSpan <= 0 && input.maxSpan >= 0) {
            add(total, 1);
        }
        if (largest < 2) continue;
        std::fill(ways.begin(), ways.end(), 0);
        ways[masks + bassBit] = 1;
        std::size_t reached = 1;  // the largest size with any set so far
        for (std::size_t j = i + 1; j < notes.size() && notes[j] <= high; ++j) {
            std::size_t const bit = std::size_t{1} << place[pitchClassOfSemitones(notes[j])];
            bool const spanFits = notes[j] - bass >= input.minSpan && notes[j] - bass <= input.maxSpan;
            // Sizes downwards, so this note joins each set at most once.
            for (std::size_t size = std::min(reached, largest - 1); size >= 1; --size) {
                std::size_t const* from = &ways[size * masks];
                std::size_t* to = &ways[(size + 1) * masks];
                for (std::size_t mask = 0; mask < masks; ++mask) {
                    if (from[mask] == 0 || (!input.allowDoubling && (mask & bit) != 0)) continue;
                    std::size_t const grown = mask | bit;
                    add(to[grown], from[mask]);
                    if (grown == all && spanFits && static_cast<std::int64_t>(size + 1) >= input.smallest) {
                        add(total, from[mask]);
                    }
                }
            }
            reached = std::min(reached + 1, largest);
            if (total >= limit) return limit;
        }
    }
    return total;
}

bool walkRegisterOrder(RegisterWalkInput const& input, PlacementBound const& bound, PlacementBudget& budget,
                       PlacementSink const& emit) {
    RegisterWalk walk(input, bound, budget, emit);
    walk.run();
    return !walk.exhausted();
}

}  // namespace tonquill::detail
