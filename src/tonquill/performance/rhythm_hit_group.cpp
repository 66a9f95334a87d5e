/*
 * Swings rhythm onsets within their cycle and orders a chord row's hit groups by beat; row
 * compilation calls both while building rhythm steps.
 */
#include "tonquill/performance/rhythm_hit_group.hpp"

#include <algorithm>
#include <cmath>

#include "tonquill/performance/performance_limits.hpp"

namespace tonquill {

double applySwingToBeat(RhythmSection const& rhythm, double beat, double cycleBeats) {
    double const amount = static_cast<double>(rhythm.swing.amount) / 100.0;
    if (amount == 0.0) return beat;
    if (!(cycleBeats > 0.0)) return beat;  // no cycle to swing within
    double const unit = rhythm.swing.mode == "swing8" ? 1.0 : 0.5;
    double const cycleStart = std::floor(beat / cycleBeats) * cycleBeats;
    double const unitStart = unit * std::floor((beat - cycleStart) / unit);
    if (unit + unitStart > cycleBeats + kBeatEpsilon) return beat;
    double const base = cycleStart + unitStart;
    double const local = beat - base;
    double const half = unit / 2.0;
    double const swingPoint = half + (unit / 6.0) * amount;
    // The mapping is piecewise linear. Example: amount 100 with a unit of 1 gives half = 0.5 and
    // swingPoint ≈ 0.667, so beat 0.25 maps to 0.667 × 0.25 / 0.5 ≈ 0.333.
    if (local <= half) return base + swingPoint * local / half;
    return base + swingPoint + (unit - swingPoint) * (local - half) / half;
}

void sortRhythmHitGroups(std::vector<RhythmHitGroup>& groups) {
    // The sort is stable, so groups with equal beats keep the order in which they were gathered.
    std::stable_sort(groups.begin(), groups.end(),
                     [](RhythmHitGroup const& a, RhythmHitGroup const& b) { return a.beat < b.beat; });
}

}  // namespace tonquill
