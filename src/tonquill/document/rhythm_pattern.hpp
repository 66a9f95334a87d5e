// The 40 built-in one-bar rhythm patterns and their catalogue JSON; read by the
// "get_rhythm_patterns" handler and by the performance plan compiler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/rhythm_event.hpp"

namespace tonquill {

struct RhythmPattern {
    std::string id;           // stable key, lowercase with hyphens
    std::string name;         // display name
    std::string description;  // one-line description
    std::string category;     // display group
    std::vector<RhythmEvent> events;  // ascending offset, then bass, middle, top
    std::int32_t lengthSteps = 16;

    friend bool operator==(RhythmPattern const&, RhythmPattern const&) = default;
};

// The process-wide table in catalogue order; built during static initialisation, never changed.
std::vector<RhythmPattern> const& rhythmPatterns();

// A fresh object keyed by pattern id: {name, description, category, order, lengthSteps,
// pattern: [{offset, duration, part, velocity}...]}.
nlohmann::json rhythmPatternsJson();

}  // namespace tonquill
