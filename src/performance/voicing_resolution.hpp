// Helpers of voicing resolution shared with the session's error replies.
// Used by PerformancePlanCompiler::resolveVoicings.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// The voicer's error text: the payload's "message" when it is a string, else
// "Performance voicing compilation failed".
std::string performanceVoicingErrorMessage(nlohmann::json const& payload);

}  // namespace tonquill
