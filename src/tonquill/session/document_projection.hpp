// Whole-revision views for document command replies: the derived voicings and the revision
// projections. Used by handleDocumentCommand for views, restores and rollbacks.
#pragma once

#include <nlohmann/json.hpp>

#include "tonquill/performance/resolved_voicings.hpp"
#include "tonquill/session/resolved_document_revision.hpp"

namespace tonquill {

// The four per-entry arrays of a voicing list, as the projection and the patch write them.
struct DerivedVoicingArrays {
    nlohmann::json voicings = nlohmann::json::array();
    nlohmann::json inversionLimits = nlohmann::json::array();
    nlohmann::json slashBasses = nlohmann::json::array();
    nlohmann::json noteLabels = nlohmann::json::array();
};

// Entries [start, end) of the list.
DerivedVoicingArrays derivedVoicingArrays(ResolvedVoicings const& voicings, std::size_t start);

// {"revision", "source": "display", "voicings", "max_manual_inversions", "voicing_slash_basses",
// "voicing_note_labels"}: one element per chord slot.
nlohmann::json documentDerivedProjection(ResolvedDocumentRevision const& revision);

// {"revision", "documentState", "derivedVoicings"}.
nlohmann::json revisionProjection(ResolvedDocumentRevision const& revision);

// {"revision", "documentState"}.
nlohmann::json revisionSnapshotProjection(ResolvedDocumentRevision const& revision);

}  // namespace tonquill
