// Full contract checks of an attack, its attack order pages and their curves in JSON form;
// used by the renderer's gesture preview and, through the gesture snapshot, host storage.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// Each check answers false for any defect of the checked value and never throws for it;
// only a contract lacking a member it reads makes it throw.

// The thirteen-member full attack form with every enumerated text, range and step in bounds
// (the compact three-member form is refused).
bool isValidAttackSpec(nlohmann::json const& attack, nlohmann::json const& contract);

// Exactly attackOrderPageCount pages, each {order, velocitySeed} with a valid order.
bool isValidAttackOrderPages(nlohmann::json const& pages, nlohmann::json const& contract);

// An array of distinct JSON integers from 0 to 127; empty is valid.
bool isValidAttackOrder(nlohmann::json const& order);

// A {start, mid, midPosition, end, firstBend, secondBend} curve whose levels lie within the
// constraint named levelName.
bool isValidAttackCurve(nlohmann::json const& contract, nlohmann::json const& curve,
                        std::string const& levelName);

}  // namespace tonquill
