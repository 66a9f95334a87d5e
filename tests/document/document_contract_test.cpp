/*
 * Checks the project document contract. The shared instance from projectDocumentContract must be
 * one object on every call and under concurrent first use, and it must equal a fresh
 * parseProjectDocumentContract result. Its contents are checked too: schema version, shape member
 * lists, per-version feature flags, numeric limits, defaults and enums. It also covers
 * readContractInt32 and readContractSize, which drop fractions, clamp values into their target
 * range and throw a JSON type error for anything that is not a number.
 */
#include "tonquill/document/document_contract.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tonquill {
namespace {

using nlohmann::json;

// Short accessor so that the content tests read the shared contract without repeating the full
// call.
json const& contract() { return projectDocumentContract(); }

TEST(DocumentContract, ParsesAndIsSharedOnce) {
    json const* first = &projectDocumentContract();
    EXPECT_EQ(first, &projectDocumentContract());
    // The address check above rules out a second copy, and this check ties the shared object's
    // contents to a freshly parsed contract.
    EXPECT_EQ(*first, parseProjectDocumentContract());
    EXPECT_EQ(readContractInt32(contract().at("schemaVersion")), 15);
}

TEST(DocumentContract, FirstUseFromManyThreadsSeesOneCopy) {
    // Each of the eight threads writes only its own slot, so the vector needs no lock; join makes
    // every write visible before the comparison.
    std::vector<json const*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &projectDocumentContract(); });
    }
    for (auto& t : threads) t.join();
    // Every thread must see the first thread's address, so concurrent first callers are all handed
    // the same object.
    for (auto const* p : seen) EXPECT_EQ(p, seen.front());
}

TEST(DocumentContract, TopLevelMembersAndCounts) {
    std::set<std::string> keys;
    for (auto const& [key, value] : contract().items()) keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"schemaVersion", "shapes", "versions", "defaults", "constraints", "enums"}));
    EXPECT_EQ(contract().at("shapes").size(), 36u);
    EXPECT_EQ(contract().at("versions").size(), 14u);
    // Version keys are strings, and key "7" has no entry.
    EXPECT_FALSE(contract().at("versions").contains("7"));
    EXPECT_EQ(contract().at("enums").size(), 15u);
}

TEST(DocumentContract, ReadShapes) {
    auto const& shapes = contract().at("shapes");
    EXPECT_EQ(shapes.at("rhythmEvent"), json({"offset", "duration", "part", "velocity"}));
    EXPECT_EQ(shapes.at("attack"), json({"mode", "orderKinds", "roundRobinLength", "globalFollow", "timingBasis",
                                         "gate", "dynamic", "spread", "includeBass", "velocityRange",
                                         "velocityCurve", "rateContour", "velocityRateCurve"}));
    EXPECT_EQ(shapes.at("attackVelocityRange"), json({"minimum", "maximum"}));
    EXPECT_EQ(shapes.at("velocityCurve"), json({"start", "mid", "midPosition", "end", "firstBend", "secondBend"}));
    EXPECT_EQ(shapes.at("attackOrderPage"), json({"order", "velocitySeed"}));
    // The older attack shape keeps 11 members, two fewer than the 13 listed for attack above.
    EXPECT_EQ(shapes.at("preGlobalFollowAttack").size(), 11u);
}

TEST(DocumentContract, VersionFeatureFlags) {
    auto const& versions = contract().at("versions");
    // Version 1 is compared as a whole object, so it must carry exactly these five flags and no
    // others.
    EXPECT_EQ(versions.at("1"), json::parse(R"({"hasProgressionLog":false,"progressionHasParseError":false,
        "clipIdentityOptional":true,"hasGesture":false,"requiresExactRhythm":false})"));
    EXPECT_EQ(versions.at("15").size(), 19u);  // everything but the scalar variation flag of 14
    EXPECT_FALSE(versions.at("15").contains("usesScalarGestureVelocityVariation"));
    EXPECT_EQ(versions.at("14").at("usesScalarGestureVelocityVariation"), true);
    EXPECT_EQ(versions.at("12").at("usesLegacyBassSplit"), true);
    EXPECT_EQ(versions.at("13").at("usesLegacyBassSplit"), false);
    EXPECT_EQ(versions.at("5").at("legacyPerformance"), true);
}

