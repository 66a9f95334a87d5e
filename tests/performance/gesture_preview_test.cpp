/*
 * Tests for PerformancePlanCompiler::renderPreview. It takes a JSON request holding notes, an
 * attack, eight order pages, a velocity and a hit ordinal, and returns timed events with pitch,
 * offset, velocity, velocity multiplier and an optional duration. The request is checked first for
 * shape, then for values, then for notes, then for the gesture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "performance_test_support.hpp"
#include "tonquill/document/attack.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::advancedAttack;
using testing::messageOf;

// Builds a request that passes validation. The eight default-built order pages match the page
// count the gesture check expects.
json previewOf(AttackSpec const& attack, json notes = {60, 64, 67}, std::int32_t velocity = 100,
               std::uint64_t hitOrdinal = 0) {
    return {{"notes", std::move(notes)},
            {"attack", documentAttackToJson(attack)},
            {"attackOrders", documentAttackOrdersToJson(std::vector<AttackOrderPage>(8))},
            {"velocity", velocity},
            {"hitOrdinal", hitOrdinal}};
}

json render(json const& preview) { return PerformancePlanCompiler{}.renderPreview(preview); }

AttackSpec offAttack() {
    AttackSpec attack = advancedAttack();
    attack.mode = "off";
    return attack;
}

TEST(GesturePreview, ModeOffSoundsEveryNoteAtOnce) {
    // The velocity 90 and ordinal 5 have no effect when mode is off.
    json const events = render(previewOf(offAttack(), {67, 60, 64}, 90, 5)).at("events");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].at("pitch"), 67);  // request order
    for (json const& event : events) {
        EXPECT_EQ(event.at("offsetBeats"), 0.0);
        EXPECT_EQ(event.at("velocity"), 90);
        EXPECT_EQ(event.at("velocityMultiplier"), 1.0);
        EXPECT_FALSE(event.contains("durationBeats"));
    }
}

TEST(GesturePreview, StepGateGivesDurationsToNotesCutShort) {
    AttackSpec attack = advancedAttack();
    attack.gate = "step";
    attack.timingBasis = "perNote";  // gaps of one spread: onsets 0, 0.25, 0.5
    json const events = render(previewOf(attack)).at("events");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].at("offsetBeats"), 0.25);
    EXPECT_EQ(events[2].at("offsetBeats"), 0.5);
    // With a step gate, each note lasts until the next onset (0.25 beats here).
    EXPECT_EQ(events[0].at("durationBeats"), 0.25);
    EXPECT_EQ(events[1].at("durationBeats"), 0.25);
    EXPECT_FALSE(events[2].contains("durationBeats"));  // rings to the end of the window
}

TEST(GesturePreview, HitOrdinalPicksTheRoundRobinPage) {
    AttackSpec attack = advancedAttack(4);
    attack.orderKinds[1] = "down";
    // Ordinal 5 across four pages picks page 1, set to down. The lowest pitch, 60, is then played
    // last at 0.25 and 67 first at 0.
    json const events = render(previewOf(attack, {60, 64, 67}, 100, 5)).at("events");
    EXPECT_EQ(events[0].at("offsetBeats"), 0.25);  // page 1 plays the lowest note last
    EXPECT_EQ(events[2].at("offsetBeats"), 0.0);
}

TEST(GesturePreview, ZeroVelocityRangeClampsToOne) {
    AttackSpec attack = advancedAttack();
    attack.velocityRange = {0, 0};
    // The range {0, 0} scales velocity 80 to 0, which is raised to 1. The reported multiplier is
    // then 1/80, the ratio of the final velocity to the requested one.
    json const events = render(previewOf(attack, {60, 64, 67}, 80)).at("events");
    for (json const& event : events) {
        EXPECT_EQ(event.at("velocity"), 1);
        EXPECT_DOUBLE_EQ(event.at("velocityMultiplier").get<double>(), 1.0 / 80.0);
    }
}

TEST(GesturePreview, BassOutsideTheStrumSoundsAtTheHitStart) {
    AttackSpec attack = advancedAttack();
    attack.includeBass = false;
    attack.orderKinds[0] = "down";
    attack.velocityRange = {50, 50};
    // 48 is the lowest note and is left out of the strum, so it sounds at 0 with the request
    // velocity. Of the two strummed notes, 67 goes first and 64 follows at 0.25, scaled to 50
    // percent, which is 50.
    json const events = render(previewOf(attack, {64, 48, 67}, 100)).at("events");
    EXPECT_EQ(events[1].at("pitch"), 48);
    EXPECT_EQ(events[1].at("offsetBeats"), 0.0);
    EXPECT_EQ(events[1].at("velocity"), 100);
    EXPECT_EQ(events[0].at("offsetBeats"), 0.25);
    EXPECT_EQ(events[0].at("velocity"), 50);
}

TEST(GesturePreview, RequestErrors) {
    json const valid = previewOf(advancedAttack());
    // Copies the valid request and replaces a single member.
    auto with = [&](char const* key, json value) {
        json request = valid;
        request[key] = std::move(value);
        return request;
    };
    json extra = valid;
    extra["request_id"] = "r1";
    json missing = valid;
    missing.erase("hitOrdinal");
    AttackSpec badMode = advancedAttack();
    badMode.mode = "sideways";
    std::vector<json> seventeen;
    for (int p = 40; p < 57; ++p) seventeen.push_back(p);
    struct Case {
        char const* label;
        json request;
        char const* message;
    };
    char const* const shape = "Performance preview request is invalid";
    char const* const values = "Performance preview values are invalid";
    char const* const notes = "Performance preview notes are invalid";
    // Wrong members or JSON types fail as shape errors. Empty or over-long note lists and
    // velocities outside 1 to 127 fail as values errors. Bad or repeated pitches fail as notes
    // errors. A bad attack or the wrong number of order pages fails as a Gesture error.
    Case const cases[] = {
        {"valid", valid, "ok"},
        {"extra member", extra, shape},
        {"missing member", missing, shape},
        {"not an object", json::array(), shape},
        {"float velocity", with("velocity", 100.0), shape},
        {"negative ordinal", with("hitOrdinal", -1), shape},
        {"notes object", with("notes", json::object()), shape},
        {"attack array", with("attack", json::array()), shape},
        {"no notes", with("notes", json::array()), values},
        {"17 notes", with("notes", seventeen), values},
        {"velocity 0", with("velocity", 0), values},
        {"velocity 128", with("velocity", 128), values},
        {"huge velocity", with("velocity", 1LL << 40), values},
        {"note 128", with("notes", {60, 128}), notes},
        {"note -1", with("notes", {-1}), notes},
        {"repeated note", with("notes", {60, 64, 60}), notes},
        {"bad attack", with("attack", documentAttackToJson(badMode)), "Performance preview Gesture is invalid"},
        {"seven order pages", with("attackOrders", documentAttackOrdersToJson(std::vector<AttackOrderPage>(7))),
         "Performance preview Gesture is invalid"},
    };
    for (Case const& c : cases) EXPECT_EQ(messageOf([&] { render(c.request); }), c.message) << c.label;
}

}  // namespace
}  // namespace tonquill
