/*
 * Checks rhythm events against the limits, shapes and enums read from the contract JSON, then
 * returns copies in canonical order. Each event is checked in input order and recorded as a
 * CheckedEvent with its offset, exclusive end, part position and input index. The records are
 * sorted, swept once per part to find overlaps, and the original event objects are copied out
 * through their input index. Every contract lookup uses at(), so a contract that lacks a key
 * throws the JSON library's error.
 */
#include "tonquill/document/rhythm_event_normalization.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tonquill/document/contract_check.hpp"
#include "tonquill/document/document_contract.hpp"

namespace tonquill {

namespace {

// The end is offset plus duration, held in 64 bits. The input index lets the sorted records point
// back at the untouched input object.
struct CheckedEvent {
    std::int64_t offset;
    std::int64_t end;
    std::size_t partIndex;
    std::size_t inputIndex;
};

[[noreturn]] void fail(std::string const& label, char const* what) { throw std::runtime_error(label + what); }

// The part's position in the contract's rhythmPart enum, which sets the sort's tie-break order.
// Non-string enum entries never match, and an unknown part gives nullopt.
std::optional<std::size_t> partIndexOf(nlohmann::json const& parts, std::string const& part) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].is_string() && parts[i].get_ref<std::string const&>() == part) return i;
    }
    return std::nullopt;
}

}  // namespace

nlohmann::json normalizeRhythmEvents(nlohmann::json const& events, std::int32_t lengthSteps,
                                     nlohmann::json const& contract, std::string const& label) {
    auto const& constraints = contract.at("constraints");
    auto const& patternLimits = constraints.at("rhythmPattern");
    std::int32_t const minimumSteps = readContractInt32(patternLimits.at("minimumStepCount"));
    std::int32_t const maximumSteps = readContractInt32(patternLimits.at("maximumStepCount"));
    // The length is checked before the events, so a bad length fails with its own message even
    // when the array is empty.
    if (lengthSteps < minimumSteps || lengthSteps > maximumSteps) fail(label, " length is invalid");

    std::size_t const maximumEvents = readContractSize(patternLimits.at("maximumEvents"));
    if (!events.is_array() || events.size() > maximumEvents) {
        throw std::runtime_error(label + " must be an array of at most " + std::to_string(maximumEvents) +
                                 " events");
    }

    auto const& eventShape = contract.at("shapes").at("rhythmEvent");
    auto const& velocityLimit = constraints.at("rhythmEventVelocity");
    auto const& parts = contract.at("enums").at("rhythmPart");
    // Widened once, so that length - 1 and length - offset are worked out in 64 bits.
    std::int64_t const length = lengthSteps;

    std::vector<CheckedEvent> checked;
    checked.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        auto const& event = events[i];
        if (!hasContractShape(event, eventShape)) fail(label, " event has an invalid shape");
        auto const& offsetValue = event.at("offset");
        auto const& durationValue = event.at("duration");
        auto const& velocityValue = event.at("velocity");
        auto const& partValue = event.at("part");
        if (!offsetValue.is_number_integer() || !durationValue.is_number_integer() ||
            !velocityValue.is_number_integer() || !partValue.is_string()) {
            fail(label, " event has an invalid shape");
        }

        // The offset must lie in 0..length-1. For length 16 that is 0..15, and an offset of 12
        // then allows a duration of 1..4, so no event runs past the pattern's end.
        auto const offset = detail::jsonIntegerWithin(offsetValue, 0, length - 1);
        // offset + duration <= length, judged without forming a sum that could overflow.
        auto const duration = offset ? detail::jsonIntegerWithin(durationValue, 1, length - *offset) : std::nullopt;
        auto const partIndex = partIndexOf(parts, partValue.get_ref<std::string const&>());
        // The duration stays nullopt when the offset failed. Every value failure shares one
        // message: a bad offset or duration, an unknown part, or a velocity outside the contract's
        // rhythmEventVelocity constraint.
        if (!offset || !duration || !partIndex || !isWithinContractConstraint(velocityValue, velocityLimit)) {
            fail(label, " event has invalid values");
        }
        checked.push_back({*offset, *offset + *duration, *partIndex, i});
    }

    // The sort is not stable. Two records with the same offset and part always overlap in the
    // sweep below and throw, so the order among equal records never reaches the result.
    std::sort(checked.begin(), checked.end(), [](CheckedEvent const& a, CheckedEvent const& b) {
        if (a.offset != b.offset) return a.offset < b.offset;
        return a.partIndex < b.partIndex;
    });

    // Holds each part's end of its last accepted event. Starting at 0, a part's first event never
    // overlaps. Touching events pass: bass 0..4 and then bass at offset 4 is fine, because 4 is
    // not below 4.
    std::vector<std::int64_t> partEnds(parts.size(), 0);
    nlohmann::json result = nlohmann::json::array();
    for (CheckedEvent const& event : checked) {
        if (event.offset < partEnds[event.partIndex]) {
            throw std::runtime_error(label + " contains overlapping " +
                                     parts[event.partIndex].get<std::string>() + " events");
        }
        partEnds[event.partIndex] = event.end;
        // The input object is copied as given, not rebuilt from the checked values.
        result.push_back(events[event.inputIndex]);
    }
    return result;
}

}  // namespace tonquill
