// The "document_revision" reply of a change: replaced sections, and the voicing and slot runs
// from the first element that differs. Used by handleDocumentCommand for every change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/document_slot.hpp"
#include "tonquill/performance/resolved_voicings.hpp"
#include "tonquill/session/resolved_document_revision.hpp"

namespace tonquill {

// The first index below the shorter length where the lists differ, or that length.
std::size_t firstDifferentVoicing(ResolvedVoicings const& before, ResolvedVoicings const& after);
std::size_t firstDifferentSlot(std::vector<DocumentSlot> const& before, std::vector<DocumentSlot> const& after);

// {"transactionId", "baseRevision", "revision", "changes", "derivedPatch", "clipPlanChanged"} and,
// when the progression section was replaced, "progressionPatch". sections names the sections to
// report when their pointer changed: "key", "voicing", "gesture", "rhythm", "progressionLog",
// "bassSplit", "clipSync". result must be a success.
nlohmann::json makeRevisionResponse(ResolvedDocumentRevision const& before, DocumentMutationResult const& result,
                                    std::string const& transactionId, std::uint64_t baseRevision,
                                    std::vector<std::string> const& sections);

}  // namespace tonquill
