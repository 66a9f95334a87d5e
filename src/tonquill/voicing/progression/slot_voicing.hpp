// Per-slot MIDI and display metadata for progression voicing: the display list of a plain slot, the
// rendering of an automatic voice-leading result or manual list, and the note labels. Called by progression voicing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/voicing/progression/auto_voice_leading.hpp"
#include "tonquill/voicing/voicing.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

// The note labels of one slot and the slash bass derived from its lowest note.
struct VoicingDisplayMetadata {
    std::optional<std::string> slashBass;  // only for a chord without an explicit slash bass
    nlohmann::json noteLabels = nlohmann::json::array();  // one string per MIDI note, in the given order
};

// As voiceChordToMidi, but the notes move up by r = semitoneTranspose rem 12 only, so the list keeps
// the register of the untransposed voicing. Lets the canonical voicing's runtime error through.
std::vector<int> voiceChordToDisplayMidi(Chord const& chord, VoicingStyle style, int octave,
                                         VoicingOptions const& options, int semitoneTranspose);

// 12 * octave - 36: from the octave-3 frame of automatic voice leading to the slot's octave.
// Saturates to the int range for absurd octaves; the style does not change it.
int autoVoiceLeadingRenderShiftSemitones(VoicingStyle style, int octave);

// A voice-leading result (manual false) moves to the slot's octave, takes the transposition, is
// sorted and gets the slot's drop bass; a manual list only takes the transposition. `manual` counts
// only when the slot has a manual list: an empty one never supplied the notes. Every note that
// leaves is clamped to 0-127.
//
//   renderVoiceLeadSlotMidi({55, 48, 52}, slot at octave 5, 0, false) -> {72, 76, 79}
//   renderVoiceLeadSlotMidi({60, 64, 67}, slot with manual notes, 2, true) -> {62, 66, 69}
std::vector<int> renderVoiceLeadSlotMidi(std::vector<int> notes, VoiceLeadSlot const& slot, int semitoneTranspose,
                                         bool manual);
// The display list: rendered without transposition (the caller adds the pitch-class part).
std::vector<int> renderVoiceLeadSlotDisplayMidi(std::span<int const> midi, VoiceLeadSlot const& slot, bool manual);
// The reply's notes: rendered with the whole transposition.
std::vector<int> renderVoiceLeadSlotOutputMidi(std::span<int const> midi, VoiceLeadSlot const& slot,
                                               int semitoneTranspose, bool manual);

// Note labels spelled from the chord's written root letter, and the key-context slash bass when the
// lowest note is not the root of a chord without a slash. Throws std::runtime_error with a fixed
// message for an empty list, an unreadable root or slash token, or a bass the key cannot name.
//
//   buildVoicingDisplayMetadata(Ebm7, Eb major, true, {63, 66, 70, 73}) -> labels Eb Gb Bb Db, no slash bass
VoicingDisplayMetadata buildVoicingDisplayMetadata(Chord const& chord, RomanAnalysisKey const& key,
                                                   bool simplifyAccidentals, std::vector<int> const& midi);

}  // namespace tonquill
