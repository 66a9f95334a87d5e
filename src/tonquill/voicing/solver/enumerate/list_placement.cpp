#include "tonquill/voicing/solver/enumerate/list_placement.hpp"

#include <algorithm>
#include <bit>
#include <iterator>
#include <cmath>
#include <limits>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/solver/score/roughness.hpp"

namespace tonquill::detail {

namespace {

constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
// Notes of chord pitch classes on the clipped grid lie in -12..143: used flags index them directly.
constexpr std::int64_t kDirectLow = -64;
constexpr std::int64_t kDirectSize = 256;

// Per note: the most energy it can share with every other note (pairs a whole number of octaves
// apart), so a note added to any voicing adds at most its own energy and twice this.
struct SharedEnergy {
    double most[kHarmonicTableNotes] = {};
};

SharedEnergy const& sharedEnergy(NoteRoughnessTables const& t) {
    static SharedEnergy const table = [&] {
        SharedEnergy shared;
        for (int m = 0; m < kHarmonicTableNotes; ++m) {
            for (int n = 0; n < kHarmonicTableNotes; ++n) {
                if (n != m) shared.most[m] += t.crossEnergy[m][n];
            }
        }
        return shared;
    }();
    return table;
}

bool tabled(std::int64_t note) { return note >= 0 && note < kHarmonicTableNotes; }

}  // namespace

void PitchClassPlacer::prepareRoughness() {
    m_roughness = false;
    PlacementBound const* b = m_window.bound;
    auto const notes = m_count + (m_window.below ? 1 : 0);
    if (!b || !(b->roughnessCoefficient < 0.0) || notes < 2) return;
    NoteRoughnessTables const* t = noteRoughnessTables();
    if (!t) return;
    if (m_window.below && !tabled(*m_window.below)) return;
    for (std::size_t i = 0; i < m_count; ++i) {
        for (std::size_t k = 0; k < m_optionCount[i]; ++k) {
            if (!tabled(m_rows[i][k].note)) return;
        }
    }
    SharedEnergy const& shared = sharedEnergy(*t);
    m_restLeastNumerator.assign(m_count + 1, 0.0);
    m_restMostEnergy.assign(m_count + 1, 0.0);
    for (std::size_t i = m_count; i-- > 0;) {
        double least = std::numeric_limits<double>::infinity();
        double most = 0.0;
        for (std::size_t k = 0; k < m_optionCount[i]; ++k) {
            auto const note = static_cast<std::size_t>(m_rows[i][k].note);
            least = std::min(least, t->selfNumerator[note]);
            most = std::max(most, t->selfEnergy[note] + 2.0 * shared.most[note]);
        }
        m_restLeastNumerator[i] = m_restLeastNumerator[i + 1] + least;
        m_restMostEnergy[i] = m_restMostEnergy[i + 1] + most;
    }
    m_roughnessTables = t;
    m_roughness = true;
}

std::size_t PitchClassPlacer::fillRow(Option* row, int pc, std::vector<std::int64_t> const& bases, std::int64_t low,
                    std::int64_t high, bool& direct) {
    std::size_t count = 0;
    for (std::int64_t base : bases) {
        std::int64_t const note = base + pc;
        if (note < low) continue;
        if (note > high) break;  // bases ascend
        if (note < kDirectLow || note >= kDirectLow + kDirectSize) direct = false;
        // The direct offset; replaced when the notes do not fit the table.
        row[count++] = {static_cast<std::size_t>(note - kDirectLow), note};
    }
    return count;
}

PitchClassPlacer::WindowRows& PitchClassPlacer::windowRows(std::vector<std::int64_t> const& bases) {
    if (m_rowBases.size() != bases.size() || !std::equal(bases.begin(), bases.end(), m_rowBases.begin())) {
        m_rowBases.assign(bases.begin(), bases.end());
        for (WindowRows& rows : m_windowRows) {
            rows.built = 0;
            rows.options.resize(12 * bases.size());
        }
        m_basesOneClass = std::all_of(bases.begin(), bases.end(), [&](std::int64_t base) {
            return pitchClassOfSemitones(base) == pitchClassOfSemitones(bases.front());
        });
    }
    // A set whose rows are still unbuilt serves any window, so stale bounds do no harm.
    for (WindowRows& rows : m_windowRows) {
        if (rows.low == m_window.low && rows.high == m_window.high) return rows;
    }
    WindowRows& rows = m_windowRows[m_nextWindowRows];
    m_nextWindowRows = (m_nextWindowRows + 1) % kWindowRowSets;
    rows.low = m_window.low;
    rows.high = m_window.high;
    rows.built = 0;
    rows.offTable = 0;
    return rows;
}

bool PitchClassPlacer::prepare(std::vector<int> const& pitchClasses, std::vector<std::int64_t> const& bases) {
    std::size_t const count = pitchClasses.size();
    m_count = count;
    m_stride = bases.size();
    // The buffers only grow (every entry is written before it is read); positions index them through
    // plain pointers below, which the compiler need not reload after each store.
    if (m_positionCapacity < count || m_options.size() < count * m_stride) {
        m_positionCapacity = std::max(m_positionCapacity, count);
        std::size_t const size = m_positionCapacity + 1;
        if (m_options.size() < size * m_stride) m_options.resize(size * m_stride);
        m_rows.resize(size);
        m_optionCount.resize(size);
        m_previousSame.resize(size);
        m_laterSame.resize(size);
        m_freeEnd.resize(size);
        m_suffixLow.resize(size);
        m_suffixHigh.resize(size);
        m_chosen.resize(size);
        m_sorted.resize(size);
        m_levels.resize(size);
    }
    m_voicing.resize(count);  // passed on whole: exactly one note per position

    WindowRows& rows = windowRows(bases);
    Option const** const rowOf = m_rows.data();
    std::size_t* const optionCount = m_optionCount.data();
    int* const previousSame = m_previousSame.data();
    std::size_t* const laterSame = m_laterSame.data();
    int const* const pcs = pitchClasses.data();
    bool ownDirect = true;
    bool classesInRange = true;
    std::uint16_t classes = 0;  // bit per class 0-11 met so far
    std::int64_t const low = m_window.low;
    std::int64_t const high = m_window.high;
    // Latest position of each pitch class 0-11 met so far (others are looked up backwards).
    int latest[12];
    for (std::size_t i = 0; i < count; ++i) {
        int const pc = pcs[i];
        laterSame[i] = 0;
        if (pc >= 0 && pc < 12) {
            auto const bit = static_cast<std::uint16_t>(1u << pc);
            Option* const row = &rows.options[static_cast<std::size_t>(pc) * m_stride];
            if ((rows.built & bit) == 0) {
                bool rowDirect = true;
                rows.count[pc] = fillRow(row, pc, bases, low, high, rowDirect);
                rows.built |= bit;
                if (!rowDirect) rows.offTable |= bit;
            }
            rowOf[i] = row;
            optionCount[i] = rows.count[pc];
            previousSame[i] = (classes & bit) != 0 ? latest[pc] : -1;
            latest[pc] = static_cast<int>(i);
            classes |= bit;
        } else {
            classesInRange = false;
            Option* const row = &m_options[i * m_stride];
            rowOf[i] = row;
            optionCount[i] = fillRow(row, pc, bases, low, high, ownDirect);
            previousSame[i] = -1;
            for (std::size_t j = i; j-- > 0;) {
                if (pcs[j] == pc) {
                    previousSame[i] = static_cast<int>(j);
                    break;
                }
            }
        }
        if (optionCount[i] == 0) return false;
    }
    bool const direct = ownDirect && (rows.offTable & classes) == 0;
    // Classes 0-11 on bases of one class never meet on a note, and equal classes take rising notes.
    m_checkUsed = !(classesInRange && m_basesOneClass);
    m_direct = direct;
    if (direct) {
        // Every placement clears the flags it set, so a table left by a direct one is clean.
        if (!m_usedDirectClean) m_used.assign(kDirectSize, 0);
        m_usedDirectClean = true;
    } else {
        // Own copies of the rows, indexed into the distinct notes of this placement.
        for (std::size_t i = 0; i < m_count; ++i) {
            Option* const own = &m_options[i * m_stride];
            if (m_rows[i] != own) std::copy_n(m_rows[i], m_optionCount[i], own);
            m_rows[i] = own;
        }
        m_notes.clear();
        for (std::size_t i = 0; i < m_count; ++i) {
            for (std::size_t k = 0; k < m_optionCount[i]; ++k) m_notes.push_back(m_rows[i][k].note);
        }
        std::sort(m_notes.begin(), m_notes.end());
        m_notes.erase(std::unique(m_notes.begin(), m_notes.end()), m_notes.end());
        m_usedDirectClean = false;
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
    // The reach only matters for a least span, a lowest-note rule or a bound.
    // The same backward pass counts each position's later repeats.
    m_reachMatters = m_window.minSpan > 0 || !m_anyLowest || m_window.bound;
    if (m_reachMatters) {
        std::int64_t* const suffixLow = m_suffixLow.data();
        std::int64_t* const suffixHigh = m_suffixHigh.data();
        std::int64_t reachLow = kNone;
        std::int64_t reachHigh = -kNone;
        suffixLow[count] = reachLow;
        suffixHigh[count] = reachHigh;
        std::size_t* const freeEnd = m_freeEnd.data();
        for (std::size_t i = count; i-- > 0;) {
            // Later positions are done: this one's repeats are counted.
            freeEnd[i] = optionCount[i] > laterSame[i] ? optionCount[i] - laterSame[i] : 0;
            if (previousSame[i] >= 0) laterSame[static_cast<std::size_t>(previousSame[i])] = laterSame[i] + 1;
            reachLow = std::min(reachLow, rowOf[i][0].note);
            reachHigh = std::max(reachHigh, rowOf[i][optionCount[i] - 1].note);
            suffixLow[i] = reachLow;
            suffixHigh[i] = reachHigh;
        }
    } else {
        for (std::size_t i = count; i-- > 0;) {
            if (previousSame[i] >= 0) laterSame[static_cast<std::size_t>(previousSame[i])] = laterSame[i] + 1;
        }
    }
    if (m_window.bound) {
        // Only the bound reads these.
        m_restLowestSum.assign(m_count + 1, 0);
        m_restHighestSum.assign(m_count + 1, 0);
        for (std::size_t i = m_count; i-- > 0;) {
            m_restLowestSum[i] = m_restLowestSum[i + 1] + m_rows[i][0].note;
            m_restHighestSum[i] = m_restHighestSum[i + 1] + m_rows[i][m_optionCount[i] - 1].note;
        }
        PlacementBound const& b = *m_window.bound;
        auto const notes = static_cast<std::int64_t>(m_count) + (m_window.below ? 1 : 0);
        m_countTerm = static_cast<double>(notes > b.targetNotes ? notes - b.targetNotes : b.targetNotes - notes) *
                      b.countCoefficient;
    }
    m_roughness = false;
    if (m_window.bound) prepareRoughness();
    return true;
}

bool PitchClassPlacer::hopeless(std::size_t position, std::int64_t low, std::int64_t second, std::int64_t high,
                                std::int64_t sum, double numerator, double energy) const {
    PlacementBound const& b = *m_window.bound;
    double const threshold = *b.threshold;
    if (!(threshold > -std::numeric_limits<double>::infinity())) return false;
    auto const notes = static_cast<std::int64_t>(m_count) + (m_window.below ? 1 : 0);
    double const countTerm = m_countTerm;
    double const topTerm = static_cast<double>(std::max<std::int64_t>(high - b.top, 0)) * b.topCoefficient;
    double const bottomTerm = static_cast<double>(std::max<std::int64_t>(b.bottom - low, 0)) * b.bottomCoefficient;
    // The final mean lies between these sums over the note count; its least distance from middle.
    std::int64_t const least = sum + m_restLowestSum[position];
    std::int64_t const most = sum + m_restHighestSum[position];
    std::int64_t const middleSum = b.middle * notes;
    std::int64_t const gap = middleSum < least ? least - middleSum : middleSum > most ? middleSum - most : 0;
    double const middleTerm = static_cast<double>(gap) / static_cast<double>(notes) * b.middleCoefficient;
    double registerBest = countTerm + topTerm + bottomTerm + middleTerm;
    double registerSize = 1.0 + std::fabs(countTerm) + std::fabs(topTerm) + std::fabs(bottomTerm) + std::fabs(middleTerm);
    if (registerBest + 1e-9 * registerSize < threshold) return true;
    if (m_roughness) {
        // Every share is >= 0: the final numerator is at least the one so far plus each later
        // note's own share, the final energy at most the one so far plus the most each can add.
        // The factor leaves room for summing in another order, as the roughness floor does.
        double const least = (numerator + m_restLeastNumerator[position]) / (energy + m_restMostEnergy[position]) *
                             (1.0 - 1e-9);
        double const roughnessTerm = least * b.roughnessCoefficient;
        registerBest += roughnessTerm;
        registerSize += std::fabs(roughnessTerm);
        if (registerBest + 1e-9 * registerSize < threshold) return true;
    }
    if (!b.shapeCeiling) return false;
    // Later notes can still go below the lowest note so far only from positions whose lowest
    // option lies below it; the same for the second-lowest.
    std::int64_t const restLow = m_suffixLow[position];
    PlacementShape shape;
    shape.notes = notes;
    shape.lowestSettled = low <= restLow;
    shape.lowest = low;
    shape.hasSecond = second != kNone;
    shape.secondSettled = shape.hasSecond && second <= restLow;
    shape.second = second;
    shape.spanFloor = high - low;
    double const rest = b.shapeCeiling(b.shapeContext, shape);
    double const best = registerBest + rest;
    return best + 1e-9 * (registerSize + std::fabs(rest)) < threshold;
}

void PitchClassPlacer::place(std::vector<int> const& pitchClasses, std::vector<std::int64_t> const& bases,
                             PlacementWindow const& window, PlacementBudget& budget, PlacementSink const& emit,
                             PlacementCollector const* collect) {
    if (!chargeSetup(pitchClasses.size(), bases.size(), budget)) return;
    m_window = window;
    m_budget = &budget;
    m_emit = &emit;
    m_collect = window.below ? collect : nullptr;
    m_stopped = false;
    m_anyLowest = (window.lowestMask & 0x0FFF) == 0x0FFF;
    if (!prepare(pitchClasses, bases)) return;
    try {
        run();
    } catch (...) {
        m_usedDirectClean = false;  // the sink left flags set on its way out
        throw;
    }
}

void PitchClassPlacer::run() {
    if (!m_window.bound) {
        // Without a bound neither the roughness nor the sums are read: the lean walk suffices.
        std::int64_t const low = m_window.below ? *m_window.below : kNone;
        std::int64_t const high = m_window.below ? *m_window.below : -kNone;
        // Uncounted exactly when cut-offs are allowed (walkPlain relies on it).
        if (m_cutOffs) {
            walkPlainFrom<false>(low, high);
        } else {
            walkPlainFrom<true>(low, high);
        }
        return;
    }
    if (m_window.below) {
        m_sum = *m_window.below;
        double numerator = 0.0;
        double energy = 0.0;
        if (m_roughness) {
            auto const below = static_cast<std::size_t>(*m_window.below);
            numerator = m_roughnessTables->selfNumerator[below];
            energy = m_roughnessTables->selfEnergy[below];
        }
        descend(0, *m_window.below, kNone, *m_window.below, numerator, energy);
    } else {
        m_sum = 0;
        descend(0, kNone, kNone, -kNone, 0.0, 0.0);
    }
}

void PitchClassPlacer::descend(std::size_t position, std::int64_t low, std::int64_t second, std::int64_t high,
                               double numerator, double energy) {
    if (position == m_count) {
        finish();
        return;
    }
    int const previous = m_previousSame[position];
    Option const* const options = m_rows[position];
    for (std::size_t k = 0; k < m_optionCount[position]; ++k) {
        if (m_budget->stepsLeft == 0) {
            m_budget->exhausted = true;
            m_stopped = true;
            return;
        }
        --m_budget->stepsLeft;
        Option const& option = options[k];
        std::int64_t const note = option.note;
        if (m_checkUsed && m_used[option.used]) continue;
        if (previous >= 0 && note <= m_chosen[previous]) continue;
        std::int64_t const newLow = std::min(low, note);
        std::int64_t const newSecond = note < low ? low : std::min(second, note);
        std::int64_t const newHigh = std::max(high, note);
        if (newHigh - newLow > m_window.maxSpan) {
            if (note > high) break;  // options rise, so every later one is farther above
            continue;
        }
        std::int64_t const reachLow = std::min(newLow, m_suffixLow[position + 1]);
        std::int64_t const reachHigh = std::max(newHigh, m_suffixHigh[position + 1]);
        if (reachHigh - reachLow < m_window.minSpan) continue;
        // Nothing left to place can go below newLow: the lowest note is settled.
        if (reachLow == newLow && !lowestAllowed(newLow)) continue;
        double newNumerator = numerator;
        double newEnergy = energy;
        if (m_roughness) {
            auto const n = static_cast<std::size_t>(note);
            double const* crossNumerator = m_roughnessTables->crossNumerator[n];
            double const* crossEnergy = m_roughnessTables->crossEnergy[n];
            newNumerator += m_roughnessTables->selfNumerator[n];
            newEnergy += m_roughnessTables->selfEnergy[n];
            if (m_window.below) {
                auto const below = static_cast<std::size_t>(*m_window.below);
                newNumerator += crossNumerator[below];
                newEnergy += 2.0 * crossEnergy[below];
            }
            for (std::size_t j = 0; j < position; ++j) {
                auto const other = static_cast<std::size_t>(m_chosen[j]);
                newNumerator += crossNumerator[other];
                newEnergy += 2.0 * crossEnergy[other];
            }
        }
        if (m_window.bound && hopeless(position + 1, newLow, newSecond, newHigh, m_sum + note, newNumerator, newEnergy)) {
            m_pruned = true;
            continue;
        }
        m_chosen[position] = note;
        if (m_checkUsed) m_used[option.used] = 1;
        m_sum += note;
        if (position + 1 == m_count) {
            finish();
        } else {
            descend(position + 1, newLow, newSecond, newHigh, newNumerator, newEnergy);
        }
        m_sum -= note;
        if (m_checkUsed) m_used[option.used] = 0;
        if (m_stopped) return;
    }
}

// kCounted: every option tried costs the budget a step (without cut-offs the budget may run out;
// with them it cannot, so nothing is counted). kCheckUsed: two positions may meet on one note.
// kReach: the span and lowest-note rules can cut a branch off before it completes.
// kReachAtEntry (uncounted only, the note below settling the lowest note, any lowest class, the
// window within maxSpan of that note): no option breaks the span limit, and the least-span
// cut-off rejects just the options below one note at each position, which are passed over on
// entering it instead of tested one by one.
template <bool kCounted, bool kCheckUsed, bool kReach, bool kReachAtEntry, bool kMask>
void PitchClassPlacer::walkPlain(std::int64_t low, std::int64_t high) {
    PlacementBudget& budget = *m_budget;
    Level* const levels = m_levels.data();
    Option const* const* const rows = m_rows.data();
    std::int64_t* const chosen = m_chosen.data();
    std::int64_t const* const suffixLow = m_suffixLow.data();
    std::int64_t const* const suffixHigh = m_suffixHigh.data();
    char* const used = m_used.data();
    bool const anyLowest = m_anyLowest;
    std::size_t const lastPosition = m_count - 1;
    std::int64_t const minSpan = m_window.minSpan;
    std::int64_t const maxSpan = m_window.maxSpan;
    std::int64_t const maskLow = m_window.low;
    auto const choose = [&](Option const& option, bool take) {
        if constexpr (kCheckUsed) used[option.used] = take ? 1 : 0;
    };
    // Stopping: the choices still held are taken back, as returning through each level would.
    auto const stop = [&](std::size_t held) {
        for (std::size_t p = 0; p < held; ++p) choose(rows[p][levels[p].k], false);
        m_stopped = true;
    };
    // Enters a position: an equal pitch class earlier in the list holds its note meanwhile, and the
    // options at or below it are passed over at one step each, as the loop would pass them.
    auto const enter = [&](std::size_t position, std::int64_t enteredLow, std::int64_t enteredHigh,
                           std::uint64_t enteredMask) {
        Level& level = levels[position];
        level.low = enteredLow;
        level.high = enteredHigh;
        if constexpr (kMask) level.mask = enteredMask;
        int const previous = m_previousSame[position];
        Option const* const options = rows[position];
        std::size_t const count = m_optionCount[position];
        std::size_t const later = m_laterSame[position];
        // Cut-offs are allowed exactly when steps go uncounted.
        level.end = kCounted ? count : (count > later ? count - later : 0);
        std::size_t first = 0;
        if (previous >= 0) {
            std::int64_t const above = chosen[previous];
            while (first < level.end && options[first].note <= above) ++first;
        }
        if constexpr (kReachAtEntry) {
            // The lowest note is `low` throughout: the span reaches minSpan once the highest
            // note so far, any later option or this one reaches low + minSpan.
            if (std::max(enteredHigh, suffixHigh[position + 1]) - low < minSpan) {
                while (first < level.end && options[first].note - low < minSpan) ++first;
            }
        }
        if constexpr (kCounted) {
            if (budget.stepsLeft < first) {
                budget.stepsLeft = 0;
                budget.exhausted = true;
                return false;
            }
            budget.stepsLeft -= first;
        }
        level.k = first;
        return true;
    };
    if (!enter(0, low, high, 0)) {
        stop(0);
        return;
    }
    std::size_t position = 0;
    while (true) {
        Level& level = levels[position];
        if (level.k == level.end) {
            if (position == 0) return;
            --position;
            choose(rows[position][levels[position].k], false);
            ++levels[position].k;
            continue;
        }
        if constexpr (kCounted) {
            if (budget.stepsLeft == 0) {
                budget.exhausted = true;
                stop(position);
                return;
            }
            --budget.stepsLeft;
        }
        Option const& option = rows[position][level.k];
        std::int64_t const note = option.note;
        if constexpr (kCheckUsed) {
            if (used[option.used]) {
                ++level.k;
                continue;
            }
        }
        std::int64_t const newLow = std::min(level.low, note);
        std::int64_t const newHigh = std::max(level.high, note);
        // With kReachAtEntry the window ends within maxSpan of the note below (see walkPlainFrom).
        if (!kReachAtEntry && newHigh - newLow > maxSpan) {
            // Options rise, so past the top every later one is farther above.
            level.k = note > level.high ? level.end : level.k + 1;
            continue;
        }
        if constexpr (kReach) {
            std::int64_t const reachLow = std::min(newLow, suffixLow[position + 1]);
            std::int64_t const reachHigh = std::max(newHigh, suffixHigh[position + 1]);
            // Nothing left to place can go below newLow when it is the reach: the lowest note is settled.
            if (reachHigh - reachLow < minSpan || (!anyLowest && reachLow == newLow && !lowestAllowed(newLow))) {
                ++level.k;
                continue;
            }
        }
        chosen[position] = note;
        choose(option, true);
        std::uint64_t const mask = kMask ? level.mask | (std::uint64_t{1} << (note - maskLow)) : 0;
        if (position == lastPosition) {
            if constexpr (kMask) {
                // Over the note below, the entry skips leave only placements the rules keep.
                finishMask<!kReachAtEntry>(mask);
            } else {
                finish();
            }
            choose(option, false);
            if (m_stopped) {
                stop(position);
                return;
            }
            ++level.k;
            continue;
        }
        if (!enter(position + 1, newLow, newHigh, mask)) {
            stop(position + 1);
            return;
        }
        ++position;
    }
}

template <bool kCounted, bool kCheckUsed, bool kReach, bool kReachAtEntry>
void PitchClassPlacer::walkPlainMasked(std::int64_t low, std::int64_t high) {
    // Every option lies in the window, so its notes fit the bits when it is narrow enough.
    if (m_window.high - m_window.low < 64) {
        walkPlain<kCounted, kCheckUsed, kReach, kReachAtEntry, true>(low, high);
    } else {
        walkPlain<kCounted, kCheckUsed, kReach, kReachAtEntry, false>(low, high);
    }
}

template <bool kCounted>
void PitchClassPlacer::walkPlainFrom(std::int64_t low, std::int64_t high) {
    if (m_checkUsed) {
        walkPlainMasked<kCounted, true, true, false>(low, high);
    } else if (!m_reachMatters) {
        walkPlainMasked<kCounted, false, false, false>(low, high);
    } else if (!kCounted && m_window.below && *m_window.below < m_window.low && m_anyLowest &&
               m_window.high - *m_window.below <= m_window.maxSpan) {
        if (m_window.high - m_window.low < 64) {
            walkAbove();
        } else {
            walkPlain<kCounted, false, false, true, false>(low, high);
        }
    } else {
        walkPlainMasked<kCounted, false, true, false>(low, high);
    }
}

void PitchClassPlacer::walkAbove() {
    Level* const levels = m_levels.data();
    Option const* const* const rows = m_rows.data();
    std::size_t const* const freeEnd = m_freeEnd.data();
    int const* const previousSame = m_previousSame.data();
    std::int64_t const* const suffixHigh = m_suffixHigh.data();
    std::size_t const lastPosition = m_count - 1;
    std::int64_t const below = *m_window.below;
    // Every placement must reach this note: the least span above the note below.
    std::int64_t const reach = below + m_window.minSpan;
    std::int64_t const maskLow = m_window.low;
    // The options a position may take: past the note an equal pitch class earlier in the list holds
    // (the same row, so past its index), short of the notes its later repeats need, and from the
    // reach up when nothing else can reach it.
    auto const span = [&](std::size_t position, std::int64_t high, std::size_t& first, std::size_t& end) {
        end = freeEnd[position];
        first = 0;
        if (int const previous = previousSame[position]; previous >= 0) {
            first = std::min(levels[previous].k + 1, end);
        }
        if (std::max(high, suffixHigh[position + 1]) < reach) {
            Option const* const options = rows[position];
            while (first < end && options[first].note < reach) ++first;
        }
    };
    // The last position's options each complete a placement: its notes come out of the bits sorted.
    auto const complete = [&](std::uint64_t mask, std::int64_t high) {
        std::size_t first = 0;
        std::size_t end = 0;
        span(lastPosition, high, first, end);
        Option const* const options = rows[lastPosition];
        for (std::size_t k = first; k < end; ++k) {
            std::uint64_t bits = mask | (std::uint64_t{1} << (options[k].note - maskLow));
            if (m_collect && *m_collect->kept < m_collect->limit) {
                int* out = m_collect->voicings->room(m_count + 1);
                *out++ = static_cast<int>(below);
                for (; bits != 0; bits &= bits - 1) *out++ = static_cast<int>(maskLow + std::countr_zero(bits));
                m_collect->voicings->close(m_count + 1);
                ++*m_collect->kept;
                continue;
            }
            int* out = m_voicing.data();
            for (; bits != 0; bits &= bits - 1) *out++ = static_cast<int>(maskLow + std::countr_zero(bits));
            if (!(*m_emit)(m_voicing)) {
                m_stopped = true;
                return;
            }
        }
    };
    // The position before the last: each of its options completed by the last (its index stays in
    // its level, where a repeat of its class looks).
    auto const completeTwo = [&](std::uint64_t mask, std::int64_t high) {
        std::size_t const position = lastPosition - 1;
        Level& level = levels[position];
        span(position, high, level.k, level.end);
        Option const* const options = rows[position];
        for (; level.k < level.end; ++level.k) {
            std::int64_t const note = options[level.k].note;
            complete(mask | (std::uint64_t{1} << (note - maskLow)), std::max(high, note));
            if (m_stopped) return;
        }
    };
    if (lastPosition == 0) {
        complete(0, below);
        return;
    }
    if (lastPosition == 1) {
        completeTwo(0, below);
        return;
    }
    std::size_t position = 0;
    levels[0].high = below;
    levels[0].mask = 0;
    span(0, below, levels[0].k, levels[0].end);
    while (true) {
        Level& level = levels[position];
        if (level.k == level.end) {
            if (position == 0) return;
            --position;
            ++levels[position].k;
            continue;
        }
        std::int64_t const note = rows[position][level.k].note;
        std::uint64_t const mask = level.mask | (std::uint64_t{1} << (note - maskLow));
        std::int64_t const high = std::max(level.high, note);
        if (position + 2 == lastPosition) {
            completeTwo(mask, high);
            if (m_stopped) return;
            ++level.k;
            continue;
        }
        ++position;
        Level& next = levels[position];
        next.high = high;
        next.mask = mask;
        span(position, high, next.k, next.end);
    }
}

bool PitchClassPlacer::lowestAllowed(std::int64_t note) const {
    if (m_anyLowest) return true;
    auto const pc = static_cast<unsigned>(pitchClassOfSemitones(note));
    return (m_window.lowestMask >> pc) & 1u;
}

void PitchClassPlacer::finish() {
    // A handful of notes: insertion sort beats keeping them ordered along the walk. Direct notes
    // fit an int, so they are sorted where they are passed on.
    if (m_direct) {
        int* const out = m_voicing.data();
        for (std::size_t i = 0; i < m_count; ++i) {
            auto const note = static_cast<int>(m_chosen[i]);
            std::size_t j = i;
            for (; j > 0 && out[j - 1] > note; --j) out[j] = out[j - 1];
            out[j] = note;
        }
        std::int64_t const lowest = m_window.below ? std::min<std::int64_t>(*m_window.below, out[0]) : out[0];
        std::int64_t const span = out[m_count - 1] - lowest;
        if (span < m_window.minSpan || span > m_window.maxSpan || !lowestAllowed(lowest)) return;
        deliver();
        return;
    }
    std::int64_t* const sorted = m_sorted.data();
    for (std::size_t i = 0; i < m_count; ++i) {
        std::int64_t const note = m_chosen[i];
        std::size_t j = i;
        for (; j > 0 && sorted[j - 1] > note; --j) sorted[j] = sorted[j - 1];
        sorted[j] = note;
    }
    std::int64_t const lowest = m_window.below ? std::min(*m_window.below, sorted[0]) : sorted[0];
    std::int64_t const span = sorted[m_count - 1] - lowest;
    if (span < m_window.minSpan || span > m_window.maxSpan || !lowestAllowed(lowest)) return;
    int* const out = m_voicing.data();
    for (std::size_t i = 0; i < m_count; ++i) out[i] = static_cast<int>(sorted[i]);
    deliver();
}

void PitchClassPlacer::deliver() {
    if (m_collect && *m_collect->kept < m_collect->limit) {
        int* const out = m_collect->voicings->room(m_count + 1);
        out[0] = static_cast<int>(*m_window.below);
        std::copy_n(m_voicing.data(), m_count, out + 1);
        m_collect->voicings->close(m_count + 1);
        ++*m_collect->kept;
        return;
    }
    if (!(*m_emit)(m_voicing)) m_stopped = true;
}

template <bool kCheck>
void PitchClassPlacer::finishMask(std::uint64_t mask) {
    std::int64_t const base = m_window.low;
    if constexpr (kCheck) {
        std::int64_t const first = base + std::countr_zero(mask);
        std::int64_t const last = base + 63 - std::countl_zero(mask);
        std::int64_t const lowest = m_window.below ? std::min(*m_window.below, first) : first;
        std::int64_t const span = last - lowest;
        if (span < m_window.minSpan || span > m_window.maxSpan || !lowestAllowed(lowest)) return;
    }
    int* out = m_voicing.data();
    bool const collecting = m_collect && *m_collect->kept < m_collect->limit;
    if (collecting) {
        out = m_collect->voicings->room(m_count + 1);
        *out++ = static_cast<int>(*m_window.below);
    }
    for (; mask != 0; mask &= mask - 1) *out++ = static_cast<int>(base + std::countr_zero(mask));
    if (collecting) {
        m_collect->voicings->close(m_count + 1);
        ++*m_collect->kept;
        return;
    }
    if (!(*m_emit)(m_voicing)) m_stopped = true;
}

void placePitchClasses(std::vector<int> const& pitchClasses, std::vector<std::int64_t> const& bases,
                       PlacementWindow const& window, PlacementBudget& budget, PlacementSink const& emit) {
    PitchClassPlacer placer;
    placer.place(pitchClasses, bases, window, budget, emit);
}

}  // namespace tonquill::detail
