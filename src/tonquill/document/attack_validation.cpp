/*
 * Checks attack JSON against the document contract, which supplies the expected shapes,
 * enumerations, numeric constraints and page count. isValidAttackSpec requires the full form and
 * joins the member checks in one short-circuit chain, calling the velocity range, order kinds and
 * curve checks. isValidAttackOrderPages checks each page's shape, order and seed. A bad value
 * yields false, while a contract missing a looked-up member makes at() throw.
 */
#include "tonquill/document/attack_validation.hpp"

#include <array>
#include <cstdint>
#include <limits>

#include "tonquill/document/contract_check.hpp"
#include "tonquill/document/document_contract.hpp"

namespace tonquill {

namespace {

constexpr std::int64_t kMidiNoteMaximum = 127;

// The contract's page count, capped at the int64 maximum so it can be compared with signed sizes
// and serve as the upper bound of roundRobinLength.
std::int64_t pageCount(nlohmann::json const& contract) {
    std::size_t const count = readContractSize(contract.at("constraints").at("attackOrderPageCount"));
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(count > kMax ? kMax : count);
}

bool isValidVelocityRange(nlohmann::json const& range, nlohmann::json const& contract) {
    if (!hasContractShape(range, contract.at("shapes").at("attackVelocityRange"))) return false;
    auto const& limit = contract.at("constraints").at("attackVelocityRange");
    auto const& minimum = range.at("minimum");
    auto const& maximum = range.at("maximum");
    // Both bounds are checked against the same constraint first; equal bounds such as 80..80 are
    // accepted.
    if (!isWithinContractConstraint(minimum, limit) || !isWithinContractConstraint(maximum, limit)) return false;
    // Both are integers inside a 32-bit limit here, so the 64-bit reads are exact.
    return minimum.get<std::int64_t>() <= maximum.get<std::int64_t>();
}

bool isValidOrderKinds(nlohmann::json const& kinds, nlohmann::json const& contract, std::int64_t pages) {
    // orderKinds needs exactly one entry per page, so a contract count of 8 needs exactly eight
    // kinds.
    if (!kinds.is_array() || static_cast<std::int64_t>(kinds.size()) != pages) return false;
    auto const& allowed = contract.at("enums").at("attackOrderKind");
    for (auto const& kind : kinds) {
        if (!isContractEnumValue(allowed, kind)) return false;
    }
    return true;
}

}  // namespace

bool isValidAttackCurve(nlohmann::json const& contract, nlohmann::json const& curve,
                        std::string const& levelName) {
    // Every curve is shape-checked against the velocityCurve shape, whichever level constraint
    // applies to it.
    if (!hasContractShape(curve, contract.at("shapes").at("velocityCurve"))) return false;
    auto const& constraints = contract.at("constraints");
    auto const& level = constraints.at(levelName);
    // The three levels share the constraint named by levelName, while midPosition and both bends
    // use fixed constraints.
    for (char const* member : {"start", "mid", "end"}) {
        if (!isWithinContractConstraint(curve.at(member), level)) return false;
    }
    if (!isWithinContractConstraint(curve.at("midPosition"), constraints.at("attackCurveMidPosition"))) {
        return false;
    }
    auto const& bend = constraints.at("attackVelocityCurveBend");
    return isWithinContractConstraint(curve.at("firstBend"), bend) &&
           isWithinContractConstraint(curve.at("secondBend"), bend);
}

bool isValidAttackSpec(nlohmann::json const& attack, nlohmann::json const& contract) {
    auto const& shapes = contract.at("shapes");
    if (!hasContractShape(attack, shapes.at("attack"))) return false;
    auto const& enums = contract.at("enums");
    // roundRobinLength must be an integer from 1 to the page count; with a count of 8, both 0 and
    // 9 fail.
    std::int64_t const pages = pageCount(contract);
    // The mode does not relax anything: an "off" attack must be complete and in range too.
    return isContractEnumValue(enums.at("attackMode"), attack.at("mode")) &&
           isValidOrderKinds(attack.at("orderKinds"), contract, pages) &&
           detail::jsonIntegerWithin(attack.at("roundRobinLength"), 1, pages).has_value() &&
           attack.at("globalFollow").is_boolean() &&
           isContractEnumValue(enums.at("attackTimingBasis"), attack.at("timingBasis")) &&
           isContractEnumValue(enums.at("attackGate"), attack.at("gate")) &&
           attack.at("dynamic").is_boolean() &&
           isContractEnumValue(enums.at("attackSpread"), attack.at("spread")) &&
           attack.at("includeBass").is_boolean() &&
           isValidVelocityRange(attack.at("velocityRange"), contract) &&
           isValidAttackCurve(contract, attack.at("velocityCurve"), "attackVelocityCurveLevel") &&
           isValidAttackCurve(contract, attack.at("rateContour"), "attackRateCurveLevel") &&
           isValidAttackCurve(contract, attack.at("velocityRateCurve"), "attackRateCurveLevel");
}

// seen is indexed by rank, and an entry outside 0..127 is refused before indexing, so the array is
// never overrun; [0, 2, 0] fails at the second 0.
bool isValidAttackOrder(nlohmann::json const& order) {
    if (!order.is_array()) return false;
    std::array<bool, kMidiNoteMaximum + 1> seen{};
    for (auto const& entry : order) {
        auto const rank = detail::jsonIntegerWithin(entry, 0, kMidiNoteMaximum);
        if (!rank) return false;
        auto const index = static_cast<std::size_t>(*rank);
        if (seen[index]) return false;
        seen[index] = true;
    }
    return true;
}

bool isValidAttackOrderPages(nlohmann::json const& pages, nlohmann::json const& contract) {
    // The length must equal the contract's page count exactly, not merely stay within it.
    if (!pages.is_array() || static_cast<std::int64_t>(pages.size()) != pageCount(contract)) return false;
    auto const& pageShape = contract.at("shapes").at("attackOrderPage");
    auto const& seedLimit = contract.at("constraints").at("attackVelocitySeed");
    for (auto const& page : pages) {
        if (!hasContractShape(page, pageShape) || !isValidAttackOrder(page.at("order")) ||
            !isWithinContractConstraint(page.at("velocitySeed"), seedLimit)) {
            return false;
        }
    }
    return true;
}

}  // namespace tonquill
