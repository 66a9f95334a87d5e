/*
 * Checks JSON values against parts of the contract: an exact member list, an integer limit with a
 * step, and enumerated texts. The limit check first reads its bounds with readContractInt32. It
 * then hands the range test to jsonIntegerWithin and the step test to isOnStep.
 */
#include "tonquill/document/contract_check.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include "tonquill/document/document_contract.hpp"

namespace tonquill {

namespace detail {

std::optional<std::int64_t> jsonIntegerWithin(nlohmann::json const& value, std::int64_t low,
                                               std::int64_t high) noexcept {
    std::int64_t full = 0;
    // An unsigned value above the int64 maximum cannot be held as signed, so it is refused rather
    // than wrapped.
    if (value.is_number_unsigned()) {
        auto const u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        full = static_cast<std::int64_t>(u);
    } else if (value.is_number_integer()) {
        full = value.get<std::int64_t>();
    } else {
        return std::nullopt;
    }
    // Example: with low 0 and high 200, 201 gives none and 200 gives 200.
    if (full < low || full > high) return std::nullopt;
    return full;
}

bool isOnStep(std::int64_t value, std::int64_t minimum, std::int64_t step) noexcept {
    std::int64_t const distance = value - minimum;
    // A zero step would divide by zero, so it only passes a value equal to minimum.
    if (step == 0) return distance == 0;
    // Example: with minimum -100 and step 5, the value -95 gives distance 5, which passes; -93
    // gives 7, which fails.
    return distance % step == 0;
}

}  // namespace detail

bool hasContractShape(nlohmann::json const& value, nlohmann::json const& memberList) {
    if (!value.is_object() || !memberList.is_array()) return false;
    // The sizes must match first; otherwise a value with extra members would pass, since every
    // listed name is present.
    if (value.size() != memberList.size()) return false;
    for (auto const& name : memberList) {
        if (!name.is_string()) return false;
        if (!value.contains(name.get_ref<std::string const&>())) return false;
    }
    return true;
}

bool isWithinContractConstraint(nlohmann::json const& value, nlohmann::json const& constraint) {
    // The limits are read only after this check. readContractInt32 throws on a non-number limit,
    // so a non-integer value returns false without touching the constraint.
    if (!value.is_number_integer()) return false;  // true for signed and unsigned, never float
    std::int64_t const minimum = readContractInt32(constraint.at("minimum"));
    std::int64_t const maximum = readContractInt32(constraint.at("maximum"));
    std::int64_t const step = readContractInt32(constraint.at("step"));
    auto const full = detail::jsonIntegerWithin(value, minimum, maximum);
    return full && detail::isOnStep(*full, minimum, step);
}

bool isContractEnumValue(nlohmann::json const& enumList, nlohmann::json const& value) {
    if (!value.is_string() || !enumList.is_array()) return false;
    auto const& text = value.get_ref<std::string const&>();
    for (auto const& allowed : enumList) {
        if (allowed.is_string() && allowed.get_ref<std::string const&>() == text) return true;
    }
    return false;
}

}  // namespace tonquill
