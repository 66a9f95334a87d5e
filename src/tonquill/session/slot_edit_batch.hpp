// The shared state of one slot-edit batch and the nine edit appliers. Used by
// DocumentSession::applySlotEdits; every applier throws std::runtime_error with its message.
#pragma once

#include "tonquill/document/progression_section.hpp"
#include "tonquill/document/project_document.hpp"
#include "tonquill/session/document_session.hpp"
#include "tonquill/session/slot_edit.hpp"

namespace tonquill {

struct SlotEditBatch {
    ProgressionSection& progression;  // the copy every edit changes
    ProjectDocument const& document;  // its key spells new chords
    SlotIdSet ids;                    // ids in use
    DocumentSession& session;         // slot-id counter
    ChangeImpact impact = ChangeImpact::none;
    bool structureChanged = false;    // which chords stand where changed
};

void applyInsertSlotEdit(SlotEditBatch& batch, InsertSlotEdit const& edit);
void applyRemoveSlotsEdit(SlotEditBatch& batch, RemoveSlotsEdit const& edit);
void applyReorderSlotsEdit(SlotEditBatch& batch, ReorderSlotsEdit const& edit);
void applySetSlotChordEdit(SlotEditBatch& batch, SetSlotChordEdit const& edit);
void applySetSlotDurationEdit(SlotEditBatch& batch, SetSlotDurationEdit const& edit);
void applySetSlotVoicingEdit(SlotEditBatch& batch, SetSlotVoicingEdit const& edit);
void applySetSlotVelocityEdit(SlotEditBatch& batch, SetSlotVelocityEdit const& edit);
void applySetSlotGestureEdit(SlotEditBatch& batch, SetSlotGestureEdit const& edit);
void applySetSlotLockEdit(SlotEditBatch& batch, SetSlotLockEdit const& edit);

}  // namespace tonquill
