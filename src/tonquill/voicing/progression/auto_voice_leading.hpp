// Automatic voice leading: progression slots as the solver sees them, cut at their anchors into
// segments, each solved by the voicer port in an octave-3 frame. Called by progression voicing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/voicing.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

// One progression slot as automatic voice leading sees it.
struct VoiceLeadSlot {
    Chord chord;                            // already moved down by the pitch-class part of the transposition
    VoicingStyle style = VoicingStyle::Closed;
    std::int32_t octave = 0;                // rendering moves the octave-3 result by 12 * octave - 36
    VoicingOptions options;                 // octaveShift and inversion shape a generated anchor
    std::vector<int> manualMidi;            // the user's own notes as written at the slot's octave; empty when none
    bool autoVoiced = true;                 // false makes the slot an anchor (slot 0 is one anyway)
};

// The single mode; it does not change the behaviour.
enum class AutoVoicingMode : std::uint8_t { Auto = 0 };

// "auto" (exact) gives Auto; any other text gives none.
std::optional<AutoVoicingMode> parseAutoVoicingMode(std::string const& text);

// One result per slot: the chosen notes in the octave-3 frame, ascending.
struct VoiceLeadResult {
    Voicing voicing;
    // True when the voicing is the slot's own manual list kept as an anchor; only such a result is
    // absolute and must be rendered as manual. A solved slot that carried a manual list, or a slot
    // whose manual list was empty, is in the octave-3 frame like any other.
    bool fromManualMidi = false;
};

// One solver run: slots start..end (both inclusive).
struct AutoVoiceLeadSegment {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::vector<int> anchorMidi;                          // the anchor at start
    std::vector<Chord> chords;                            // one per slot start..end
    std::vector<std::optional<std::vector<int>>> fixedVoicings;  // anchors set, free slots none
    VoicerPortOptions options;
};

// One result per slot, in slot order. session may be null (the thread's caches are used then).
// Lets through the solver's runtime errors and the canonical voicing's error of a generated anchor.
//
//   optimizeVoiceLeading({C at octave 4, F auto-voiced, G auto-voiced}, AutoVoicingMode::Auto, false, nullptr)
//   -> C's anchor at octave 3, then the solver's choices for F and G around it
std::vector<VoiceLeadResult> optimizeVoiceLeading(std::vector<VoiceLeadSlot> const& slots, AutoVoicingMode mode,
                                                  bool allowBassChanges, VoicerPortSessionState* session);

// The segments optimizeVoiceLeading would solve, with their options; nothing is solved or logged.
std::vector<AutoVoiceLeadSegment> debugAutoVoiceLeadingSegments(std::vector<VoiceLeadSlot> const& slots,
                                                               bool allowBassChanges);

// Internal: reached by Tonquill's own code and tests only; not part of the public interface (docs/cpp.md).
namespace detail {

// Manual notes beyond what a Note can hold are saturated to this window before use, so no octave
// byte wraps and no register arithmetic overflows; every rendered note is clamped to 0-127 anyway.
inline constexpr int kVoiceLeadLowestMidi = -1524;  // pitch class 0, octave -128
inline constexpr int kVoiceLeadHighestMidi = 1547;  // pitch class 11, octave 127

// The manual list as written, sorted (and saturated).
std::vector<int> manualAnchorMidi(VoiceLeadSlot const& slot);
// The anchor in the solver's octave-3 frame: a non-empty manual list sorted and moved down by
// 12 x octave - 36 (what rendering adds to solved slots); else the generated anchor at octave 3.
std::vector<int> anchorSlotMidi(VoiceLeadSlot const& slot);
// Distinct pitch classes among the root, the slash bass and root + every interval.
int distinctChordPitchClassCount(Chord const& chord);
// One Note per MIDI number (saturated to the window above), ascending; duplicates stay.
VoiceLeadResult voiceLeadResultFromMidi(std::vector<int> const& midi);
// optimizeVoiceLeading's results as MIDI lists: each is what its result's toMidi() gives.
struct VoiceLeadMidi {
    std::vector<int> midi;
    bool fromManualMidi = false;
};
std::vector<VoiceLeadMidi> optimizeVoiceLeadingMidi(std::vector<VoiceLeadSlot> const& slots, bool allowBassChanges,
                                                    VoicerPortSessionState* session);
// The same, but each solved slot lends its chord to the solve instead of a copy; every chord is
// back in its slot when this returns or throws.
std::vector<VoiceLeadMidi> optimizeVoiceLeadingMidiLendingChords(std::vector<VoiceLeadSlot>& slots,
                                                                 bool allowBassChanges,
                                                                 VoicerPortSessionState* session);
// The text of a segment's debug line.
std::string autoVoiceLeadSegmentDebugLine(AutoVoiceLeadSegment const& segment, VoiceLeadSlot const& startSlot);

}  // namespace detail

}  // namespace tonquill
