/*
 * Reads and writes the progression section and the progression log. Reading checks the outer shape
 * itself, then decodes each slot in order and, when present, the parse error with its kept tokens
 * and total count. Writing builds each object member by member in ascending key order, so every
 * putMember at the end hint stays constant time. The log is a plain array of strings in both
 * directions.
 */
#include "tonquill/document/progression_section.hpp"

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "tonquill/document/json_read.hpp"
#include "tonquill/document/json_write.hpp"

namespace tonquill {

using nlohmann::json;

std::shared_ptr<ProgressionSection const> progressionSectionFromJson(json const& value) {
    if (!value.is_object()) throw std::runtime_error("Document progression is invalid");
    auto const input = value.find("input");
    auto const slots = value.find("slots");
    // Both members are checked here so that a wrong shape gives this section's own message rather
    // than a library error from at() or get<>().
    if (input == value.end() || !input->is_string() || slots == value.end() || !slots->is_array()) {
        throw std::runtime_error("Document progression is invalid");
    }
    auto section = std::make_shared<ProgressionSection>();
    section->input = input->get<std::string>();
    section->slots.reserve(slots->size());
    for (json const& slot : *slots) section->slots.push_back(documentSlotFromJson(slot));
    if (auto const error = value.find("parseError"); error != value.end() && !error->is_null()) {
        ProgressionParseError parseError;
        parseError.message = error->at("message").get<std::string>();
        json const& entries = error->at("errors");
        // Without this check, a non-array would be iterated as its object values or as itself
        // instead of failing.
        if (!entries.is_array()) throwJsonTypeError("array", entries);
        parseError.errors.reserve(entries.size());
        for (json const& entry : entries) {
            parseError.errors.push_back({entry.at("token").get<std::string>()});
        }
        // Written only when tokens were dropped; a count below the kept tokens means none were.
        if (auto const count = error->find("errorCount"); count != error->end() && count->is_number_unsigned()) {
            auto const total = count->get<std::uint64_t>();
            // Only the excess over the kept tokens is stored. For example, an errorCount of 120
            // with 100 kept tokens gives droppedCount 20. A count of 80, a missing count, or a
            // count written as a negative or fractional number leaves it at 0.
            if (total > parseError.errors.size()) parseError.droppedCount = total - parseError.errors.size();
        }
        section->parseError = std::move(parseError);
    }
    return section;
}

json progressionSectionToJson(ProgressionSection const& section) {
    json::array_t slots;
    slots.reserve(section.slots.size());
    for (DocumentSlot const& slot : section.slots) slots.push_back(documentSlotToJson(slot));
    json parseError = nullptr;
    if (section.parseError) {
        json::array_t errors;
        errors.reserve(section.parseError->errors.size());
        for (auto const& entry : section.parseError->errors) {
            JsonObject token;
            putMember(token, "token", entry.token);
            errors.emplace_back(std::move(token));
        }
        JsonObject error;
        if (section.parseError->droppedCount != 0) {
            // Written as kept plus dropped, which is exactly what the reader subtracts back: 100
            // kept and 20 dropped write 120. It is omitted when nothing was dropped.
            putMember(error, "errorCount", section.parseError->errors.size() + section.parseError->droppedCount);
        }
        // "errorCount" sorts before "errors", because 'C' precedes 's', which keeps the three keys
        // in ascending order for the end hint.
        putMember(error, "errors", json(std::move(errors)));
        putMember(error, "message", section.parseError->message);
        parseError = toJson(std::move(error));
    }
    JsonObject object;
    putMember(object, "input", section.input);
    // Always written, as null when there is no parse error, which the reader treats as none.
    putMember(object, "parseError", std::move(parseError));
    putMember(object, "slots", json(std::move(slots)));
    return toJson(std::move(object));
}

std::shared_ptr<ProgressionLog const> progressionLogSectionFromJson(json const& value) {
    if (!value.is_array()) throw std::runtime_error("Document progression log is invalid");
    auto log = std::make_shared<ProgressionLog>();
    log->reserve(value.size());
    for (json const& entry : value) log->push_back(entry.get<std::string>());
    return log;
}

json progressionLogSectionToJson(ProgressionLog const& log) {
    return json(log);
}

}  // namespace tonquill
