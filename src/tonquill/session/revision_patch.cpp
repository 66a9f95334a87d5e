/*
 * Builds the JSON reply for a published change by comparing the base revision with the new one. A
 * listed section is reported only when the new document holds a different section pointer. The
 * voicing arrays are sent from the first entry that differs, and the progression slots from the
 * first differing slot, but only when the progression pointer changed. clipPlanChanged reflects
 * whether the plan pointer changed, and the two firstDifferent helpers supply the start indices.
 */
#include "tonquill/session/revision_patch.hpp"

#include <algorithm>

#include "tonquill/document/project_document.hpp"
#include "tonquill/session/document_projection.hpp"

namespace tonquill {

using nlohmann::json;

namespace {

// The section under a name as JSON when after holds another object than before; null otherwise.
json changedSection(std::string const& name, ProjectDocument const& before, ProjectDocument const& after) {
    // Compares shared pointers, not contents: a section replaced by an equal copy is still
    // reported, and write receives the new section.
    auto const changed = [](auto const& b, auto const& a, auto write) -> json {
        return b == a ? json() : write(*a);
    };
    if (name == "key") return changed(before.key, after.key, keySectionToJson);
    if (name == "voicing") return changed(before.voicing, after.voicing, voicingSectionToJson);
    if (name == "gesture") return changed(before.gesture, after.gesture, gestureSectionToJson);
    if (name == "rhythm") return changed(before.rhythm, after.rhythm, rhythmSectionToJson);
    if (name == "bassSplit") return changed(before.bassSplit, after.bassSplit, bassSplitSectionToJson);
    if (name == "clipSync") return changed(before.clipSync, after.clipSync, clipSyncSectionToJson);
    if (name == "progressionLog") {
        return changed(before.progressionLog, after.progressionLog, [](ProgressionLog const& log) { return json(log); });
    }
    // Unknown names return null, so makeRevisionResponse leaves them out of changes.
    return json();
}

// Both revisions must carry voicings. Example: 8 entries before and 10 after, with the first 5
// equal, gives start 5 and total 10, with arrays built from entry 5.
json derivedPatch(ResolvedDocumentRevision const& before, ResolvedDocumentRevision const& after) {
    ResolvedVoicings const& a = *after.voicings;
    // Shared voicings are equal throughout: the patch is empty without comparing.
    std::size_t const start =
        before.voicings == after.voicings ? a.entries.size() : firstDifferentVoicing(*before.voicings, a);
    DerivedVoicingArrays arrays = derivedVoicingArrays(a, start);
    return json{{"start", start},
                {"total", a.entries.size()},
                {"voicings", std::move(arrays.voicings)},
                {"inversionLimits", std::move(arrays.inversionLimits)},
                {"slashBasses", std::move(arrays.slashBasses)},
                {"noteLabels", std::move(arrays.noteLabels)}};
}

json parseErrorJson(std::optional<ProgressionParseError> const& parseError) {
    if (!parseError) return nullptr;
    json errors = json::array();
    for (auto const& entry : parseError->errors) errors.push_back(json{{"token", entry.token}});
    return json{{"errors", std::move(errors)}, {"message", parseError->message}};
}

// Input and parseError are always sent whole; only slots are cut. Example: 4 slots before and 3
// after, the first 3 unchanged, gives start 3, total 3 and an empty slots array.
json progressionPatch(ProgressionSection const& before, ProgressionSection const& after) {
    std::size_t const start = firstDifferentSlot(before.slots, after.slots);
    json slots = json::array();
    for (std::size_t i = start; i < after.slots.size(); ++i) slots.push_back(documentSlotToJson(after.slots[i]));
    return json{{"start", start},
                {"total", after.slots.size()},
                {"input", after.input},
                {"parseError", parseErrorJson(after.parseError)},
                {"slots", std::move(slots)}};
}

}  // namespace

// Example: [A, B, C] against [A, B] gives 2; [A, X, C] against [A, B, C] gives 1.
std::size_t firstDifferentVoicing(ResolvedVoicings const& before, ResolvedVoicings const& after) {
    std::size_t const n = std::min(before.entries.size(), after.entries.size());
    std::size_t i = 0;
    while (i < n && before.entries[i] == after.entries[i]) ++i;
    return i;
}

std::size_t firstDifferentSlot(std::vector<DocumentSlot> const& before, std::vector<DocumentSlot> const& after) {
    std::size_t const n = std::min(before.size(), after.size());
    std::size_t i = 0;
    while (i < n && before[i] == after[i]) ++i;
    return i;
}

// baseRevision is echoed as passed, not taken from before; both documents and their progressions
// are dereferenced, so they must be non-null.
json makeRevisionResponse(ResolvedDocumentRevision const& before, DocumentMutationResult const& result,
                          std::string const& transactionId, std::uint64_t baseRevision,
                          std::vector<std::string> const& sections) {
    ResolvedDocumentRevision const& after = *result.revision;
    json changes = json::object();
    for (std::string const& name : sections) {
        json section = changedSection(name, *before.document, *after.document);
        if (!section.is_null()) changes[name] = std::move(section);
    }
    json response{{"transactionId", transactionId},
                  {"baseRevision", baseRevision},
                  {"revision", after.revision},
                  {"changes", std::move(changes)},
                  {"derivedPatch", derivedPatch(before, after)},
                  {"clipPlanChanged", before.plan != after.plan}};
    if (before.document->progression != after.document->progression) {
        response["progressionPatch"] = progressionPatch(*before.document->progression, *after.document->progression);
    }
    return response;
}

}  // namespace tonquill
