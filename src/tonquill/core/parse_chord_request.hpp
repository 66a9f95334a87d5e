// "parse_chord": checks one chord symbol and names its root, quality, family and slash bass.
// Called by dispatchCoreRequest.
#pragma once

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"

namespace tonquill {

// "parse_result" {root, quality, symbol, category, bass for slash chords}, or "parse_error"
// {message}. Names come from the fixed flat or sharp list, chosen by the root as written and the
// quality. Never echoes "request_id"; a non-string "chord" throws the library's type error.
//
//   handleParseRequest({{"chord", "C/Eb"}})
//   -> {"parse_result", {"bass": "D#", "category": "major", "quality": "maj", "root": "C", "symbol": "C/Eb"}}
CoreReply handleParseRequest(nlohmann::json const& request);

}  // namespace tonquill
