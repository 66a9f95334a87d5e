// CoreReply: the result of every request handler, document command and render request.
// Made by the voicing, core, session and render layers; wrapped in the envelope by the bridge.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

struct CoreReply {
    std::string type;         // snake_case reply type, e.g. "progression_voicings"
    nlohmann::json payload;   // object members are kept sorted
};

}  // namespace tonquill
