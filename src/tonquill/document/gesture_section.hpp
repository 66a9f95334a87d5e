// The gesture defaults that new chord slots receive (velocity, attack, attack order pages,
// preset id) and their JSON codec; used by the document reader, writer and the session.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/attack.hpp"

namespace tonquill {

struct GestureSection {
    std::int32_t newChordVelocity = 100;
    AttackSpec newChordAttack;
    std::vector<AttackOrderPage> newChordAttackOrders;
    std::optional<std::string> newChordPresetId;

    bool operator==(GestureSection const&) const = default;
};

// null, {} and [] give the default section; any other value is read as an object with the
// required "newChordVelocity", "newChordAttack" and "newChordAttackOrders" members.
std::shared_ptr<GestureSection const> gestureSectionFromJson(nlohmann::json const& value);
nlohmann::json gestureSectionToJson(GestureSection const& section);

}  // namespace tonquill
