/*
 * Reads and writes the gesture defaults section. An empty value (null, {} or []) gives a
 * default-constructed section; any other value must carry the three required members, read through
 * the shared number and attack readers, plus an optional preset id. Both directions hand the
 * section out as a shared pointer to const.
 */
#include "tonquill/document/gesture_section.hpp"

#include "tonquill/document/empty_section_value.hpp"
#include "tonquill/document/json_read.hpp"

namespace tonquill {

using nlohmann::json;

std::shared_ptr<GestureSection const> gestureSectionFromJson(json const& value) {
    if (isEmptySectionValue(value)) return std::make_shared<GestureSection const>();
    GestureSection section;
    section.newChordVelocity = readJsonInt32(value.at("newChordVelocity"));
    section.newChordAttack = documentAttackFromJson(value.at("newChordAttack"));
    section.newChordAttackOrders = documentAttackOrdersFromJson(value.at("newChordAttackOrders"));
    // A missing or null "newChordPresetId" reads as none. The writer always emits this member, as
    // null when it is unset, so written output never lacks it.
    section.newChordPresetId = readOptionalString(value, "newChordPresetId");
    return std::make_shared<GestureSection const>(std::move(section));
}

json gestureSectionToJson(GestureSection const& section) {
    return json{{"newChordVelocity", section.newChordVelocity},
                {"newChordAttack", documentAttackToJson(section.newChordAttack)},
                {"newChordAttackOrders", documentAttackOrdersToJson(section.newChordAttackOrders)},
                {"newChordPresetId",
                 section.newChordPresetId ? json(*section.newChordPresetId) : json(nullptr)}};
}

}  // namespace tonquill
