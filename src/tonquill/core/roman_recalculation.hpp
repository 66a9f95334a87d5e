// Roman recalculation: chord symbols respelled and analysed in a key, moved first into the key's
// mode when the progression changes mode. Called by the document session's set_parallel_mode.
#pragma once

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"

namespace tonquill {

// Reply type "recalculate_romans_result" for success and every reported error; throws only the
// std::runtime_error of a Roman numeral that cannot be derived.
//   {"chords": ["dbm"], "key": {"root": "C", "mode": "major"}}
//     -> {"chords": [{"root": "Db", "quality": "m", "symbol": "Dbm", "roman": "♭ii", ...}], "key": ...}
CoreReply recalculateRomansCore(nlohmann::json const& request);

// The direct-call request handler: recalculateRomansCore of the same request.
CoreReply handleRecalculateRomans(nlohmann::json const& request);

}  // namespace tonquill
