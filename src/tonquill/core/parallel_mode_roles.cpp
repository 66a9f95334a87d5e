/*
 * Maps intervals to chord-tone roles and back, so a slash bass can keep its role when its chord
 * changes. chordToneRoleOfPitchClass finds the role of a pitch class in the old chord, and
 * pitchClassOfChordToneRole finds the tone with that role in a new quality. Both scan the
 * quality's intervals in order and stop at the first match.
 */
#include "tonquill/core/parallel_mode_roles.hpp"

#include "tonquill/theory/pitch.hpp"

namespace tonquill {

std::optional<ChordToneRole> chordToneRoleForInterval(std::int32_t interval, std::string_view qualitySymbol) {
    switch (pitchClassOfSemitones(interval)) {
        case 0:
            return ChordToneRole::Root;
        case 3:
        case 4:
            return ChordToneRole::Third;
        case 6:
        case 7:
        case 8:
            return ChordToneRole::Fifth;
        case 10:
        case 11:
            return ChordToneRole::Seventh;
        case 9:
            // Nine semitones is a seventh only in a quality starting "dim"; elsewhere it has no
            // role.
            if (qualitySymbol.starts_with("dim")) return ChordToneRole::Seventh;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<ChordToneRole> chordToneRoleOfPitchClass(Chord const& chord, PitchClass pc) {
    for (int const interval : chord.quality.intervals) {
        // Both sides are reduced mod 12, so an interval above the octave such as 14 can match the
        // pitch class.
        if ((chord.root + interval) % 12 == pc % 12) return chordToneRoleForInterval(interval, chord.quality.symbol);
    }
    return std::nullopt;
}

std::optional<PitchClass> pitchClassOfChordToneRole(PitchClass root, std::string_view quality, ChordToneRole role) {
    auto const parsed = ChordQuality::fromSymbol(quality);
    if (!parsed) return std::nullopt;
    for (int const interval : parsed->intervals) {
        if (chordToneRoleForInterval(interval, parsed->symbol) == role) {
            return static_cast<PitchClass>((root + interval) % 12);
        }
    }
    return std::nullopt;
}

}  // namespace tonquill
