/*
 * Checks a preset request payload and turns it into one library call. answerPresetRequest reads
 * transactionId and action as text, where a missing member becomes empty, and refuses an empty id
 * before the library is reached. runAction picks the operation by action and kind, and each
 * operation demands an exact key set with text ids, revisions and names. Rhythm create and update
 * pass an int32 lengthSteps and the events as JSON text to the rhythm helpers. Gesture create and
 * update pass the gesture object as text to the library. The result becomes a reply carrying
 * either code and error, or the parsed catalog and an optional preset.
 */
#include "tonquill/external/preset_request.hpp"

#include <initializer_list>
#include <string>

#include "tonquill/document/echoed_input.hpp"
#include "tonquill/document/json_number.hpp"
#include "tonquill/document/json_shape.hpp"
#include "tonquill/host/rhythm_preset_library.hpp"

namespace tonquill::host {

namespace {

using nlohmann::json;

// A missing key gives an empty string. A non-text value, or a payload that is not an object,
// throws.
std::string textOr(json const& payload, char const* key) {
    return payload.value(key, std::string());  // the library's type error for a non-object or non-text
}

// at() throws for a missing key, so every caller runs this only after jsonHasExactKeys has passed;
// the && chain stops first otherwise.
bool stringsAt(json const& payload, std::initializer_list<char const*> keys) {
    for (auto const* key : keys) {
        if (!payload.at(key).is_string()) return false;
    }
    return true;
}

std::string dumpOf(json const& value) { return value.dump(); }

// Sets code to "invalid_payload" and the message, and leaves every other field at its default.
PresetLibraryResult invalid(std::string message) {
    PresetLibraryResult result;
    result.code = "invalid_payload";
    result.message = std::move(message);
    return result;
}

// Rhythm lengths go to the library as int32: saturating, so a huge value stays out of range
// for the library's own check instead of wrapping into it.
std::int32_t lengthStepsOf(json const& payload) { return jsonNumberToInt32(payload.at("lengthSteps")); }

// A known action with the wrong keys gets that action's own message. "list" is the exception: with
// any extra key, such as {"action":"list","transactionId":"t","x":1}, it falls through to the
// final "Unsupported … preset action" reply.
PresetLibraryResult runAction(PresetLibrary& library, PresetKind kind, json const& payload,
                              std::string const& transactionId, std::string const& action) {
    bool const rhythm = kind == PresetKind::rhythm;
    std::string const noun = rhythm ? "Rhythm preset" : "Gesture preset";
    if (action == "list" && jsonHasExactKeys(payload, {"action", "transactionId"})) return library.load();
    if (action == "create") {
        // lengthSteps must be a JSON integer, so 16.0 is refused. The events member is passed on
        // as text whatever its JSON type.
        if (rhythm && jsonHasExactKeys(payload, {"action", "transactionId", "name", "lengthSteps", "events"}) &&
            stringsAt(payload, {"name"}) && payload.at("lengthSteps").is_number_integer()) {
            return createRhythmPreset(library, transactionId, payload.at("name").get<std::string>(),
                                      lengthStepsOf(payload), dumpOf(payload.at("events")));
        }
        // The gesture must be a JSON object; a gesture array or text is refused here.
        if (!rhythm && jsonHasExactKeys(payload, {"action", "transactionId", "name", "gesture"}) &&
            stringsAt(payload, {"name"}) && payload.at("gesture").is_object()) {
            return library.create(transactionId, payload.at("name").get<std::string>(), dumpOf(payload.at("gesture")));
        }
        return invalid(rhythm ? "Rhythm preset create requires name, lengthSteps, and events"
                              : "Gesture preset create requires name and gesture");
    }
    if (action == "update") {
        if (rhythm &&
            jsonHasExactKeys(payload,
                             {"action", "transactionId", "id", "expectedRevision", "name", "lengthSteps", "events"}) &&
            stringsAt(payload, {"id", "expectedRevision", "name"}) && payload.at("lengthSteps").is_number_integer()) {
            return updateRhythmPreset(library, transactionId, payload.at("id").get<std::string>(),
                                      payload.at("expectedRevision").get<std::string>(),
                                      payload.at("name").get<std::string>(), lengthStepsOf(payload),
                                      dumpOf(payload.at("events")));
        }
        if (!rhythm &&
            jsonHasExactKeys(payload, {"action", "transactionId", "id", "expectedRevision", "name", "gesture"}) &&
            stringsAt(payload, {"id", "expectedRevision", "name"}) && payload.at("gesture").is_object()) {
            return library.update(transactionId, payload.at("id").get<std::string>(),
                                  payload.at("expectedRevision").get<std::string>(),
                                  payload.at("name").get<std::string>(), dumpOf(payload.at("gesture")));
        }
        return invalid(rhythm ? "Rhythm preset update requires id, expectedRevision, name, lengthSteps, and events"
                              : "Gesture preset update requires id, expectedRevision, name, and gesture");
    }
    // Rename and delete use the same keys for both kinds. Only the noun in the error message
    // differs.
    if (action == "rename") {
        if (jsonHasExactKeys(payload, {"action", "transactionId", "id", "expectedRevision", "name"}) &&
            stringsAt(payload, {"id", "expectedRevision", "name"})) {
            return library.rename(transactionId, payload.at("id").get<std::string>(),
                                  payload.at("expectedRevision").get<std::string>(),
                                  payload.at("name").get<std::string>());
        }
        return invalid(noun + " rename requires id, expectedRevision, and name");
    }
    if (action == "delete") {
        if (jsonHasExactKeys(payload, {"action", "transactionId", "id", "expectedRevision"}) &&
            stringsAt(payload, {"id", "expectedRevision"})) {
            return library.remove(transactionId, payload.at("id").get<std::string>(),
                                  payload.at("expectedRevision").get<std::string>());
        }
        return invalid(noun + " delete requires id and expectedRevision");
    }
    return invalid(rhythm ? "Unsupported rhythm preset action" : "Unsupported gesture preset action");
}

}  // namespace

// A whitespace-only transactionId still counts as non-empty and reaches runAction. The reply
// always carries success and the echoed id.
CoreReply answerPresetRequest(PresetLibrary& library, PresetKind kind, json const& payload) {
    bool const rhythm = kind == PresetKind::rhythm;
    std::string const transactionId = textOr(payload, "transactionId");
    std::string const action = textOr(payload, "action");
    PresetLibraryResult const result =
        transactionId.empty() ? invalid(rhythm ? "Rhythm preset request requires a non-empty transactionId"
                                               : "Gesture preset request requires a non-empty transactionId")
                              : runAction(library, kind, payload, transactionId, action);
    json reply = {{"success", result.ok}, {"transactionId", echoedInput(transactionId)}};
    if (!result.ok) {
        reply["code"] = result.code;
        reply["error"] = result.message;
    } else {
        // The library's result texts are parsed here, and a text that does not parse throws out of
        // this function. The preset member is added only when entryJson is non-empty.
        reply["catalog"] = json::parse(result.libraryJson);
        if (!result.entryJson.empty()) reply["preset"] = json::parse(result.entryJson);
    }
    return {rhythm ? "rhythm_preset_result" : "gesture_preset_result", std::move(reply)};
}

}  // namespace tonquill::host
