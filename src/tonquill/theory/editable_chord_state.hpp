// A chord quality taken apart into six component codes, and the edits the modifier buttons make.
// Called by the chord modifiers (available buttons, applying a selection).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// Codes (tone in semitones above the root / modifier id):
//   third      0 major (4) third-major, 1 minor (3) third-minor, 2 sus2 (2), 3 sus4 (5)
//   fifth      0 perfect (7), 1 flat (6), 2 sharp (8)
//   seventh    0 none, 1 minor (10) seventh-flat7, 2 major (11) seventh-major7, 3 dim (9) seventh-dim7
//   ninth      0 none, 1 add9 (14, no seventh), 2 b9 (13), 3 b9+#9, 4 9 (14 with a 7th or 6th), 5 #9
//   eleventh   0 none, 1 add11 (17, no seventh), 2 b11 (16), 3 11 (17 with a seventh), 4 #11 (18)
//   thirteenth 0 none, 1 sixth (9) or add13 (21 without a ninth), 2 b13 (20), 3 13 (21 with a ninth)
// "sixth-6" and "thirteenth-add13" both select thirteenth 1; which one shows depends on the seventh.
struct EditableChordState {
    std::uint8_t third = 0;
    std::uint8_t fifth = 0;
    std::uint8_t seventh = 0;
    std::uint8_t ninth = 0;
    std::uint8_t eleventh = 0;
    std::uint8_t thirteenth = 0;
    std::optional<PitchClass> slashBass;
    bool altered = false;     // the symbol held "alt"; informational only
    std::string symbol;       // the quality the state was parsed from
    bool keepSymbol = false;  // serialise back to `symbol` while it still names a quality
    friend bool operator==(EditableChordState const&, EditableChordState const&) = default;
};

EditableChordState parseEditableChordState(Chord const& chord);
// Applies the selected modifier ids; the result is normalised and forgets the parsed symbol.
EditableChordState applyModifierSelection(EditableChordState const& state,
                                          std::vector<std::string> const& selectedIds);
// Reconciles the upper codes with the presence of a seventh or a sixth.
EditableChordState normalizeEditableChordState(EditableChordState state);
// "000000" for a major triad, "113000" for a diminished seventh; codes as they stand.
std::string editableChordStateKey(EditableChordState const& state);
// The quality symbol of the state, or empty when its codes name no quality.
std::optional<std::string> serializeEditableChordState(EditableChordState const& state);
// Modifier ids the state shows as active: third, fifth, seventh, ninth, eleventh, thirteenth
// or sixth, then "slash".
std::vector<std::string> projectedActiveModifierIds(EditableChordState const& state);
// Whether the first occurrence of number in symbol stands unaltered: not after "#", "b" or
// "add", and "11" not after "add9". "9" is plain in "m9" and "69", not in "b9" or "add9".
bool hasPlainExtension(std::string const& symbol, std::string const& number);

}  // namespace tonquill
