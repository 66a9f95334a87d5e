// Small readers of a request's key object and note texts shared by the progression analyses.
// Called by progression parsing, transposition and Roman recalculation.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// The object's "minorScaleType" (default "natural") is exactly "melodic". A present member that is
// not a string throws the JSON library's type error.
bool isMelodicMinorRequested(nlohmann::json const& object);

// Non-empty and the first character, upper-cased, is one of A-G.
bool startsWithNoteLetter(std::string const& text);

}  // namespace tonquill
