// The validated settings of a Roman recalculation request: target key, spelling options and the
// parallel-mode context. Called by recalculateRomansCore before it touches any chord.
#pragma once

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "tonquill/core/parallel_mode.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

struct RomanRecalculationSettings {
    ParallelModeContext parallel;  // newKey is the target key; analysisKey its spelled root
    std::string tonicName;         // the reply key's "root"
    std::string modeText;          // the request key's "mode" text
    bool preferFlats = false;
    bool simplify = true;
    bool respell = false;
    bool modeChanged = false;
};

// The settings, or the error payload (without request id) of the first failed check, in the
// order the request's members are checked.
std::variant<RomanRecalculationSettings, nlohmann::json> readRomanRecalculationSettings(
    nlohmann::json const& request);

}  // namespace tonquill
