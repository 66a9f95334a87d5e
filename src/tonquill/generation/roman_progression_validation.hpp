// Roman progression validation: which tokens of a Roman numeral list the parser cannot read,
// with "%" repeating the previous chord. A direct-call handler of the core API.
#pragma once

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"

namespace tonquill {

// Always "roman_progression_validation" {"valid", "invalid_indices", "invalid_tokens"}; throws
// nothing of its own.
//   {"roman": ["I", "%", "xyz"]} -> {"valid": false, "invalid_indices": [2], "invalid_tokens": ["xyz"]}
CoreReply handleValidateRomanProgression(nlohmann::json const& request);

}  // namespace tonquill
