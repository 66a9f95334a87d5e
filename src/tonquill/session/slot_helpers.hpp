// Slot helpers shared by the restores and every change: id collection and checks, and the
// constructors of new rest and chord slots. Used by DocumentSession and its appliers.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "tonquill/document/document_slot.hpp"
#include "tonquill/document/project_document.hpp"

namespace tonquill {

// The present, non-empty ids of the slots.
std::unordered_set<std::string> collectSlotIds(std::vector<DocumentSlot> const& slots);

// Throws "Document slot IDs must be non-empty and unique" unless every slot has a present,
// non-empty id that no earlier slot has.
void requireUniqueSlotIds(std::vector<DocumentSlot> const& slots);

// A 4-beat rest slot with lock state "none".
DocumentSlot makeRestSlot(std::string id);

// A 4-beat chord slot with the document's voicing style and gesture defaults.
DocumentSlot makeChordSlot(DocumentChord chord, ProjectDocument const& document, std::string id, bool isAutoVoiced);

void setSlotTypeChord(std::optional<std::string>& type);

}  // namespace tonquill
