// What the hint tests build lines from and read hints as: a document command around a body, and
// a line's hints as one text. Used by the driver's hint tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tonquill::testing {

// The hints of a line, one a line, so a failed check shows them all.
inline std::string joinedHints(std::vector<std::string> const& hints) {
    std::string text;
    for (std::string const& hint : hints) text += hint + "\n";
    return text;
}

// A change at revision 0, with the wrapper every document command needs.
inline nlohmann::json documentCommand(nlohmann::json body) {
    return {{"schemaVersion", 1}, {"transactionId", "t-1"}, {"baseRevision", 0u}, {"command", std::move(body)}};
}

}  // namespace tonquill::testing
