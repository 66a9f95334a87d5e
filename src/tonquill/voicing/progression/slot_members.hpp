// The members of one automatic voice-leading slot, found in one walk over its object instead of a
// lookup per name, and readers that answer as json::value would. Read by the voice-led progression.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace tonquill::detail {

// Null for an absent member.
struct SlotMembers {
    nlohmann::json const* chord = nullptr;
    nlohmann::json const* style = nullptr;
    nlohmann::json const* octave = nullptr;
    nlohmann::json const* inversion = nullptr;
    nlohmann::json const* octaveShift = nullptr;
    nlohmann::json const* dropBass = nullptr;
    nlohmann::json const* manualMidi = nullptr;
    nlohmann::json const* notes = nullptr;
    nlohmann::json const* autoVoiced = nullptr;
};

SlotMembers findSlotMembers(nlohmann::json::object_t const& slot);

// A text member as json::value(key, std::string()) reads it (the library's 302 for a non-string),
// without the copy; empty when absent.
std::string_view textValue(nlohmann::json const* member);

// A boolean member as json::value(key, fallback) reads it.
bool boolValue(nlohmann::json const* member, bool fallback);

}  // namespace tonquill::detail
