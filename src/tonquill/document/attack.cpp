/*
 * Converts attack settings, their shaping curves and attack order pages between structs and
 * document JSON. Reading is lenient: the compact attack form carries only mode, gate and
 * globalFollow. Only object or array shape and the page size bounds are checked here, and member
 * types are left to the JSON library and the readJson helpers. Writing emits members in
 * alphabetical key order and follows fullForm, so an attack that was read writes back in the same
 * form.
 */
#include "tonquill/document/attack.hpp"

#include <stdexcept>
#include <utility>

#include "tonquill/document/json_read.hpp"
#include "tonquill/document/json_write.hpp"

namespace tonquill {

using nlohmann::json;

AttackCurve documentAttackCurveFromJson(json const& value) {
    if (!value.is_object()) throw std::runtime_error("Document contour is invalid");
    AttackCurve curve;
    // at() throws the library's out-of-range error for a missing member, so all six curve members
    // are required.
    curve.start = readJsonInt32(value.at("start"));
    curve.mid = readJsonInt32(value.at("mid"));
    curve.midPosition = readJsonInt32(value.at("midPosition"));
    curve.end = readJsonInt32(value.at("end"));
    curve.firstBend = readJsonInt32(value.at("firstBend"));
    curve.secondBend = readJsonInt32(value.at("secondBend"));
    return curve;
}

json documentAttackCurveToJson(AttackCurve const& curve) {
    JsonObject object;
    putMember(object, "end", curve.end);
    putMember(object, "firstBend", curve.firstBend);
    putMember(object, "mid", curve.mid);
    putMember(object, "midPosition", curve.midPosition);
    putMember(object, "secondBend", curve.secondBend);
    putMember(object, "start", curve.start);
    return toJson(std::move(object));
}

AttackSpec documentAttackFromJson(json const& value) {
    if (!value.is_object()) throw std::runtime_error("Document attack is invalid");
    AttackSpec attack;
    // The presence of orderKinds alone selects the full form, and the ten members read after the
    // early return then become required through at().
    attack.fullForm = value.contains("orderKinds");
    // mode, gate and globalFollow are optional in both forms; an absent one keeps its struct
    // default ("off", "hold", false).
    if (auto const it = value.find("mode"); it != value.end()) attack.mode = it->get<std::string>();
    if (auto const it = value.find("gate"); it != value.end()) attack.gate = it->get<std::string>();
    if (auto const it = value.find("globalFollow"); it != value.end()) {
        attack.globalFollow = it->get<bool>();
    }
    // A compact attack stops here, so every other field keeps its default value.
    if (!attack.fullForm) return attack;

    attack.orderKinds = value.at("orderKinds").get<std::vector<std::string>>();
    attack.roundRobinLength = readJsonUInt64(value.at("roundRobinLength"));
    attack.timingBasis = value.at("timingBasis").get<std::string>();
    attack.dynamic = value.at("dynamic").get<bool>();
    attack.spread = value.at("spread").get<std::string>();
    attack.includeBass = value.at("includeBass").get<bool>();
    json const& range = value.at("velocityRange");
    attack.velocityRange.minimum = readJsonInt32(range.at("minimum"));
    attack.velocityRange.maximum = readJsonInt32(range.at("maximum"));
    attack.velocityCurve = documentAttackCurveFromJson(value.at("velocityCurve"));
    attack.rateContour = documentAttackCurveFromJson(value.at("rateContour"));
    attack.velocityRateCurve = documentAttackCurveFromJson(value.at("velocityRateCurve"));
    return attack;
}

json documentAttackToJson(AttackSpec const& attack) {
    JsonObject object;
    // The compact form writes only the three members it can read back; any other field is dropped
    // even if it differs from its default.
    if (!attack.fullForm) {
        putMember(object, "gate", attack.gate);
        putMember(object, "globalFollow", attack.globalFollow);
        putMember(object, "mode", attack.mode);
        return toJson(std::move(object));
    }
    JsonObject range;
    putMember(range, "maximum", attack.velocityRange.maximum);
    putMember(range, "minimum", attack.velocityRange.minimum);
    putMember(object, "dynamic", attack.dynamic);
    putMember(object, "gate", attack.gate);
    putMember(object, "globalFollow", attack.globalFollow);
    putMember(object, "includeBass", attack.includeBass);
    putMember(object, "mode", attack.mode);
    putMember(object, "orderKinds", attack.orderKinds);
    putMember(object, "rateContour", documentAttackCurveToJson(attack.rateContour));
    putMember(object, "roundRobinLength", attack.roundRobinLength);
    putMember(object, "spread", attack.spread);
    putMember(object, "timingBasis", attack.timingBasis);
    putMember(object, "velocityCurve", documentAttackCurveToJson(attack.velocityCurve));
    putMember(object, "velocityRange", toJson(std::move(range)));
    putMember(object, "velocityRateCurve", documentAttackCurveToJson(attack.velocityRateCurve));
    return toJson(std::move(object));
}

std::vector<AttackOrderPage> documentAttackOrdersFromJson(json const& value) {
    if (!value.is_array()) throw std::runtime_error("Document attack orders are invalid");
    // Both size limits are checked before reserving, so an oversized array is refused without
    // allocating for it.
    if (value.size() > kMaxAttackOrderPages) {
        throw std::runtime_error("Document attack orders hold more than 64 pages");
    }
    std::vector<AttackOrderPage> pages;
    pages.reserve(value.size());
    for (json const& element : value) {
        AttackOrderPage page;
        // at() throws for a page without "order", and a non-array order is reported through
        // throwJsonTypeError.
        json const& order = element.at("order");
        if (!order.is_array()) throwJsonTypeError("array", order);
        if (order.size() > kMaxAttackOrderEntries) {
            throw std::runtime_error("Document attack order page holds more than 128 entries");
        }
        page.order.reserve(order.size());
        // Ranks are read only as unsigned 64-bit values; their distinctness and the 0-127 range
        // are not checked here.
        for (json const& rank : order) page.order.push_back(readJsonUInt64(rank));
        // A page without velocitySeed keeps seed 1.
        if (auto const it = element.find("velocitySeed"); it != element.end()) {
            page.velocitySeed = readJsonUInt32(*it);
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

json documentAttackOrdersToJson(std::vector<AttackOrderPage> const& pages) {
    json::array_t result;
    result.reserve(pages.size());
    for (AttackOrderPage const& page : pages) {
        JsonObject object;
        putMember(object, "order", page.order);
        // velocitySeed is always written, so a page that was read without one writes back with
        // seed 1.
        putMember(object, "velocitySeed", page.velocitySeed);
        result.emplace_back(std::move(object));
    }
    return json(std::move(result));
}

}  // namespace tonquill
