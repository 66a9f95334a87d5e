/*
 * Places a pitch-class list onto octave bases by depth-first search. place charges the setup cost
 * to the shared budget and keeps the window, budget and sink. prepare then builds one row of
 * in-window candidate notes per position, maps each note to a used flag, and precomputes the
 * suffix reach and sums used for pruning. descend fixes one position per level, setting the used
 * flag and m_sum on the way down and undoing them on return; finish sorts and emits each complete
 * placement. m_stopped carries a sink refusal or an exhausted budget out of the recursion.
 */
#include "voicing/voicer_port_placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tonquill::detail {

namespace {

// Sentinel: low starts at kNone and high at -kNone, so the first min or max always takes the real
// note.
constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
// Notes of chord pitch classes on the clipped grid lie in -12..143: used flags index them directly.
constexpr std::int64_t kDirectLow = -64;
// The 256 slots cover notes -64 to 191, each indexed by note - kDirectLow.
constexpr std::int64_t kDirectSize = 256;

}  // namespace

// Returns false when some position has no note inside the window, since then no placement can be
// completed.
bool PitchClassPlacer::prepare(std::vector<int> const& pitchClasses, std::vector<std::int64_t> const& bases) {
    m_count = pitchClasses.size();
    m_stride = bases.size();
    m_options.resize(m_count * m_stride);
    m_optionCount.assign(m_count, 0);
    // Each entry holds the nearest earlier position with the same pitch class, or -1; descend uses
    // it to force rising notes.
    m_previousSame.assign(m_count, -1);

    bool direct = true;
    for (std::size_t i = 0; i < m_count; ++i) {
        for (std::int64_t base : bases) {
            std::int64_t const note = base + pitchClasses[i];
            if (note < m_window.low || note > m_window.high) continue;
            // One note outside -64..191 switches every position to the sorted distinct-note table.
            if (note < kDirectLow || note >= kDirectLow + kDirectSize) direct = false;
            m_options[i * m_stride + m_optionCount[i]++] = {0, note};
        }
        if (m_optionCount[i] == 0) return false;
        for (std::size_t j = i; j-- > 0;) {
            if (pitchClasses[j] == pitchClasses[i]) {
                m_previousSame[i] = static_cast<int>(j);
                break;
            }
        }
    }
    if (direct) {
        m_used.assign(kDirectSize, 0);
        for (std::size_t i = 0; i < m_count; ++i) {
            for (std::size_t k = 0; k < m_optionCount[i]; ++k) {
                auto& option = m_options[i * m_stride + k];
                option.used = static_cast<std::size_t>(option.note - kDirectLow);
            }
        }
    } else {
        // Fallback: positions that share a note share one flag, found by lower_bound in the sorted
        // distinct list.
        m_notes.clear();
        for (std::size_t i = 0; i < m_count; ++i) {
            for (std::size_t k = 0; k < m_optionCount[i]; ++k) m_notes.push_back(m_options[i * m_stride + k].note);
        }
        std::sort(m_notes.begin(), m_notes.end());
        m_notes.erase(std::unique(m_notes.begin(), m_notes.end()), m_notes.end());
        m_used.assign(m_notes.size(), 0);
        for (std::size_t i = 0; i < m_count; ++i) {
            for (std::size_t k = 0; k < m_optionCount[i]; ++k) {
                auto& option = m_options[i * m_stride + k];
                option.used = static_cast<std::size_t>(std::lower_bound(m_notes.begin(), m_notes.end(), option.note) -
                                                       m_notes.begin());
            }
        }
    }

    // How far the positions from i on could still reach, for cutting off hopeless placements early.
    m_suffixLow.assign(m_count + 1, kNone);
    m_suffixHigh.assign(m_count + 1, -kNone);
    for (std::size_t i = m_count; i-- > 0;) {
        // The first option is taken as the lowest and the last as the highest, which holds when
        // the bases ascend.
        m_suffixLow[i] = std::min(m_suffixLow[i + 1], m_options[i * m_stride].note);
        m_suffixHigh[i] = std::max(m_suffixHigh[i + 1], m_options[i * m_stride + m_optionCount[i] - 1].note);
    }
    m_restLowestSum.assign(m_count + 1, 0);
    m_restHighestSum.assign(m_count + 1, 0);
    for (std::size_t i = m_count; i-- > 0;) {
        // With options {60,72} at position 0 and {64,76} at position 1: restLowestSum[0] = 124 and
        // restHighestSum[0] = 148.
        m_restLowestSum[i] = m_restLowestSum[i + 1] + m_options[i * m_stride].note;
        m_restHighestSum[i] = m_restHighestSum[i + 1] + m_options[i * m_stride + m_optionCount[i] - 1].note;
    }
    m_chosen.assign(m_count, 0);
    return true;
}

