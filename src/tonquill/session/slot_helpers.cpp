/*
 * Collects and checks slot ids, and builds new rest and chord slots with fixed defaults: 4 beats,
 * lock state "none", and for chords the document's voicing style and gesture defaults.
 */
#include "tonquill/session/slot_helpers.hpp"

#include <stdexcept>
#include <utility>

namespace tonquill {

std::unordered_set<std::string> collectSlotIds(std::vector<DocumentSlot> const& slots) {
    std::unordered_set<std::string> ids;
    ids.reserve(slots.size() * 2);
    for (auto const& slot : slots) {
        // Missing or empty ids are skipped, and repeated ids collapse into one entry.
        if (slot.id && !slot.id->empty()) ids.insert(*slot.id);
    }
    return ids;
}

void requireUniqueSlotIds(std::vector<DocumentSlot> const& slots) {
    // The views point into the slots' own strings and are used only during this call.
    std::unordered_set<std::string_view> seen;
    seen.reserve(slots.size() * 2);
    for (auto const& slot : slots) {
        // The first slot with a missing, empty or repeated id throws.
        if (!slot.id || slot.id->empty() || !seen.insert(*slot.id).second) {
            throw std::runtime_error("Document slot IDs must be non-empty and unique");
        }
    }
}

DocumentSlot makeRestSlot(std::string id) {
    DocumentSlot slot;
    slot.id = std::move(id);
    slot.type = "rest";
    slot.isRest = true;
    slot.duration = 4.0;
    slot.lockState = "none";
    return slot;
}

DocumentSlot makeChordSlot(DocumentChord chord, ProjectDocument const& document, std::string id, bool isAutoVoiced) {
    DocumentSlot slot;
    slot.id = std::move(id);
    setSlotTypeChord(slot.type);
    slot.isRest = false;
    slot.duration = 4.0;
    slot.lockState = "none";
    slot.chord = std::move(chord);
    slot.inversion = 0;
    slot.octaveShift = 0;
    // Reads through document.voicing and document.gesture, so both must be set.
    slot.voicingStyle = document.voicing->defaultStyle;
    slot.isAutoVoiced = isAutoVoiced;
    GestureSection const& gesture = *document.gesture;
    slot.velocity = gesture.newChordVelocity;
    slot.attack = gesture.newChordAttack;
    slot.attackOrders = gesture.newChordAttackOrders;
    slot.gesturePresetId = gesture.newChordPresetId;
    // The presence flag is set even when the default preset id is empty.
    slot.gesturePresetIdPresent = true;
    return slot;
}

void setSlotTypeChord(std::optional<std::string>& type) { type = "chord"; }

}  // namespace tonquill
