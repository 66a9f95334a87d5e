// The style-masked rule terms of a unary score, written once for two readers: the scorer, over a
// whole voicing, and the enumeration's bound, over the shape of a placement under way (the terms
// every completion pays at least). Internal to the solver; not installed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/solver/score/scoring_chord_traits.hpp"
#include "tonquill/voicing/solver/vector/compiler.hpp"

namespace tonquill::detail {

constexpr bool isFifthClass(std::int64_t pc) { return pc == 6 || pc == 7 || pc == 8; }

// The pitch class of a note or of an interval between notes, read from a table for values within
// +-1024 (one read instead of a division per rule, and scores take several per candidate); any
// other value the plain way. The same class either way.
inline constexpr std::uint64_t kPitchClassTableReach = 1024;

struct PitchClassTable {
    std::uint8_t of[2 * kPitchClassTableReach] = {};
};

inline constexpr PitchClassTable kPitchClassTable = [] {
    PitchClassTable t;
    for (std::uint64_t at = 0; at < 2 * kPitchClassTableReach; ++at) {
        auto const semitones = static_cast<std::int64_t>(at) - static_cast<std::int64_t>(kPitchClassTableReach);
        t.of[at] = static_cast<std::uint8_t>(pitchClassOfSemitones(semitones));
    }
    return t;
}();

inline int pitchClassOfNote(std::int64_t semitones) {
    std::uint64_t const at = static_cast<std::uint64_t>(semitones) + kPitchClassTableReach;  // wraps, never overflows
    return at < 2 * kPitchClassTableReach ? kPitchClassTable.of[at] : pitchClassOfSemitones(semitones);
}

// A whole voicing: every note known. Its first note is taken as its lowest, its last as its highest.
struct WholeVoicingNotes {
    std::vector<int> const& v;

    std::int64_t count() const { return static_cast<std::int64_t>(v.size()); }
    static constexpr bool lowestSettled() { return true; }
    std::int64_t lowest() const { return v[0]; }
    static constexpr bool hasSecond() { return true; }
    static constexpr bool secondSettled() { return true; }
    std::int64_t second() const { return v[1]; }
    static constexpr bool settled(std::int64_t) { return true; }
    std::int64_t note(std::int64_t i) const { return v[static_cast<std::size_t>(i)]; }
    std::int64_t spanFloor() const { return static_cast<std::int64_t>(v.back()) - v.front(); }
    static constexpr bool topPairSettled() { return true; }
};

// The rule terms, added in one fixed order, so both readers round alike. Over a shape, a term is
// added only once the notes it reads are settled (the low gap and the low cluster read an upper
// bound of the second note, the wide span a floor of the span): with every rule a penalty, the sum
// is then an upper bound of the terms of any completion.
template <typename Notes>
TONQUILL_ALWAYS_INLINE inline double unaryRuleTerms(Notes const& v, UnaryRuleSwitches const& rules,
                                                    VoicerPortOptions const& o,
                                                    ScoringChordTraits const& chord) {
    std::int64_t const n = v.count();
    double q = 0.0;
    bool const bassSettled = n >= 1 && v.lowestSettled();
    bool const bassIsRoot = bassSettled && pitchClassOfNote(v.lowest() - chord.root) == 0;
    bool const secondBounded = bassSettled && n >= 2 && v.hasSecond();
    std::int64_t const lowGap = secondBounded ? v.second() - v.lowest() : 0;
    if (rules.lowInterval.active && secondBounded && lowGap < o.lowIntervalMin) {
        q += static_cast<double>(o.lowIntervalMin - lowGap) * rules.lowInterval.weight;
    }
    if (rules.splitFifth.active && secondBounded && v.secondSettled() && !chord.hasSlashBass &&
        v.second() <= o.splitFifthCeiling && bassIsRoot && chord.hasFifth) {
        if (!isFifthClass(pitchClassOfNote(v.second() - chord.root))) q += rules.splitFifth.weight;
    }
    if (rules.lowCluster.active && secondBounded && v.second() <= o.lowClusterCeiling && lowGap < o.lowClusterMinGap) {
        q += static_cast<double>(o.lowClusterMinGap - lowGap) * rules.lowCluster.weight;
    }
    if (rules.lowTension.active && bassSettled && chord.lowTensionMask != 0) {
        std::int64_t const voices = std::min<std::int64_t>(std::max<std::int64_t>(o.lowTensionVoices, 0), n);
        for (std::int64_t i = 0; i < voices; ++i) {
            if (!v.settled(i)) break;
            int const pc = pitchClassOfNote(v.note(i));
            if ((chord.lowTensionMask & (1u << pc)) == 0) continue;
            if (i == 0 && chord.hasSlashBass && chord.slashBassPitchClass == pc) continue;
            q += rules.lowTension.weight;
        }
    }
    if (o.allowBassChanges && !chord.hasSlashBass && bassSettled) {
        std::int64_t const bass = v.lowest();
        if (rules.nonRootBass.active && !bassIsRoot) q += rules.nonRootBass.weight;
        if (rules.bassInterval.active) {
            switch (pitchClassOfNote(bass - chord.root)) {
                case 6: case 7: case 8: q += o.bassFifthFactor * rules.bassInterval.weight; break;
                case 10: case 11: q += o.bassSeventhFactor * rules.bassInterval.weight; break;
                case 1: case 2: case 5: case 9: q += o.bassOtherFactor * rules.bassInterval.weight; break;
                default: break;  // root or third
            }
        }
        std::int64_t const headroomTop = static_cast<std::int64_t>(o.bottom) + o.nonRootBassHeadroom;
        if (rules.highNonRootBass.active && !bassIsRoot && bass > headroomTop) {
            q += static_cast<double>(bass - headroomTop) * rules.highNonRootBass.weight;
        }
        if (rules.lowRootBass.active && bassIsRoot && bass < o.bottom) {
            q += static_cast<double>(o.bottom - bass) * rules.lowRootBass.weight;
        }
    }
    if (rules.wideSpan.active && n >= 2) {
        std::int64_t const span = v.spanFloor();
        if (span > o.wideSpanLimit) q += static_cast<double>(span - o.wideSpanLimit) * rules.wideSpan.weight;
    }
    if (rules.topGap.active && n == 3 && v.topPairSettled()) {
        std::int64_t const gap = v.note(2) - v.note(1);
        if (gap > o.topGapLimit) q += static_cast<double>(gap - o.topGapLimit) * rules.topGap.weight;
    }
    return q;
}

}  // namespace tonquill::detail
