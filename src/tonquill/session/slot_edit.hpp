// The nine slot edits of an "apply_slot_edits" command as one variant. Built by the command
// parsers; applied in list order by DocumentSession::applySlotEdits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tonquill/document/attack.hpp"
#include "tonquill/document/document_slot.hpp"

namespace tonquill {

struct InsertSlotEdit {
    std::size_t index = 0;  // equal to the slot count appends
    DocumentSlot slot;      // a slot without an id gets a new one
};

struct RemoveSlotsEdit {
    std::vector<std::string> slotIds;
};

struct ReorderSlotsEdit {
    std::vector<std::string> slotIds;  // every slot once, in the new order
};

struct SetSlotChordEdit {
    std::string slotId;
    std::string symbol;
};

struct SetSlotDurationEdit {
    std::vector<std::string> slotIds;
    double duration = 4.0;  // beats
};

struct SetSlotVoicingEdit {
    std::vector<std::string> slotIds;
    std::optional<std::int32_t> inversion;
    std::optional<std::int32_t> octaveShift;
    std::optional<std::string> voicingStyle;
    std::optional<bool> isAutoVoiced;
};

struct SetSlotVelocityEdit {
    std::vector<std::string> slotIds;
    std::int32_t velocity = 100;
};

struct SetSlotGestureEdit {
    std::vector<std::string> slotIds;
    AttackSpec attack;
    std::vector<AttackOrderPage> attackOrders;
    std::optional<std::string> gesturePresetId;
    bool hasGesturePresetId = false;  // the edit sets the preset id (to a value or to none)
};

struct SetSlotLockEdit {
    std::vector<std::string> slotIds;
    std::string lockState;  // "none" | "full" | "shape"
};

// The alternative's index is the edit kind's index (insert 0 ... lock state 8).
using SlotEdit = std::variant<InsertSlotEdit, RemoveSlotsEdit, ReorderSlotsEdit, SetSlotChordEdit,
                              SetSlotDurationEdit, SetSlotVoicingEdit, SetSlotVelocityEdit, SetSlotGestureEdit,
                              SetSlotLockEdit>;

// Longest slot an edit may set: 1024 bars of 4/4. Stored documents are not held to it.
inline constexpr double kMaxSlotEditDurationBeats = 4096.0;

}  // namespace tonquill
