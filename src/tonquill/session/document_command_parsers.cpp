/*
 * Validates and converts the JSON members of document commands into typed values, throwing
 * std::runtime_error with a fixed message at the first malformed element. Key-set checks, slot
 * ids, transformed chords and keys, and generated items are each read by walking one array or
 * object and building the stored form. Two helpers go the other way, filling a core request from a
 * progression and from the user settings.
 */
#include "tonquill/session/document_command_parsers.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "tonquill/core/transposition.hpp"

namespace tonquill {

using nlohmann::json;

bool jsonHasAllowedKeys(json const& value, std::initializer_list<char const*> required,
                        std::initializer_list<char const*> optional) noexcept {
    if (!value.is_object()) return false;
    // get_ref is valid here because the object check above passed.
    auto const& members = value.get_ref<json::object_t const&>();
    for (char const* name : required) {
        // Every required key must be present, and the order of the lists does not matter.
        if (members.find(std::string_view(name)) == members.end()) return false;
    }
    // Every present key must then appear in one of the two lists. For example, required {type,
    // text} with optional {key} rejects an object that has a "voicing" member, and a key listed in
    // both is accepted.
    for (auto const& member : members) {
        auto const listed = [&](std::initializer_list<char const*> names) {
            return std::any_of(names.begin(), names.end(),
                               [&](char const* name) { return member.first == name; });
        };
        if (!listed(required) && !listed(optional)) return false;
    }
    return true;
}

std::vector<std::string> parseSlotIds(json const& slotIds) {
    // Empty or non-array input is refused before any element is read.
    if (!slotIds.is_array() || slotIds.empty()) throw std::runtime_error("slotIds must be a non-empty array");
    std::vector<std::string> ids;
    ids.reserve(slotIds.size());
    for (auto const& id : slotIds) {
        // Non-strings and empty strings are refused alike.
        if (!id.is_string() || id.get_ref<std::string const&>().empty()) {
            throw std::runtime_error("slotIds contains an invalid ID");
        }
        ids.push_back(id.get<std::string>());
    }
    // Sorting puts equal ids next to each other so adjacent_find catches any duplicate. For
    // example, ["b","a","b"] sorts to ["a","b","b"] and throws. The ids are returned in sorted
    // order, not input order.
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) {
        throw std::runtime_error("slotIds contains duplicates");
    }
    return ids;
}

json chordOriginalsForCore(ProgressionSection const& progression) {
    json chords = json::array();
    for (auto const& slot : progression.slots) {
        // Rests are skipped, so positions in the array count chords only.
        if (!slot.isRest) chords.push_back(slot.chord.original);
    }
    return chords;
}

void addCoreSpellingSettings(json& request, UserSettingsSection const& settings) {
    request["spellingPreference"] = settings.spellingPreference;
    request["simplifyAccidentals"] = settings.simplifyAccidentals;
}

std::vector<DocumentChord> parseTransformedChords(json const& chords) {
    if (!chords.is_array()) throw std::runtime_error("Musical transform returned no chords");
    std::vector<DocumentChord> parsed;
    parsed.reserve(chords.size());
    for (auto const& chord : chords) {
        // symbol is looked up only on objects, and for other values end() makes the check below
        // fail.
        auto const symbol = chord.is_object() ? chord.find("symbol") : chord.end();
        if (!chord.is_object() || symbol == chord.end() || !symbol->is_string()) {
            throw std::runtime_error("Musical transform returned an invalid chord sequence");
        }
        // The reply chord is copied so that "original" can be set from its symbol before
        // documentChordFromJson reads it, and any "original" it already had is overwritten.
        json copy = chord;
        copy["original"] = *symbol;
        parsed.push_back(documentChordFromJson(copy));
    }
    return parsed;
}

std::shared_ptr<KeySection const> parseTransformedKey(KeySection const& current, json const& key,
                                                      std::optional<std::int32_t> transposition) {
    // Short-circuit evaluation calls this only after the is_object check below has passed.
    auto const isStringMember = [&](char const* name) {
        auto const it = key.find(name);
        return it != key.end() && it->is_string();
    };
    if (!key.is_object() || !isStringMember("root") || !isStringMember("mode")) {
        throw std::runtime_error("Musical transform returned an invalid key");
    }
    // Starts from a copy of current, so fields the reply does not carry keep their values.
    auto next = std::make_shared<KeySection>(current);
    next->root = key["root"].get<std::string>();
    next->mode = key["mode"].get<std::string>();
    // minorScaleType is optional, but when present it must be a string or get throws the JSON
    // library's type error.
    if (auto const scale = key.find("minorScaleType"); scale != key.end()) {
        next->minorScaleType = scale->get<std::string>();
    }
    // Only a transpose passes a transposition, and accumulateTransposeOffset combines it with the
    // offset already stored.
    if (transposition) next->transposeOffset = accumulateTransposeOffset(next->transposeOffset, *transposition);
    return next;
}

std::vector<std::optional<std::string>> parseGeneratedItems(json const& items) {
    // An empty items array is refused, so a parsed generated progression has at least one item.
    if (!items.is_array() || items.empty()) throw std::runtime_error("Generated progression items are invalid");
    std::vector<std::optional<std::string>> parsed;
    parsed.reserve(items.size());
    for (auto const& item : items) {
        auto const type = item.is_object() ? item.find("type") : item.end();
        if (!item.is_object() || type == item.end() || !type->is_string()) {
            throw std::runtime_error("Generated progression item is invalid");
        }
        // A rest item needs only its type, and its other members are ignored.
        if (type->get_ref<std::string const&>() == "rest") {
            parsed.emplace_back(std::nullopt);
            continue;
        }
        auto const chord = item.find("chord");
        if (type->get_ref<std::string const&>() != "chord" || chord == item.end() || !chord->is_object()) {
            throw std::runtime_error("Generated progression chord is invalid");
        }
        // "original" is preferred and "symbol" is read only when "original" is absent. So an empty
        // or non-string "original" throws even when a usable "symbol" is present.
        auto text = chord->find("original");
        if (text == chord->end()) text = chord->find("symbol");
        if (text == chord->end() || !text->is_string() || text->get_ref<std::string const&>().empty()) {
            throw std::runtime_error("Generated progression chord has no symbol");
        }
        parsed.emplace_back(text->get<std::string>());
    }
    return parsed;
}

}  // namespace tonquill
