// Checks rhythm events given as JSON against the document contract and returns them in
// canonical order; host storage's rhythm preset library runs every preset through it.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// Returns a new array with a copy of each event object, sorted by offset and then by the
// part order of the contract (bass, middle, top). Throws std::runtime_error whose message
// starts with `label`: " length is invalid", " must be an array of at most N events",
// " event has an invalid shape", " event has invalid values",
// " contains overlapping <part> events".
nlohmann::json normalizeRhythmEvents(nlohmann::json const& events, std::int32_t lengthSteps,
                                     nlohmann::json const& contract, std::string const& label);

}  // namespace tonquill
