/*
 * Validates a gesture snapshot as a whole and returns it unchanged. Any failed rule gives the same
 * labelled error.
 */
#include "tonquill/document/gesture_snapshot.hpp"

#include <stdexcept>

#include "tonquill/document/attack_validation.hpp"
#include "tonquill/document/contract_check.hpp"
#include "tonquill/document/json_shape.hpp"

namespace tonquill {

namespace {

constexpr std::int64_t kMinimumVelocity = 1;
constexpr std::int64_t kMaximumVelocity = 127;

bool isValidSnapshot(nlohmann::json const& snapshot, nlohmann::json const& contract) {
    // The && chain stops at the first failure. at() is reached only after jsonHasExactKeys has
    // shown that each key exists, so reordering these checks could surface the library's
    // out_of_range instead of the labelled error.
    return jsonHasExactKeys(snapshot, {"velocity", "attack", "attackOrders"}) &&
           detail::jsonIntegerWithin(snapshot.at("velocity"), kMinimumVelocity, kMaximumVelocity).has_value() &&
           isValidAttackSpec(snapshot.at("attack"), contract) &&
           isValidAttackOrderPages(snapshot.at("attackOrders"), contract);
}

}  // namespace

nlohmann::json normalizeGestureSnapshot(nlohmann::json const& snapshot, nlohmann::json const& contract,
                                        std::string const& label) {
    if (!isValidSnapshot(snapshot, contract)) throw std::runtime_error(label + " is invalid");
    return snapshot;
}

}  // namespace tonquill