bool PitchClassPlacer::hopeless(std::size_t position, std::int64_t low, std::int64_t high, std::int64_t sum) const {
    PlacementBound const& b = *m_window.bound;
    double const threshold = *b.threshold;
    // While the threshold is -infinity any placement is acceptable, so nothing is cut off.
    if (!(threshold > -std::numeric_limits<double>::infinity())) return false;
    // The sounding note below counts toward the mean and the note count.
    auto const notes = static_cast<std::int64_t>(m_count) + (m_window.below ? 1 : 0);
    double const countTerm = static_cast<double>(notes > b.targetNotes ? notes - b.targetNotes : b.targetNotes - notes) *
                             b.countCoefficient;
    double const topTerm = static_cast<double>(std::max<std::int64_t>(high - b.top, 0)) * b.topCoefficient;
    double const bottomTerm = static_cast<double>(std::max<std::int64_t>(b.bottom - low, 0)) * b.bottomCoefficient;
    // The final mean lies between these sums over the note count; its least distance from middle.
    std::int64_t const least = sum + m_restLowestSum[position];
    std::int64_t const most = sum + m_restHighestSum[position];
    std::int64_t const middleSum = b.middle * notes;
    // Example: middle 60 with 3 notes gives middleSum 180; if least is 195, gap is 15, so the mean
    // is at least 5 away from middle.
    std::int64_t const gap = middleSum < least ? least - middleSum : middleSum > most ? middleSum - most : 0;
    double const middleTerm = static_cast<double>(gap) / static_cast<double>(notes) * b.middleCoefficient;
    double const best = countTerm + topTerm + bottomTerm + middleTerm;
    double const margin =
        1e-9 * (1.0 + std::fabs(countTerm) + std::fabs(topTerm) + std::fabs(bottomTerm) + std::fabs(middleTerm));
    // A branch is cut off only when even its best case, plus the rounding margin, stays strictly
    // below the threshold.
    return best + margin < threshold;
}

void PitchClassPlacer::place(std::vector<int> const& pitchClasses, std::vector<std::int64_t> const& bases,
                             PlacementWindow const& window, PlacementBudget& budget, PlacementSink const& emit) {
    if (pitchClasses.empty() || budget.exhausted) return;
    // Setup costs one step per position plus one per candidate note: 4 pitch classes over 5 bases
    // cost 24 steps.
    std::uint64_t const setup = static_cast<std::uint64_t>(pitchClasses.size()) * (bases.size() + 1);
    if (budget.stepsLeft < setup) {
        budget.stepsLeft = 0;
        budget.exhausted = true;
        return;
    }
    budget.stepsLeft -= setup;
    m_window = window;
    m_budget = &budget;
    m_emit = &emit;
    m_stopped = false;
    if (!prepare(pitchClasses, bases)) return;
    // With a note below, the sum and both span ends start at it, so spans and the mean include it.
    if (m_window.below) {
        m_sum = *m_window.below;
        descend(0, *m_window.below, *m_window.below);
    } else {
        m_sum = 0;
        descend(0, kNone, -kNone);
    }
}

void PitchClassPlacer::descend(std::size_t position, std::int64_t low, std::int64_t high) {
    if (position == m_count) {
        finish();
        return;
    }
    int const previous = m_previousSame[position];
    Option const* const options = &m_options[position * m_stride];
    for (std::size_t k = 0; k < m_optionCount[position]; ++k) {
        // Every option tried costs one step, including those skipped just after.
        if (m_budget->stepsLeft == 0) {
            m_budget->exhausted = true;
            m_stopped = true;
            return;
        }
        --m_budget->stepsLeft;
        Option const& option = options[k];
        std::int64_t const note = option.note;
        if (m_used[option.used]) continue;
        // Equal pitch classes must take strictly higher notes than their earlier twin, so each
        // note set is reached only once.
        if (previous >= 0 && note <= m_chosen[previous]) continue;
        std::int64_t const newLow = std::min(low, note);
        std::int64_t const newHigh = std::max(high, note);
        if (newHigh - newLow > m_window.maxSpan) {
            if (note > high) break;  // options rise, so every later one is farther above
            continue;
        }
        // If even the farthest notes the remaining positions could take cannot stretch the span to
        // minSpan, this branch cannot succeed.
        std::int64_t const reachLow = std::min(newLow, m_suffixLow[position + 1]);
        std::int64_t const reachHigh = std::max(newHigh, m_suffixHigh[position + 1]);
        if (reachHigh - reachLow < m_window.minSpan) continue;
        // Nothing left to place can go below newLow: the lowest note is settled.
        if (reachLow == newLow && !lowestAllowed(newLow)) continue;
        if (m_window.bound && hopeless(position + 1, newLow, newHigh, m_sum + note)) {
            m_pruned = true;
            continue;
        }
        // State is set before the recursion and undone right after, so sibling options see the
        // same used flags and sum.
        m_chosen[position] = note;
        m_used[option.used] = 1;
        m_sum += note;
        descend(position + 1, newLow, newHigh);
        m_sum -= note;
        m_used[option.used] = 0;
        if (m_stopped) return;
    }
}

bool PitchClassPlacer::lowestAllowed(std::int64_t note) const {
    // Adding 12 before the second modulo maps negative notes correctly: -1 gives pitch class 11.
    auto const pc = static_cast<unsigned>(((note % 12) + 12) % 12);
    return (m_window.lowestMask >> pc) & 1u;
}

void PitchClassPlacer::finish() {
    m_sorted.assign(m_chosen.begin(), m_chosen.end());
    std::sort(m_sorted.begin(), m_sorted.end());
    // The span and the lowest pitch class are measured from the note below when there is one.
    std::int64_t const lowest = m_window.below ? std::min(*m_window.below, m_sorted.front()) : m_sorted.front();
    std::int64_t const span = m_sorted.back() - lowest;
    if (span < m_window.minSpan || span > m_window.maxSpan || !lowestAllowed(lowest)) return;
    m_voicing.assign(m_sorted.begin(), m_sorted.end());
    // A false return from the sink ends the whole search through m_stopped.
    if (!(*m_emit)(m_voicing)) m_stopped = true;
}

void placePitchClasses(std::vector<int> const& pitchClasses, std::vector<std::int64_t> const& bases,
                       PlacementWindow const& window, PlacementBudget& budget, PlacementSink const& emit) {
    // A fresh placer per call, so its buffers and pruned flag do not outlive this call.
    PitchClassPlacer placer;
    placer.place(pitchClasses, bases, window, budget, emit);
}

}  // namespace tonquill::detail
