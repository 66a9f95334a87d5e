/*
 * Builds once the table of members the engine reads for each request, document command, slot edit,
 * render operation and preset action, and answers lookups on it. buildTable writes the rows, and
 * memberTable keeps them in a function-local static built on first call. findMemberRow, rowNames
 * and memberNames all walk that one vector, so a row pointer or a name view they give out stays
 * valid for the rest of the run. genreNames likewise collects the generation genre table's display
 * names on first call and reuses them.
 */
#include "request_members.hpp"

#include "tonquill/generation/local/genre.hpp"

#include <algorithm>

namespace tonquill::run {

namespace {

using U = MemberUnit;
// Short names for the JSON types, so that a typed member in a row reads {"octave", kNumber}.
constexpr JsonRead kText = JsonRead::text;
constexpr JsonRead kNumber = JsonRead::number;
constexpr JsonRead kBoolean = JsonRead::boolean;
// Passed as a row's fifth field, after an empty undocumented list. It marks the command whose
// envelope must carry "baseRevision".
constexpr bool kChanges = true;  // a command that changes the document

// Each row is {unit, name, members, undocumented, changes}. A bare name builds a Member read as
// any value, which the hints do not type-check; a pair fixes the JSON type. The same name may
// appear under several units ("generate_progression" as a request and as a slot entry, "list" as a
// rhythm and a gesture preset action), and only the unit tells them apart.
std::vector<MemberRow> buildTable() {
    // The rows are kept in the order lookups see them: rowNames reports names in this order, and
    // findMemberRow takes the first row that matches both unit and name.
    return {
        {U::request, "generate_voicing",
         {{"chord", kText}, {"style", kText}, {"octave", kNumber}, {"inversion", kNumber}, {"drop_bass", kBoolean},
          {"octave_shift", kNumber}, {"semitone_transpose", kNumber}}},
        {U::request, "generate_progression",
         {"slots", "key", "auto_voice_lead", "allow_bass_changes", "auto_mode", "semitone_transpose", "spellingPreference",
          "simplifyAccidentals", "source", "fingerprint"},
         {"include_avl_debug"}},
        {U::progressionSlot, "generate_progression",
         {"chord", "style", "octave", "inversion", "drop_bass", "octave_shift", "auto_voiced", "manual_midi", "notes"}},
        {U::request, "generate_local_progression",
         {"genre", "length", "key", "auto_key", "temperature", "modeFamily", "subcategory", "lockContext",
          "spellingPreference", "simplifyAccidentals", {"debug_trace", kBoolean}, {"debug_sequential", kBoolean}},
         {"debug_sequence_index", "debug_key_root"}},
        {U::keyObject, "key", {"root", "mode", "minorScaleType"}},
        {U::request, "parse_chord", {{"chord", kText}}},
        {U::request, "get_suggestions",
         {"root", "mode", "minorScaleType", "key", "prevChords", "context", "currentChord", "nextChord", "position",
          "voicingStyle", "octave", "drop_bass", "semitone_transpose", "shuffleMode", "mergeVariants", "shuffleSeed",
          "spellingPreference", "simplifyAccidentals"}},
        {U::request, "get_diatonic_chords",
         {{"root", kText}, {"mode", kText}, {"minorScaleType", kText}, {"diatonicExtension", kNumber},
          {"relativeToRoot", kText}, {"relativeToMode", kText}, {"voicingStyle", kText}, {"octave", kNumber},
          {"drop_bass", kBoolean}, {"semitone_transpose", kNumber}, "spellingPreference", "simplifyAccidentals"}},
        {U::request, "get_voicing_styles", {}},
        {U::request, "get_relevant_voicings", {"chord", "intervals"}},
        {U::request, "get_range_presets", {}},
        {U::request, "get_rhythm_patterns", {}},
        {U::request, "get_supported_qualities", {}},
        {U::request, "get_available_modifiers", {{"chord", kText}, "selected", {"voicingStyle", kText}}},
        {U::request, "apply_modifiers",
         {{"chord", kText}, "modifiers", "bass", {"style", kText}, {"octave", kNumber}, {"inversion", kNumber},
          {"drop_bass", kBoolean}, {"octave_shift", kNumber}, {"semitone_transpose", kNumber}}},
        {U::request, "get_version", {}},
        {U::request, "ready", {}},
        {U::request, "read_clipboard", {}},
        {U::request, "write_clipboard", {"text"}},
        {U::request, "get_user_settings", {}},
        {U::request, "set_user_setting", {"transactionId", "key", "value"}},

        {U::commandEnvelope, "document_command", {"schemaVersion", "transactionId", "baseRevision", "command", "responseTarget"}},
        {U::command, "get_document_view", {}},
        {U::command, "get_document_revision", {"revision"}},
        {U::command, "restore_project_snapshot", {"documentState"}},
        {U::command, "replace_progression_text", {"text", "resetAutoVoicing", "progressionLog", "key", "voicing", "gesture"}, {}, kChanges},
        {U::command, "apply_slot_edits", {"edits", "key", "voicing", "gesture"}, {}, kChanges},
        {U::command, "transpose_progression", {"semitones"}, {}, kChanges},
        {U::command, "set_parallel_mode", {"mode", "minorScaleType"}, {}, kChanges},
        {U::command, "apply_generated_progression", {"requestId", "items", "key"}, {}, kChanges},
        {U::command, "set_key", {"key"}, {}, kChanges},
        {U::command, "set_voicing_policy", {"voicing"}, {}, kChanges},
        {U::command, "set_rhythm", {"rhythm"}, {}, kChanges},
        {U::command, "set_gesture_defaults", {"gesture"}, {}, kChanges},
        {U::command, "set_bass_split", {"bassSplit"}, {}, kChanges},
        {U::command, "set_clip_sync", {"clipSync", "bassSplit"}, {}, kChanges},
        {U::command, "update_progression_log", {"progressionLog"}, {}, kChanges},
        {U::command, "commit_revision", {"revision", "originatingTransactionId"}},
        {U::command, "rollback_revision", {"revision", "originatingTransactionId"}},

        {U::slotEdit, "insert", {"index", "slot"}},
        {U::slotEdit, "remove", {"slotIds"}},
        {U::slotEdit, "reorder", {"slotIds"}},
        {U::slotEdit, "chord", {"slotId", "symbol"}},
        {U::slotEdit, "duration", {"slotIds", "duration"}},
        {U::slotEdit, "voicing", {"slotIds", "inversion", "octaveShift", "voicingStyle", "isAutoVoiced"}},
        {U::slotEdit, "velocity", {"slotIds", "velocity"}},
        {U::slotEdit, "gesture", {"slotIds", "attack", "attackOrders", "gesturePresetId"}},
        {U::slotEdit, "lock_state", {"slotIds", "lockState"}},

        {U::renderOperation, "phrase", {"operation", "documentRevision", "bassDisposition", "responseTarget"}},
        {U::renderOperation, "clip_payload", {"operation", "documentRevision", "bassDisposition", "responseTarget"}},
        {U::renderOperation, "phrase_preview",
         {"operation", "documentRevision", "durationEdits", "bassDisposition", "responseTarget"}},
        {U::renderOperation, "preview", {"operation", "preview", "responseTarget"}},

        {U::presetAction, "list", {"action", "transactionId"}},
        {U::presetAction, "create", {"action", "transactionId", "name", "lengthSteps", "events"}},
        {U::presetAction, "update", {"action", "transactionId", "id", "expectedRevision", "name", "lengthSteps", "events"}},
        {U::presetAction, "rename", {"action", "transactionId", "id", "expectedRevision", "name"}},
        {U::presetAction, "delete", {"action", "transactionId", "id", "expectedRevision"}},
        {U::gesturePresetAction, "list", {"action", "transactionId"}},
        {U::gesturePresetAction, "create", {"action", "transactionId", "name", "gesture"}},
        {U::gesturePresetAction, "update", {"action", "transactionId", "id", "expectedRevision", "name", "gesture"}},
        {U::gesturePresetAction, "rename", {"action", "transactionId", "id", "expectedRevision", "name"}},
        {U::gesturePresetAction, "delete", {"action", "transactionId", "id", "expectedRevision"}},
    };
}

}  // namespace

// Built on the first call; C++ makes that first initialisation happen exactly once, even if
// several threads call at the same time. Every later call returns the same vector, so pointers
// into it are never left dangling by a rebuild.
std::vector<MemberRow> const& memberTable() {
    static std::vector<MemberRow> const table = buildTable();
    return table;
}

// Each enumerator has its own wording. The return after the switch covers a value cast from
// outside the enum, which reads like the untyped case.
std::string_view jsonReadName(JsonRead read) {
    switch (read) {
        case JsonRead::any: return "any value";
        case JsonRead::text: return "a string";
        case JsonRead::number: return "a number";
        case JsonRead::boolean: return "true or false";
        case JsonRead::object: return "an object";
        case JsonRead::array: return "an array";
    }
    return "any value";
}

// Keeps the row's order. The views point at the string literals the table was built from, not into
// this vector, so they outlive it.
std::vector<std::string_view> memberNames(MemberRow const& row) {
    std::vector<std::string_view> names;
    for (Member const& member : row.members) names.push_back(member.name);
    return names;
}

// A linear scan over about seventy rows. Both the unit and the name must match:
// findMemberRow(MemberUnit::slotEdit, "chord") gives the edit row with "slotId" and "symbol", not
// the parse_chord request. Null when no row has that pair.
MemberRow const* findMemberRow(MemberUnit unit, std::string_view name) {
    auto const& table = memberTable();
    auto const found = std::find_if(table.begin(), table.end(),
                                    [&](MemberRow const& row) { return row.unit == unit && row.name == name; });
    return found == table.end() ? nullptr : &*found;
}

// Filters by unit alone, in table order: MemberUnit::renderOperation gives "phrase",
// "clip_payload", "phrase_preview", "preview". A unit with no rows gives an empty list.
std::vector<std::string_view> rowNames(MemberUnit unit) {
    std::vector<std::string_view> names;
    for (MemberRow const& row : memberTable()) {
        if (row.unit == unit) names.push_back(row.name);
    }
    return names;
}

// Filled by an immediately invoked lambda on first call and reused afterwards. The views refer to
// each genre definition's displayName.
std::vector<std::string_view> const& genreNames() {
    static std::vector<std::string_view> const names = [] {
        std::vector<std::string_view> out;
        for (GenreDefinition const& genre : genreDefinitions()) out.push_back(genre.displayName);
        return out;
    }();
    return names;
}

}  // namespace tonquill::run
