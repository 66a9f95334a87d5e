/*
 * Turns a resolved revision into the JSON shapes that command replies carry. The snapshot
 * projection holds the revision number and the projected document. The full projection adds the
 * derived voicings, read from the revision's resolved voicing list as four index-aligned arrays.
 */
#include "tonquill/session/document_projection.hpp"

#include "tonquill/document/project_document.hpp"

namespace tonquill {

using nlohmann::json;

// The four arrays grow together, one element per entry, so index i in each describes the same
// entry. A start at or past the end gives four empty arrays.
DerivedVoicingArrays derivedVoicingArrays(ResolvedVoicings const& voicings, std::size_t start) {
    DerivedVoicingArrays arrays;
    for (std::size_t i = start; i < voicings.entries.size(); ++i) {
        ResolvedVoicingEntry const& entry = voicings.entries[i];
        arrays.voicings.push_back(entry.notes);
        arrays.inversionLimits.push_back(entry.maxManualInversions);
        // An entry without a slash bass gets JSON null, which keeps the arrays aligned.
        arrays.slashBasses.push_back(entry.slashBass ? json(*entry.slashBass) : json(nullptr));
        arrays.noteLabels.push_back(entry.noteLabels);
    }
    return arrays;
}

json documentDerivedProjection(ResolvedDocumentRevision const& revision) {
    // A revision with no resolved voicings is read through this empty list, so its four arrays are
    // empty rather than missing.
    static ResolvedVoicings const kNone;
    DerivedVoicingArrays arrays = derivedVoicingArrays(revision.voicings ? *revision.voicings : kNone, 0);
    return json{{"revision", revision.revision},
                {"source", "display"},
                {"voicings", std::move(arrays.voicings)},
                {"max_manual_inversions", std::move(arrays.inversionLimits)},
                {"voicing_slash_basses", std::move(arrays.slashBasses)},
                {"voicing_note_labels", std::move(arrays.noteLabels)}};
}

json revisionProjection(ResolvedDocumentRevision const& revision) {
    json projection = revisionSnapshotProjection(revision);
    projection["derivedVoicings"] = documentDerivedProjection(revision);
    return projection;
}

json revisionSnapshotProjection(ResolvedDocumentRevision const& revision) {
    // The document is dereferenced, so the revision must hold one.
    return json{{"revision", revision.revision}, {"documentState", projectDocumentToJson(*revision.document)}};
}

}  // namespace tonquill
