// The display form of a Roman token part: "bVIImaj" -> "♭VII", "viidim7" -> "vii°7", "iim7b5" -> "iiø".
// Called by the local generator for every chord it returns.
#pragma once

#include <string>

namespace tonquill {

std::string formatRomanForDisplay(std::string const& text);

}  // namespace tonquill
