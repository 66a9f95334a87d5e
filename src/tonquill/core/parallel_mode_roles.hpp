// Chord-tone roles (root, third, fifth, seventh) of intervals and pitch classes, so a slash bass
// can follow its chord through a parallel-mode change. Called by the parallel-mode transform.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

enum class ChordToneRole : std::uint8_t { Root = 0, Third = 1, Fifth = 2, Seventh = 3 };

// By interval mod 12: 0 root; 3, 4 third; 6, 7, 8 fifth; 10, 11 seventh; 9 seventh only in a
// quality starting "dim"; 1, 2, 5 none. Tensions fold the same way (#9 is a third).
std::optional<ChordToneRole> chordToneRoleForInterval(std::int32_t interval, std::string_view qualitySymbol);

// The role of the first interval of the chord's quality that lands on the pitch class.
std::optional<ChordToneRole> chordToneRoleOfPitchClass(Chord const& chord, PitchClass pc);

// The pitch class of the first interval with that role in the quality text (none when the text
// is no known quality or no interval has the role).
std::optional<PitchClass> pitchClassOfChordToneRole(PitchClass root, std::string_view quality, ChordToneRole role);

}  // namespace tonquill
