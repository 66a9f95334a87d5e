// Reads the "bassDisposition" of a render request.
// Used by the render request handler.
#pragma once

#include <nlohmann/json.hpp>

#include "tonquill/document/bass_disposition.hpp"

namespace tonquill {

// "none", "duplicate" or "migrate", compared exactly. Throws std::runtime_error
// "Phrase render bassDisposition must be a string" for a non-string and
// "Phrase render bassDisposition is invalid" for any other text.
BassDisposition parseBassDisposition(nlohmann::json const& value);

}  // namespace tonquill
