// Attack (strum) settings of a slot, of the gesture defaults and of a gesture slot edit, with
// their lenient JSON codec; used by the slot and gesture codecs, the session and the renderer.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tonquill {

// Percentage range of the seeded per-note velocity variation.
struct AttackVelocityRange {
    std::int32_t minimum = 100;
    std::int32_t maximum = 100;

    bool operator==(AttackVelocityRange const&) const = default;
};

// A three-point shaping curve: levels at start, middle and end, where the middle lies (percent
// of the length), and the bends of the two segments (0 = straight).
struct AttackCurve {
    std::int32_t start = 0;
    std::int32_t mid = 0;
    std::int32_t midPosition = 0;
    std::int32_t end = 0;
    std::int32_t firstBend = 0;
    std::int32_t secondBend = 0;

    bool operator==(AttackCurve const&) const = default;
};

// One attack. fullForm chooses the written form: all thirteen keys, or only mode, gate and
// globalFollow (the other fields then keep their defaults).
struct AttackSpec {
    bool fullForm = false;
    std::string mode = "off";                // "off" | "advanced"
    std::vector<std::string> orderKinds;     // per page: "up" | "down" | "custom"
    std::uint64_t roundRobinLength = 1;
    bool globalFollow = false;
    std::string timingBasis = "total";       // "total" | "perNote"
    std::string gate = "hold";               // "hold" | "step"
    bool dynamic = false;
    std::string spread = "1/64";             // a note value, "1/256T" to "1/4"
    bool includeBass = true;
    AttackVelocityRange velocityRange;
    AttackCurve velocityCurve{100, 100, 50, 100, 0, 0};
    AttackCurve rateContour{50, 50, 50, 50, 0, 0};
    AttackCurve velocityRateCurve{100, 50, 50, 0, 0, 0};

    bool operator==(AttackSpec const&) const = default;
};

// One attack order page: the play order of a custom page as ranks of the voiced chord's notes
// (0 = lowest), and the seed of the page's velocity variation.
struct AttackOrderPage {
    std::vector<std::uint64_t> order;
    std::uint32_t velocitySeed = 1;

    bool operator==(AttackOrderPage const&) const = default;
};

// Reads an attack; full form exactly when the object has "orderKinds". Throws
// "Document attack is invalid" for a non-object, the JSON library's errors for missing or
// mistyped members. Checks no ranges and no enumeration texts.
AttackSpec documentAttackFromJson(nlohmann::json const& value);
nlohmann::json documentAttackToJson(AttackSpec const& attack);

// Entries of one attack order page: distinct ranks 0-127 fill at most 128, so a longer page is
// never a real strum order, only a hostile size.
inline constexpr std::size_t kMaxAttackOrderEntries = 128;
// Attack order pages of one attack: eight are ever played (and the contract holds eight), so 64
// leaves room for any document while a slot cannot carry thousands of unused pages.
inline constexpr std::size_t kMaxAttackOrderPages = 64;

// Reads attack order pages (any count); "Document attack orders are invalid" for a non-array,
// "Document attack orders hold more than 64 pages" and "Document attack order page holds more
// than 128 entries" beyond the bounds.
std::vector<AttackOrderPage> documentAttackOrdersFromJson(nlohmann::json const& value);
nlohmann::json documentAttackOrdersToJson(std::vector<AttackOrderPage> const& pages);

// Reads a curve's six members; "Document contour is invalid" for a non-object.
AttackCurve documentAttackCurveFromJson(nlohmann::json const& value);
nlohmann::json documentAttackCurveToJson(AttackCurve const& curve);

}  // namespace tonquill
