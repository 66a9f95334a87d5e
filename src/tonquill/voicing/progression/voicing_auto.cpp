// The automatic voice-leading way of progression voicing: solver slots from the request, one solve
// with the caller's session state, and the chosen voicings rendered into the shared reply shape.
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tonquill/document/json_read.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/progression/auto_voice_leading.hpp"
#include "tonquill/voicing/progression/slot_members.hpp"
#include "tonquill/voicing/progression/slot_voicing.hpp"
#include "tonquill/voicing/progression/voicing.hpp"
#include "tonquill/voicing/progression/voicing_detail.hpp"
#include "tonquill/voicing/request_options.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/voicing.hpp"
#include "tonquill/voicing/voicing_midi.hpp"
#include "tonquill/voicing/voicing_midi_list.hpp"
#include "tonquill/voicing/voicing_shape.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill::detail {

namespace {

using nlohmann::json;

constexpr char kParseFailed[] = "auto_voice_lead could not parse one or more slots";
constexpr char kSolveFailed[] = "auto_voice_lead failed";

// The parallel per-slot entries of one request.
struct VoiceLedSlots {
    std::vector<VoiceLeadSlot> solverSlots; // chords moved down by the transposition's remainder
    std::vector<Chord> movedChords;         // as parsed, kept only when the transposition moved them
    std::vector<bool> dropBass;             // the render options' only difference from the solver's

    // The chord as parsed: labels and error texts use it.
    Chord const& parsedChord(std::size_t index) const {
        return movedChords.empty() ? solverSlots[index].chord : movedChords[index];
    }
};

// The first slot that stops the collection: its chord or style does not parse, or (tooManyNotes)
// the manual list the solver would read is longer than the bound.
struct UnparsedSlot {
    std::string chordText;
    std::string styleText;
    bool tooManyNotes = false;
    std::size_t index = 0;
};

// The manual list of a slot: "manual_midi", else "notes"; null when neither is an array.
json const* manualMidiList(SlotMembers const& members) {
    if (members.manualMidi != nullptr && members.manualMidi->is_array()) return members.manualMidi;
    if (members.notes != nullptr && members.notes->is_array()) return members.notes;
    return nullptr;
}

// Manual notes of the list; empty when there is none.
std::vector<int> readManualMidi(json const* list) {
    std::vector<int> midi;
    if (list == nullptr) return midi;
    midi.reserve(list->size());
    for (json const& value : *list) midi.push_back(readJsonInt32(value));
    return midi;
}

// Fills `out` slot by slot; stops at the first slot that does not parse and returns its texts
// (`out` is then only to be dropped).
std::optional<UnparsedSlot> collectSlots(json const& slots, int transpose, VoiceLedSlots& out) {
    bool const moved = transpose % 12 != 0;
    if (moved) out.movedChords.reserve(slots.size());
    out.solverSlots.reserve(slots.size());
    out.dropBass.reserve(slots.size());
    std::size_t index = 0;
    for (json const& slot : slots) {
        if (!slot.is_object()) static_cast<void>(slot.value("chord", std::string()));  // throws the library's 306
        SlotMembers const members = findSlotMembers(slot.get_ref<json::object_t const&>());
        std::string_view const chordText = textValue(members.chord);
        std::string_view const styleText = textValue(members.style);
        // Parsed in the slot's own place: a slot that stops the collection leaves it to be dropped.
        VoiceLeadSlot& solverSlot = out.solverSlots.emplace_back();
        Chord& chord = moved ? out.movedChords.emplace_back() : solverSlot.chord;
        bool const chordParsed = Chord::parseInto(chordText, chord);
        std::optional<VoicingStyle> const style = parseVoicingStyle(styleText);
        if (!chordParsed || !style) return UnparsedSlot{std::string(chordText), std::string(styleText), false, index};

        int const octave = members.octave == nullptr ? kDefaultVoicingOctave : readJsonInt32(*members.octave);
        int const inversion = members.inversion == nullptr ? 0 : readJsonInt32(*members.inversion);
        int const octaveShift = members.octaveShift == nullptr ? 0 : readOctaveShiftValue(*members.octaveShift);
        bool const dropBass = boolValue(members.dropBass, false);
        json const* const manualList = manualMidiList(members);
        bool const autoVoiced = boolValue(members.autoVoiced, true);
        // Only an anchor's list reaches the solver; a longer one is refused before it is read.
        bool const anchor = index == 0 || !autoVoiced;
        if (anchor && manualList != nullptr && manualList->size() > kVoiceLeadMaxManualNotes) {
            return UnparsedSlot{std::string(chordText), std::string(styleText), true, index};
        }
        std::vector<int> manualMidi = readManualMidi(manualList);
        // The solver ignores the list of a solved slot.
        if (!anchor) manualMidi.clear();
        ++index;

        if (moved) solverSlot.chord = transposeChordDown(chord, transpose);
        solverSlot.style = *style;
        solverSlot.octave = octave;
        // The drop bass is applied when rendering, never inside the solver.
        solverSlot.options = VoicingOptions{octaveShift, false, inversion};
        solverSlot.manualMidi = std::move(manualMidi);
        solverSlot.autoVoiced = autoVoiced;
        out.dropBass.push_back(dropBass);
    }
    return std::nullopt;
}

// Leaves the calling thread's debug logging off on every way out, foreign exceptions included.
struct DebugLoggingOff {
    DebugLoggingOff() = default;
    DebugLoggingOff(DebugLoggingOff const&) = delete;
    DebugLoggingOff& operator=(DebugLoggingOff const&) = delete;
    ~DebugLoggingOff() { setVoicerPortDebugEnabled(false); }
};

// {"notes": [...]}, built in place.
json notesEntry(std::vector<int> const& midi) {
    json notes(json::value_t::array);
    auto& list = notes.get_ref<json::array_t&>();
    list.reserve(midi.size());
    for (int const m : midi) list.emplace_back(m);
    json entry(json::value_t::object);
    entry.get_ref<json::object_t&>().emplace("notes", std::move(notes));
    return entry;
}

std::vector<int> addClamped(std::vector<int> midi, int semitones) {
    for (int& m : midi) m = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{m} + semitones, 0, 127));
    return midi;
}

}  // namespace

