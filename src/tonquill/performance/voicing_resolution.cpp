/*
 * Turns a project document into a progression voicer request, sends it through
 * compileProgressionVoicings, and reads the "progression_voicings" reply into ResolvedVoicings
 * entries. resolveVoicings first checks that the progression has slots to voice and stays within
 * kMaxTriggerRows. It then builds the request with performanceVoicingRequest, which leaves out
 * rest slots. A request with no slots returns an empty result without calling the voicer. Any
 * other reply type becomes a runtime_error carrying the payload's message, and a good reply's four
 * parallel arrays are read index by index into one entry each.
 */
#include "tonquill/performance/voicing_resolution.hpp"

#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "tonquill/document/json_read.hpp"
#include "tonquill/performance/performance_limits.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/voicing/progression/voicing.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

// Also true for an empty view, since find_first_not_of returns npos when no non-whitespace
// character exists.
bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The slot's own voicing style, inversion and octave shift override the section values, with 0
// when unset. The octave is always 4, and drop_bass comes from the section.
json requestSlot(DocumentSlot const& slot, VoicingSection const& voicing) {
    json request = {
        {"chord", slot.chord.original},
        {"style", slot.voicingStyle ? *slot.voicingStyle : voicing.defaultStyle},
        {"inversion", slot.inversion.value_or(0)},
        {"octave_shift", slot.octaveShift.value_or(0)},
        {"octave", 4},
        {"drop_bass", voicing.dropBass},
    };
    // auto_voiced is sent only with automatic voice leading on, and a slot that never set it
    // counts as auto voiced.
    if (voicing.autoVoiceLeading) request["auto_voiced"] = slot.isAutoVoiced.value_or(true);
    return request;
}

// Builds the entry at index from four parallel arrays whose lengths the caller has already
// compared with the voicings array.
ResolvedVoicingEntry readEntry(json const& voicings, json const& inversions, json const& slashBasses,
                               json const& labels, std::size_t index) {
    json const& voicing = voicings.at(index);
    // A voicing is either a bare note array or an object whose "notes" member holds it, and
    // anything that is not an array throws through throwJsonTypeError.
    json const& notes = voicing.is_object() ? voicing.at("notes") : voicing;
    ResolvedVoicingEntry entry;
    if (!notes.is_array()) throwJsonTypeError("array", notes);
    entry.notes.reserve(notes.size());
    // Each note is read as a 32-bit integer through readJsonInt32.
    for (json const& note : notes) entry.notes.push_back(readJsonInt32(note));
    entry.maxManualInversions = readJsonInt32(inversions.at(index));
    json const& slashBass = slashBasses.at(index);
    // A null slash bass leaves entry.slashBass unset, and any other non-string value throws from
    // get.
    if (!slashBass.is_null()) entry.slashBass = slashBass.get<std::string>();
    entry.noteLabels = labels.at(index).get<std::vector<std::string>>();
    return entry;
}

}  // namespace

std::string performanceVoicingErrorMessage(json const& payload) {
    if (payload.is_object()) {
        auto const message = payload.find("message");
        if (message != payload.end() && message->is_string()) return message->get<std::string>();
    }
    return "Performance voicing compilation failed";
}

// Dereferences the key, voicing and progression sections without checks, so all three must be
// present.
json performanceVoicingRequest(ProjectDocument const& document, UserSettingsSection const& settings) {
    KeySection const& key = *document.key;
    VoicingSection const& voicing = *document.voicing;
    json slots = json::array();
    for (DocumentSlot const& slot : document.progression->slots) {
        // Rest slots are dropped, so request slot positions count chords only. For example, chord,
        // rest, chord gives two request slots.
        if (!slot.isRest) slots.push_back(requestSlot(slot, voicing));
    }
    json request = {
        {"slots", std::move(slots)},
        {"key", {{"root", key.root}, {"mode", key.mode}, {"minorScaleType", key.minorScaleType}}},
        {"spellingPreference", settings.spellingPreference},
        {"simplifyAccidentals", settings.simplifyAccidentals},
        {"semitone_transpose", key.transposeOffset},
        {"source", "performance-plan"},
    };
    // The voice-leading flags are added only with automatic voice leading on, so otherwise
    // allow_bass_changes is absent rather than false.
    if (voicing.autoVoiceLeading) {
        request["auto_voice_lead"] = true;
        request["allow_bass_changes"] = voicing.allowBassChanges;
    }
    return request;
}

ResolvedVoicings resolvedVoicingsFromPayload(json const& payload) {
    json const& voicings = payload.at("voicings");
    json const& inversions = payload.at("max_manual_inversions");
    json const& slashBasses = payload.at("voicing_slash_basses");
    json const& labels = payload.at("voicing_note_labels");
    if (inversions.size() != voicings.size() || slashBasses.size() != voicings.size() ||
        labels.size() != voicings.size()) {
        throw std::runtime_error("Resolved voicing metadata count does not match voicings");
    }
    ResolvedVoicings resolved;
    resolved.entries.reserve(voicings.size());
    for (std::size_t index = 0; index < voicings.size(); ++index) {
        resolved.entries.push_back(readEntry(voicings, inversions, slashBasses, labels, index));
    }
    return resolved;
}

ResolvedVoicings PerformancePlanCompiler::resolveVoicings(ProjectDocument const& document,
                                                          UserSettingsSection const& settings,
                                                          VoicerPortSessionState* state) const {
    // The progression section is dereferenced without a check.
    ProgressionSection const& progression = *document.progression;
    // Text that failed to parse keeps the slots it had, which may be none: like an empty
    // progression, that state has nothing to voice. Unparsed text without a parse error is not one.
    if (progression.slots.empty() && !isBlank(progression.input) && !progression.parseError) {
        throw std::runtime_error("Performance compilation requires resolved progression slots");
    }
    // Counted over all slots, rests included, before rests are filtered out of the request.
    if (progression.slots.size() > kMaxTriggerRows) {
        throw std::runtime_error("Performance plan exceeds the row limit");
    }

    json const request = performanceVoicingRequest(document, settings);
    if (request.at("slots").empty()) return {};  // rests only: nothing to voice

    CoreReply const reply = compileProgressionVoicings(request, state);
    // Any reply type other than "progression_voicings" is a failure, and the payload's message
    // becomes the exception text.
    if (reply.type != "progression_voicings") {
        throw std::runtime_error(performanceVoicingErrorMessage(reply.payload));
    }
    return resolvedVoicingsFromPayload(reply.payload);
}

}  // namespace tonquill
