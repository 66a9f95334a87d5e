// Checks a gesture snapshot {velocity, attack, attackOrders} against the document contract;
// host storage's gesture preset library keeps the returned copy as a preset's gesture.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// Returns an unchanged copy of a valid snapshot; otherwise throws std::runtime_error with
// label + " is invalid" (the message does not say which rule failed).
nlohmann::json normalizeGestureSnapshot(nlohmann::json const& snapshot, nlohmann::json const& contract,
                                        std::string const& label);

}  // namespace tonquill
