/*
 * Checks that a gesture section read from JSON writes back as expected. Each table case is parsed,
 * read with gestureSectionFromJson and written with gestureSectionToJson as a compact dump. The
 * test then compares either that text or the failure text from outcomeOf with the expected column.
 * Null, an empty object and an empty array read as the default section. A populated section must
 * also survive a full round trip and compare equal.
 */
#include "tonquill/document/gesture_section.hpp"

#include <gtest/gtest.h>

#include "codec_test_support.hpp"

namespace tonquill {
namespace {

using testing::outcomeOf;
using testing::parse;

// Compact text written for a default section. The attack holds only gate, globalFollow and mode,
// there are no attack-order pages, the preset is null and the velocity is 100. Keys come out
// sorted because nlohmann::json objects are ordered maps by default.
constexpr char kDefaultWritten[] =
    R"({"newChordAttack":{"gate":"hold","globalFollow":false,"mode":"off"},"newChordAttackOrders":[],)"
    R"("newChordPresetId":null,"newChordVelocity":100})";

TEST(GestureSection, ReadsAndWritesBack) {
    struct Case {
        char const* input;
        char const* expected;  // compact dump after reading, or the failure
    };
    // Velocity 87.9 truncates to 87 and the unknown member "other" is dropped. A page given only
    // an order is written with velocitySeed 1. Once the object has any member, velocity, attack
    // and attack orders are all required (missing ones fail as out of range), while the preset id
    // may be absent. Non-empty non-objects such as [0], 0 and "" are type errors, not defaults.
    Case const cases[] = {
        {"null", kDefaultWritten},
        {"{}", kDefaultWritten},
        {"[]", kDefaultWritten},
        // The written default is not empty and reads back through the members.
        {kDefaultWritten, kDefaultWritten},
        {R"({"newChordVelocity":87.9,"newChordAttack":{"mode":"advanced"},"newChordAttackOrders":[{"order":[1]}],)"
         R"("newChordPresetId":"p-1","other":true})",
         R"({"newChordAttack":{"gate":"hold","globalFollow":false,"mode":"advanced"},)"
         R"("newChordAttackOrders":[{"order":[1],"velocitySeed":1}],"newChordPresetId":"p-1","newChordVelocity":87})"},
        {R"({"newChordVelocity":100,"newChordAttack":{},"newChordAttackOrders":[]})", kDefaultWritten},
        {R"({"newChordVelocity":100})", testing::kOutOfRange},
        {R"({"newChordVelocity":100,"newChordAttack":{}})", testing::kOutOfRange},
        {R"({"newChordVelocity":100,"newChordAttack":5,"newChordAttackOrders":[]})", "Document attack is invalid"},
        {R"({"newChordVelocity":100,"newChordAttack":{},"newChordAttackOrders":{}})",
         "Document attack orders are invalid"},
        {R"({"newChordVelocity":100,"newChordAttack":{},"newChordAttackOrders":[],"newChordPresetId":7})",
         testing::kTypeError},
        {R"({"newChordVelocity":"100","newChordAttack":{},"newChordAttackOrders":[]})", testing::kTypeError},
        {"[0]", testing::kTypeError},
        {"0", testing::kTypeError},
        {R"("")", testing::kTypeError},
    };
    for (Case const& c : cases) {
        std::string written;
        // The lambda assigns written only if both the read and the write succeed. On any
        // exception, outcomeOf yields the failure text instead.
        std::string const outcome =
            outcomeOf([&] { written = gestureSectionToJson(*gestureSectionFromJson(parse(c.input))).dump(); });
        // One expected column covers both results: the written text on success, otherwise the
        // failure message.
        EXPECT_EQ(outcome == testing::kOk ? written : outcome, c.expected) << c.input;
    }
}

// Compares the read value itself, not its written text, against a default-constructed section, so
// hidden fields must match too.
TEST(GestureSection, EmptyValuesGiveTheDefaultSection) {
    for (char const* empty : {"null", "{}", "[]"}) {
        EXPECT_EQ(*gestureSectionFromJson(parse(empty)), GestureSection{}) << empty;
    }
}

TEST(GestureSection, RoundTripsEqual) {
    GestureSection gesture;
    gesture.newChordVelocity = 64;
    // A full-form attack with explicit order kinds checks that the long form is read back, not
    // just the compact one written for defaults.
    gesture.newChordAttack.fullForm = true;
    gesture.newChordAttack.orderKinds = {"up", "down"};
    // Two pages: order {2,1,0} with seed 7, and an empty order with seed 8.
    gesture.newChordAttackOrders = {{{2, 1, 0}, 7}, {{}, 8}};
    gesture.newChordPresetId = "preset";
    EXPECT_EQ(*gestureSectionFromJson(gestureSectionToJson(gesture)), gesture);
}

}  // namespace
}  // namespace tonquill
