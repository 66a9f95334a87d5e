// Hints for a script line: slips the engine accepts without a word (a member it does not read, a
// value outside a closed set it reads as something else, a prevChords entry it drops) or reports
// one command later (a rhythm pattern id it cannot resolve). The driver prints them on standard
// error; replies are never changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tonquill::run {

// The hints for one script line as the driver plays it (bare JSON, "SELECTOR {...}" or
// "fromJweb TYPE {...}"); none for other lines.
std::vector<std::string> scriptLineHints(std::string const& line);

// The hints for a request of `type` whose JSON is `message` (a wrapper is unwrapped).
std::vector<std::string> requestHints(std::string const& type, nlohmann::json const& message);

// The closest of `known` to `name` (case, "_" and "-" aside), or empty when none is close.
//
//   nearestName("invertion", {"inversion", "octave"}) == "inversion"
std::string_view nearestName(std::string_view name, std::vector<std::string_view> const& known);

// The values a closed set reads, by the member that names it: "mode", "minorScaleType",
// "style" (voicing styles, aliases aside), "genre", "pattern" (built-in ids and "custom"), "part",
// "diatonicExtension", "spellingPreference". Empty for another name.
std::vector<std::string> closedSet(std::string_view member);

}  // namespace tonquill::run
