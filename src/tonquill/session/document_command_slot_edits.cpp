// parseSlotEdits: one reader per edit kind, chosen by the edit's exact "type" text.
#include <stdexcept>
#include <string>

#include "tonquill/document/echoed_input.hpp"
#include "tonquill/document/json_number.hpp"
#include "tonquill/document/json_read.hpp"
#include "tonquill/document/json_shape.hpp"
#include "tonquill/session/document_command_parsers.hpp"

namespace tonquill {

using nlohmann::json;

namespace {

// Every reader reports a bad edit by throwing; parseSlotEdits does not catch, so the first bad
// edit fails the whole list.
[[noreturn]] void invalidEdit(char const* kind) { throw std::runtime_error(std::string(kind) + " slot edit is invalid"); }

// Callers check the exact keys first, so at() here does not meet a missing key.
bool isString(json const& edit, char const* key) { return edit.at(key).is_string(); }

SlotEdit readInsert(json const& edit) {
    // The index must be a JSON unsigned; a negative or fractional index is rejected here rather
    // than later.
    if (!jsonHasExactKeys(edit, {"type", "index", "slot"}) || !edit["index"].is_number_unsigned()) {
        invalidEdit("insert");
    }
    InsertSlotEdit insert;
    insert.index = edit["index"].get<std::size_t>();
    insert.slot = documentSlotFromJson(edit["slot"]);
    return insert;
}

SlotEdit readRemove(json const& edit) {
    if (!jsonHasExactKeys(edit, {"type", "slotIds"})) invalidEdit("remove");
    return RemoveSlotsEdit{parseSlotIds(edit["slotIds"])};
}

SlotEdit readReorder(json const& edit) {
    if (!jsonHasExactKeys(edit, {"type", "slotIds"})) invalidEdit("reorder");
    // Unlike the other kinds, reorder does not use parseSlotIds. Its ids come from nlohmann's
    // vector conversion, which throws its own type error for non-strings.
    ReorderSlotsEdit reorder{edit["slotIds"].get<std::vector<std::string>>()};
    if (reorder.slotIds.empty()) throw std::runtime_error("reorder slot edit requires slotIds");
    return reorder;
}

SlotEdit readChord(json const& edit) {
    if (!jsonHasExactKeys(edit, {"type", "slotId", "symbol"}) || !isString(edit, "slotId") ||
        !isString(edit, "symbol")) {
        invalidEdit("chord");
    }
    return SetSlotChordEdit{edit["slotId"].get<std::string>(), edit["symbol"].get<std::string>()};
}

SlotEdit readDuration(json const& edit) {
    // Any JSON number is accepted, fractions included; its sign and size are not checked here.
    if (!jsonHasExactKeys(edit, {"type", "slotIds", "duration"}) || !edit["duration"].is_number()) {
        invalidEdit("duration");
    }
    SetSlotDurationEdit duration;
    duration.slotIds = parseSlotIds(edit["slotIds"]);
    duration.duration = edit["duration"].get<double>();
    return duration;
}

SlotEdit readVoicing(json const& edit) {
    // "type" and "slotIds" are required and the four voicing fields are optional, so an edit
    // carrying any other key is rejected.
    if (!jsonHasAllowedKeys(edit, {"type", "slotIds"}, {"inversion", "octaveShift", "voicingStyle", "isAutoVoiced"})) {
        invalidEdit("voicing");
    }
    SetSlotVoicingEdit voicing;
    voicing.slotIds = parseSlotIds(edit["slotIds"]);
    // Numbers saturate to int32 (fractions truncate, booleans count 0 or 1); other types throw.
    if (edit.contains("inversion")) voicing.inversion = readJsonInt32(edit["inversion"]);
    if (edit.contains("octaveShift")) voicing.octaveShift = readJsonInt32(edit["octaveShift"]);
    if (edit.contains("voicingStyle")) voicing.voicingStyle = edit["voicingStyle"].get<std::string>();
    if (edit.contains("isAutoVoiced")) voicing.isAutoVoiced = edit["isAutoVoiced"].get<bool>();
    // An edit that names slots but none of the four fields, such as
    // {"type":"voicing","slotIds":[...]}, is rejected as having no change.
    if (!voicing.inversion && !voicing.octaveShift && !voicing.voicingStyle && !voicing.isAutoVoiced) {
        throw std::runtime_error("voicing slot edit has no change");
    }
    return voicing;
}

SlotEdit readVelocity(json const& edit) {
    // Only JSON integers are accepted, so a velocity of 64.5 is rejected before conversion.
    if (!jsonHasExactKeys(edit, {"type", "slotIds", "velocity"}) || !edit["velocity"].is_number_integer()) {
        invalidEdit("velocity");
    }
    SetSlotVelocityEdit velocity;
    velocity.slotIds = parseSlotIds(edit["slotIds"]);
    // Saturating, so a velocity beyond 32 bits stays out of range instead of wrapping into it.
    velocity.velocity = jsonNumberToInt32(edit["velocity"]);
    return velocity;
}

SlotEdit readGesture(json const& edit) {
    // "attack" and "attackOrders" are required here and "gesturePresetId" is optional.
    if (!jsonHasAllowedKeys(edit, {"type", "slotIds", "attack", "attackOrders"}, {"gesturePresetId"})) {
        invalidEdit("gesture");
    }
    SetSlotGestureEdit gesture;
    gesture.slotIds = parseSlotIds(edit["slotIds"]);
    gesture.attack = documentAttackFromJson(edit["attack"]);
    gesture.attackOrders = documentAttackOrdersFromJson(edit["attackOrders"]);
    if (auto const preset = edit.find("gesturePresetId"); preset != edit.end()) {
        gesture.hasGesturePresetId = true;  // null clears the slot's preset id
        if (!preset->is_null()) gesture.gesturePresetId = preset->get<std::string>();
    }
    return gesture;
}

SlotEdit readLockState(json const& edit) {
    if (!jsonHasExactKeys(edit, {"type", "slotIds", "lockState"}) || !isString(edit, "lockState")) {
        // The lock state only has to be a string here; its value is not checked.
        throw std::runtime_error("lock-state slot edit is invalid");
    }
    SetSlotLockEdit lock;
    lock.slotIds = parseSlotIds(edit["slotIds"]);
    lock.lockState = edit["lockState"].get<std::string>();
    return lock;
}

// Dispatch uses the exact, case-sensitive "type" text, and the lock kind is spelled "lock_state".
// A non-object edit, or one with no string type, is reported as a missing type.
SlotEdit readSlotEdit(json const& edit) {
    auto const type = edit.is_object() ? edit.find("type") : edit.end();
    if (!edit.is_object() || type == edit.end() || !type->is_string()) {
        throw std::runtime_error("Slot edit type is missing");
    }
    std::string const& kind = type->get_ref<std::string const&>();
    if (kind == "insert") return readInsert(edit);
    if (kind == "remove") return readRemove(edit);
    if (kind == "reorder") return readReorder(edit);
    if (kind == "chord") return readChord(edit);
    if (kind == "duration") return readDuration(edit);
    if (kind == "voicing") return readVoicing(edit);
    if (kind == "velocity") return readVelocity(edit);
    if (kind == "gesture") return readGesture(edit);
    if (kind == "lock_state") return readLockState(edit);
    // echoedInput shapes the unknown type text before it is placed in the error message.
    throw std::runtime_error("Unsupported slot edit type: " + echoedInput(kind));
}

}  // namespace

// The size limit is checked before any edit is parsed. Edits are read in order, and either all of
// them are returned or an exception leaves with no partial list.
std::vector<SlotEdit> parseSlotEdits(json const& edits) {
    if (!edits.is_array() || edits.empty()) throw std::runtime_error("edits must be a non-empty array");
    if (edits.size() > kMaxSlotEditsPerCommand) {
        throw std::runtime_error("edits holds more than " + std::to_string(kMaxSlotEditsPerCommand) + " slot edits");
    }
    std::vector<SlotEdit> parsed;
    parsed.reserve(edits.size());
    for (auto const& edit : edits) parsed.push_back(readSlotEdit(edit));
    return parsed;
}

}  // namespace tonquill