TEST(DocumentContract, ReadConstraints) {
    auto const& c = contract().at("constraints");
    struct Limit {
        char const* name;
        std::int32_t minimum, maximum, step;
    };
    // The seed maximum 2147483647 is the largest value readContractInt32 can return, so it is read
    // back unclamped.
    Limit const limits[] = {
        {"rhythmEventVelocity", 1, 100, 1},      {"attackVelocityCurveLevel", 0, 200, 5},
        {"attackVelocityRange", 0, 200, 1},      {"attackVelocitySeed", 1, 2147483647, 1},
        {"attackRateCurveLevel", 0, 100, 5},     {"attackCurveMidPosition", 10, 90, 5},
        {"attackVelocityCurveBend", -100, 100, 5},
    };
    for (auto const& l : limits) {
        auto const& limit = c.at(l.name);
        EXPECT_EQ(readContractInt32(limit.at("minimum")), l.minimum) << l.name;
        EXPECT_EQ(readContractInt32(limit.at("maximum")), l.maximum) << l.name;
        EXPECT_EQ(readContractInt32(limit.at("step")), l.step) << l.name;
    }
    auto const& pattern = c.at("rhythmPattern");
    EXPECT_EQ(readContractInt32(pattern.at("minimumStepCount")), 1);
    EXPECT_EQ(readContractInt32(pattern.at("maximumStepCount")), 16);
    // Counts are read with readContractSize, while bounds and steps use the 32-bit reader.
    EXPECT_EQ(readContractSize(pattern.at("maximumEvents")), 48u);
    EXPECT_EQ(readContractSize(c.at("attackOrderPageCount")), 8u);
    // The multiplier is compared as a JSON number; an integer reader would truncate 1.27 to 1.
    EXPECT_EQ(c.at("triggerProgram").at("maximumRhythmVelocityMultiplier"), 1.27);
}

TEST(DocumentContract, Defaults) {
    auto const& d = contract().at("defaults");
    EXPECT_EQ(d.at("bassSplit"), json::parse(R"({"mode":"migrate"})"));
    EXPECT_EQ(d.at("rhythm"), json::parse(R"({"customPattern":null,"presetId":null,"retriggerOnBlock":false,
        "legato":false,"swing":{"mode":"swing16","amount":0}})"));
    EXPECT_EQ(d.at("clipIdentity").at("sessionSlotIdx"), -1);
    EXPECT_EQ(d.at("clipIdentity").size(), 10u);
    auto const& gesture = d.at("gesture");
    EXPECT_EQ(gesture.at("newChordVelocity"), 100);
    EXPECT_TRUE(gesture.at("newChordPresetId").is_null());
    EXPECT_EQ(gesture.at("newChordAttack"), json::parse(R"({
        "mode":"off","orderKinds":["up","up","up","up","up","up","up","up"],"roundRobinLength":1,
        "globalFollow":false,"timingBasis":"total","gate":"hold","dynamic":false,"spread":"1/64",
        "includeBass":true,"velocityRange":{"minimum":100,"maximum":100},
        "velocityCurve":{"start":100,"mid":100,"midPosition":50,"end":100,"firstBend":0,"secondBend":0},
        "rateContour":{"start":50,"mid":50,"midPosition":50,"end":50,"firstBend":0,"secondBend":0},
        "velocityRateCurve":{"start":100,"mid":50,"midPosition":50,"end":0,"firstBend":0,"secondBend":0}})"));
    auto const& pages = gesture.at("newChordAttackOrders");
    ASSERT_EQ(pages.size(), 8u);
    // Page i carries velocitySeed i + 1, so the eight seeds run from 1 to 8, and every page starts
    // with an empty order.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i], (json{{"order", json::array()}, {"velocitySeed", i + 1}}));
    }
}

TEST(DocumentContract, ReadEnums) {
    auto const& e = contract().at("enums");
    EXPECT_EQ(e.at("attackMode"), json({"off", "advanced"}));
    EXPECT_EQ(e.at("attackOrderKind"), json({"up", "down", "custom"}));
    EXPECT_EQ(e.at("attackTimingBasis"), json({"total", "perNote"}));
    EXPECT_EQ(e.at("attackGate"), json({"hold", "step"}));
    EXPECT_EQ(e.at("rhythmPart"), json({"bass", "middle", "top"}));
    auto const& spread = e.at("attackSpread");
    // Only the two ends and index 3 are pinned by value; the other entries are covered only by the
    // count of 20.
    ASSERT_EQ(spread.size(), 20u);
    EXPECT_EQ(spread.front(), "1/256T");
    EXPECT_EQ(spread[3], "1/256D");
    EXPECT_EQ(spread.back(), "1/4");
}

// Values are truncated toward zero and clamped to the target type's bounds. So 4294967297 becomes
// 2147483647, 12.9 becomes 12, -4 and -0.5 become size 0, 48.7 becomes 48, and 1e300 becomes
// SIZE_MAX. Strings, null and booleans all throw.
TEST(DocumentContract, NumberReadersSaturateAndRefuseNonNumbers) {
    EXPECT_EQ(readContractInt32(json(4294967297ULL)), 2147483647);
    EXPECT_EQ(readContractInt32(json(12.9)), 12);
    EXPECT_EQ(readContractSize(json(-4)), 0u);
    EXPECT_EQ(readContractSize(json(-0.5)), 0u);
    EXPECT_EQ(readContractSize(json(48.7)), 48u);
    EXPECT_EQ(readContractSize(json(1e300)), SIZE_MAX);
    // A try block is used instead of EXPECT_THROW so that the test can also check that the message
    // names the wrong type.
    try {
        readContractInt32(json("15"));
        FAIL() << "expected a type error";
    } catch (json::type_error const& e) {
        EXPECT_NE(std::string(e.what()).find("type must be number, but is string"), std::string::npos);
    }
    EXPECT_THROW(readContractSize(json(nullptr)), json::type_error);
    EXPECT_THROW(readContractInt32(json(true)), json::type_error);
}

}  // namespace
}  // namespace tonquill