CoreReply compileVoiceLedProgression(json const& slots, ProgressionRequestContext const& context,
                                     VoicerPortSessionState* session) {
    if (slots.size() > kVoiceLeadMaxSlots) {
        std::string const message = "auto_voice_lead accepts at most " + std::to_string(kVoiceLeadMaxSlots) + " slots";
        return progressionSlotErrorReply("too many slots for auto_voice_lead", message, "auto_voice_lead_too_many_slots",
                                         context);
    }

    VoiceLedSlots collected;
    if (std::optional<UnparsedSlot> const failed = collectSlots(slots, context.transpose, collected)) {
        if (failed->tooManyNotes) {
            std::string const message = "Manual MIDI list of slot " + std::to_string(failed->index) +
                                        " has more than " + std::to_string(kVoiceLeadMaxManualNotes) + " notes";
            return progressionSlotErrorReply("manual midi list too long", message, "manual_midi_too_long", context,
                                             {{"index", failed->index}, {"chord", failed->chordText}});
        }
        json slotTexts = json::object();
        if (!failed->chordText.empty()) slotTexts["chord"] = failed->chordText;
        if (!failed->styleText.empty()) slotTexts["style"] = failed->styleText;
        return progressionSlotErrorReply(kParseFailed, kParseFailed, "auto_voice_lead_parse_failed", context,
                                         std::move(slotTexts));
    }

    std::size_t const count = collected.solverSlots.size();
    if (count == 0) return progressionVoicingsReply(ProgressionReplyArrays(), context);

    // Plain numbers through the solve, which holds the request's most memory; the reply's array comes after.
    std::vector<int> maxManualInversions;
    maxManualInversions.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        Chord const& chord = collected.parsedChord(k);
        VoicingStyle const style = collected.solverSlots[k].style;
        maxManualInversions.push_back(maxManualInversionLimitOfShape(
            chord, style, collected.solverSlots[k].octave, collected.solverSlots[k].options.octaveShift,
            memoizedVoicingShape(style, chord.quality.intervals)));
    }

    clearVoicerPortDebugLog();
    setVoicerPortDebugEnabled(context.includeAvlDebug);
    DebugLoggingOff const debugOff;
    try {
        std::vector<VoiceLeadMidi> results =
            optimizeVoiceLeadingMidiLendingChords(collected.solverSlots, context.allowBassChanges, session);
        std::vector<std::string> const debugLines = consumeVoicerPortDebugLog();
        setVoicerPortDebugEnabled(false);
        // The solver answers one result per slot; anything else would index past the slot lists.
        if (results.size() != count) throw std::runtime_error("auto_voice_lead returned a result count mismatch");

        ProgressionReplyArrays arrays;
        auto& limits = arrays.maxManualInversions.get_ref<json::array_t&>();
        limits.reserve(count);
        for (int const limit : maxManualInversions) limits.emplace_back(limit);
        arrays.voicings.get_ref<json::array_t&>().reserve(count);
        arrays.slashBasses.get_ref<json::array_t&>().reserve(count);
        arrays.noteLabels.get_ref<json::array_t&>().reserve(count);
        for (std::size_t k = 0; k < count; ++k) {
            // The solve is done: the slot takes its render options in place (no copy of its chord).
            VoiceLeadSlot& renderSlot = collected.solverSlots[k];
            renderSlot.options.dropBass = collected.dropBass[k];
            std::vector<int>& midi = results[k].midi;
            // Only a kept manual anchor is absolute; a solved slot is in the octave-3 frame even
            // when the request gave it a manual list, and so is an anchor generated for an empty one.
            bool const manual = results[k].fromManualMidi;

            // Untransposed, the reply's notes are the display list, which then takes the solver's list.
            std::vector<int> const outputMidi =
                context.transpose == 0 ? std::vector<int>()
                                       : renderVoiceLeadSlotMidi(midi, renderSlot, context.transpose, manual);
            std::vector<int> displayMidi = renderVoiceLeadSlotMidi(std::move(midi), renderSlot, 0, manual);
            if (context.transposeRemainder != 0) {
                displayMidi = addClamped(std::move(displayMidi), context.transposeRemainder);
            }

            try {
                VoicingDisplayMetadata metadata = buildVoicingDisplayMetadata(
                    collected.parsedChord(k), context.key, context.simplifyAccidentals, displayMidi);
                arrays.slashBasses.push_back(metadata.slashBass ? json(*metadata.slashBass) : json(nullptr));
                arrays.noteLabels.push_back(std::move(metadata.noteLabels));
            } catch (std::exception const& error) {
                return progressionDisplayErrorReply(error.what(), k, collected.parsedChord(k).text, context);
            }
            arrays.voicings.get_ref<json::array_t&>().push_back(
                notesEntry(context.transpose == 0 ? displayMidi : outputMidi));
        }
        return progressionVoicingsReply(std::move(arrays), context, debugLines);
    } catch (std::exception const& error) {
        std::vector<std::string> const debugLines = consumeVoicerPortDebugLog();
        setVoicerPortDebugEnabled(false);
        json debug = json::object();
        if (!debugLines.empty()) debug["avl_debug"] = debugLines;
        return progressionSlotErrorReply(kSolveFailed, error.what(), "auto_voice_lead_failed", context, std::move(debug));
    }
}

}  // namespace tonquill::detail
