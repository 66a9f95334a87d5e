// Arbitrary bytes, parsed as JSON, through the rhythm event normaliser and the attack and
// gesture validators. Checks: no crash, checks never throw for bad values, and a normalised
// result normalises to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/document/attack_validation.hpp"
#include "tonquill/document/content_revision.hpp"
#include "tonquill/document/document_contract.hpp"
#include "tonquill/document/gesture_snapshot.hpp"
#include "tonquill/document/json_number.hpp"
#include "tonquill/document/rhythm_event_normalization.hpp"

namespace {

using nlohmann::json;

void require(bool condition) {
    if (!condition) std::abort();
}

void checkRhythmEvents(json const& events, std::int32_t lengthSteps, json const& contract) {
    json normalized;
    try {
        normalized = tonquill::normalizeRhythmEvents(events, lengthSteps, contract, "Fuzz events");
    } catch (std::runtime_error const& e) {
        require(std::string(e.what()).rfind("Fuzz events ", 0) == 0);
        return;
    }
    require(normalized.is_array() && normalized.size() == events.size());
    require(tonquill::normalizeRhythmEvents(normalized, lengthSteps, contract, "Again") == normalized);
    // Parsed input is valid UTF-8, so the stored revision can always be computed.
    require(tonquill::legacyRhythmPresetRevision(normalized).size() == 64);
}

void checkAttackParts(json const& value, json const& contract) {
    // Boolean checks: any outcome, but never an exception for a bad value.
    (void)tonquill::isValidAttackSpec(value, contract);
    (void)tonquill::isValidAttackOrderPages(value, contract);
    (void)tonquill::isValidAttackOrder(value);
    for (char const* level : {"attackVelocityCurveLevel", "attackRateCurveLevel"}) {
        (void)tonquill::isValidAttackCurve(contract, value, level);
    }
}

void checkGesture(json const& snapshot, json const& contract) {
    json normalized;
    try {
        normalized = tonquill::normalizeGestureSnapshot(snapshot, contract, "Fuzz gesture");
    } catch (std::runtime_error const& e) {
        require(std::string(e.what()) == "Fuzz gesture is invalid");
        return;
    }
    require(normalized == snapshot);
    require(tonquill::isValidAttackSpec(snapshot.at("attack"), contract));
    require(tonquill::normalizeGestureSnapshot(normalized, contract, "Again") == normalized);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    json value;
    try {
        value = json::parse(data, data + size);
    } catch (json::exception const&) {
        // Not only parse_error: a number too large for a double ("6e999") is out_of_range.
        return 0;
    }
    json const& contract = tonquill::projectDocumentContract();

    checkRhythmEvents(value, 16, contract);
    checkAttackParts(value, contract);
    checkGesture(value, contract);

    if (value.is_object()) {
        // {"events": [...], "lengthSteps": n} drives other lengths; members feed the attack checks.
        if (auto it = value.find("events"); it != value.end()) {
            std::int32_t length = 16;
            if (auto ls = value.find("lengthSteps"); ls != value.end()) length = tonquill::jsonNumberToInt32(*ls);
            checkRhythmEvents(*it, length, contract);
        }
        for (char const* member : {"attack", "attackOrders", "velocityCurve", "rateContour", "order"}) {
            if (auto it = value.find(member); it != value.end()) checkAttackParts(*it, contract);
        }
    }
    return 0;
}
