// The rhythm section of the project document (pattern choice, custom pattern, shift, swing,
// playback flags) and its JSON codec; used by the document codec, session and renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/rhythm_event.hpp"

namespace tonquill {

// The user's own pattern; events stay in the order read, unsorted and unchecked.
struct CustomRhythmPattern {
    std::int32_t lengthSteps = 0;
    std::vector<RhythmEvent> events;

    bool operator==(CustomRhythmPattern const&) const = default;
};

struct RhythmSwing {
    std::string mode = "swing16";  // "swing8" swings whole beats, anything else half beats
    std::int32_t amount = 0;       // 0 = straight

    bool operator==(RhythmSwing const&) const = default;
};

struct RhythmSection {
    std::string pattern = "none";  // "none", "custom" or a built-in pattern id
    std::optional<CustomRhythmPattern> customPattern;
    std::optional<std::string> presetId;
    std::int32_t shift = 0;        // rotation in sixteenth steps
    bool retriggerOnBlock = false;
    bool legato = false;
    RhythmSwing swing;

    bool operator==(RhythmSection const&) const = default;
};

// Reads the required "pattern", "shift", "retriggerOnBlock", "legato" and "swing" members and
// the optional "presetId" and "customPattern"; the JSON library's errors on any defect.
std::shared_ptr<RhythmSection const> rhythmSectionFromJson(nlohmann::json const& value);
nlohmann::json rhythmSectionToJson(RhythmSection const& section);

}  // namespace tonquill
