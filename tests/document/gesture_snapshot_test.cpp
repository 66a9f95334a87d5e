/*
 * Checks normalizeGestureSnapshot, which validates a snapshot of velocity, attack and attackOrders
 * against the project document contract and returns it. Every rejection throws runtime_error whose
 * message is the caller's label followed by " is invalid". Each case starts from a snapshot built
 * from the contract's gesture defaults and changes one member.
 */
#include "tonquill/document/gesture_snapshot.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tonquill/document/document_contract.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// Renames the contract's newChord* defaults to the snapshot member names velocity, attack and
// attackOrders.
json defaultSnapshot() {
    auto const& gesture = projectDocumentContract().at("defaults").at("gesture");
    return {{"velocity", gesture.at("newChordVelocity")},
            {"attack", gesture.at("newChordAttack")},
            {"attackOrders", gesture.at("newChordAttackOrders")}};
}

// Besides returning the verdict, this asserts the exact rejection text, so a failure with any
// other message also fails the test. Exceptions that are not runtime_error propagate.
bool accepted(json const& snapshot) {
    try {
        normalizeGestureSnapshot(snapshot, projectDocumentContract(), "Gesture preset");
        return true;
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Gesture preset is invalid");
        return false;
    }
}

TEST(GestureSnapshot, DefaultGestureComesBackEqual) {
    json const snapshot = defaultSnapshot();
    EXPECT_EQ(normalizeGestureSnapshot(snapshot, projectDocumentContract(), "Gesture preset"), snapshot);
}

TEST(GestureSnapshot, Velocity) {
    struct Case {
        char const* velocity;
        bool expected;
    };
    // Velocity must be an integer from 1 to 127. 100.0 is rejected even though its value is whole,
    // and booleans and null are rejected outright.
    Case const cases[] = {{"1", true},     {"127", true},  {"0", false},   {"128", false},
                          {"100.0", false}, {"true", false}, {"null", false}, {"-1", false}};
    for (auto const& c : cases) {
        json snapshot = defaultSnapshot();
        snapshot["velocity"] = json::parse(c.velocity);
        EXPECT_EQ(accepted(snapshot), c.expected) << c.velocity;
    }
}

// The member set is exact: an extra member fails even when null, as does a missing one, and
// non-objects fail.
TEST(GestureSnapshot, MembersAreExact) {
    json extra = defaultSnapshot();
    extra["presetId"] = nullptr;
    EXPECT_FALSE(accepted(extra));
    json missing = defaultSnapshot();
    missing.erase("attackOrders");
    EXPECT_FALSE(accepted(missing));
    EXPECT_FALSE(accepted(json::array()));
    EXPECT_FALSE(accepted(json(nullptr)));
}

TEST(GestureSnapshot, AttackAndPagesAreCheckedFully) {
    json compact = defaultSnapshot();
    compact["attack"] = json::parse(R"({"mode":"off","gate":"hold","globalFollow":false})");
    // The three-member compact attack accepted elsewhere as a section default is rejected here, so
    // a snapshot attack must be given in full.
    EXPECT_FALSE(accepted(compact));
    json badPage = defaultSnapshot();
    badPage["attackOrders"][0]["velocitySeed"] = 0;
    EXPECT_FALSE(accepted(badPage));
    json advanced = defaultSnapshot();
    advanced["attack"]["mode"] = "advanced";
    advanced["attack"]["roundRobinLength"] = 3;
    // Advanced mode with a round-robin length of 3 accepts the permutation {3,1,2} on the third
    // page.
    advanced["attackOrders"][2]["order"] = {3, 1, 2};
    EXPECT_TRUE(accepted(advanced));
}

TEST(GestureSnapshot, LabelStartsTheMessage) {
    try {
        // An empty object fails, and the message must start with this label rather than the one
        // used above.
        normalizeGestureSnapshot(json::object(), projectDocumentContract(), "Preview gesture");
        FAIL();
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Preview gesture is invalid");
    }
}

}  // namespace
}  // namespace tonquill
