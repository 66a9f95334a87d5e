// Progression voicing: voices every slot of a progression request, one by one or together with
// automatic voice leading. Called by the "generate_progression" route and the performance renderer.
#pragma once

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"
#include "tonquill/voicing/solver/base/options.hpp"

namespace tonquill {

// Automatic voice leading refuses requests past these sizes before doing any work, each with its
// own "progression_error": more slots than this ("auto_voice_lead_too_many_slots"; a performance
// plan holds at most 128 rows, so every document stays within it, and past it the worst chords
// cost seconds) ...
inline constexpr std::size_t kVoiceLeadMaxSlots = 128;
// ... or a manual MIDI list that the solver reads (that of an anchor slot) with more notes than
// this ("manual_midi_too_long", naming the slot by "index"). The plain way has no such bounds.
inline constexpr std::size_t kVoiceLeadMaxManualNotes = 128;

// Answers "progression_voicings" with four per-slot arrays ("voicings", "max_manual_inversions",
// "voicing_slash_basses", "voicing_note_labels"), or "progression_error". session may be null; only
// automatic voice leading ("auto_voice_lead" true) hands it to the solver, which reuses and updates it.
// Lets through the JSON library's type errors for members of the wrong type, a slot that is not an
// object, and errors of the option readers and the single-chord voicing builders.
//
//   compileProgressionVoicings({{"key", {{"root", "C"}}},
//                               {"slots", {{{"chord", "Cmaj7"}, {"style", "closed"}}}}}, nullptr)
//   -> {"progression_voicings", {"voicings": [[60, 64, 67, 71]], ...}}
CoreReply compileProgressionVoicings(nlohmann::json const& request, VoicerPortSessionState* session);

// The "generate_progression" route: compileProgressionVoicings without solver memory.
CoreReply handleProgressionRequest(nlohmann::json const& request);

// Calls of compileProgressionVoicings since the process started, failed ones included.
std::uint64_t progressionVoicingResolveCount();

}  // namespace tonquill
