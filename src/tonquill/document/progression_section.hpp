// The progression section (text, slots, parse error) and the progression log, with their JSON
// codec; used by the document reader and writer and the session's progression commands.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/document_slot.hpp"

namespace tonquill {

struct ProgressionParseErrorEntry {
    std::string token;

    bool operator==(ProgressionParseErrorEntry const&) const = default;
};

// The tokens of the progression text that failed to parse, and the message that says so. A text
// with very many bad tokens keeps only the first ones; `droppedCount` counts the rest.
struct ProgressionParseError {
    std::vector<ProgressionParseErrorEntry> errors;
    std::string message;
    std::size_t droppedCount = 0;

    bool operator==(ProgressionParseError const&) const = default;
};

struct ProgressionSection {
    std::string input;  // the progression text as typed
    std::vector<DocumentSlot> slots;
    std::optional<ProgressionParseError> parseError;

    bool operator==(ProgressionSection const&) const = default;
};

using ProgressionLog = std::vector<std::string>;

// Throws "Document progression is invalid" unless the value is an object with a string "input"
// and an array "slots"; slot failures propagate. A null or absent "parseError" means none.
std::shared_ptr<ProgressionSection const> progressionSectionFromJson(nlohmann::json const& value);
nlohmann::json progressionSectionToJson(ProgressionSection const& section);

// Throws "Document progression log is invalid" for a non-array; a non-string entry raises the
// JSON library's type error.
std::shared_ptr<ProgressionLog const> progressionLogSectionFromJson(nlohmann::json const& value);
nlohmann::json progressionLogSectionToJson(ProgressionLog const& log);

}  // namespace tonquill
