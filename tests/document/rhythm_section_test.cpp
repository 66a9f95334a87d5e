/*
 * Tests reading and writing the rhythm section: rhythmSectionFromJson builds a RhythmSection,
 * dereferenced here, and rhythmSectionToJson writes it back. Each case starts from a minimal valid
 * section and sets or removes one member through a JSON pointer. outcomeOf from the support header
 * reports success or the kind of json exception. The cases show that reading checks types and
 * presence only: custom pattern events are kept as read, absent optionals are written as null, and
 * numbers pass through the library's conversion.
 */
#include "tonquill/document/rhythm_section.hpp"

#include <gtest/gtest.h>

#include <string>

#include "codec_test_support.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::outcomeOf;
using testing::parse;

// Holds the five required members. customPattern and presetId are left out to show they are
// optional.
constexpr char kMinimal[] =
    R"({"pattern":"none","shift":0,"retriggerOnBlock":false,"legato":false,"swing":{"mode":"swing16","amount":0}})";
// The written form has seven members, in sorted key order because nlohmann json objects keep their
// keys sorted, with both optionals written as null.
constexpr char kMinimalWritten[] =
    R"({"customPattern":null,"legato":false,"pattern":"none","presetId":null,"retriggerOnBlock":false,)"
    R"("shift":0,"swing":{"amount":0,"mode":"swing16"}})";

// kMinimal with one member set to a JSON text (or removed when the text is null).
json withMember(char const* pointer, char const* text) {
    json value = parse(kMinimal);
    json::json_pointer const at(pointer);
    if (text == nullptr) {
        // For "/swing/amount", parent_pointer gives "/swing" and back() gives "amount", so only
        // that one key is erased.
        value[at.parent_pointer()].erase(at.back());
    } else {
        // Indexing with a pointer creates the member if it is missing, so the same call both
        // replaces and adds.
        value[at] = parse(text);
    }
    return value;
}

TEST(RhythmSection, ReadsAndWritesBack) {
    struct Case {
        char const* pointer;
        char const* member;   // JSON text, or null to remove the member
        char const* expected; // compact dump after reading (customPattern only), or the failure
    };
    // Observed rules: a null customPattern and an absent one read alike; null events become [];
    // the extra member "x" is dropped; lengthSteps 16.5 reads as 16; a missing member gives
    // out_of_range and a wrongly typed one gives type_error.
    Case const cases[] = {
        {"/customPattern", "null", "null"},
        {"/customPattern", nullptr, "null"},
        {"/customPattern", R"({"lengthSteps":8,"events":[]})", R"({"events":[],"lengthSteps":8})"},
        // Events are kept as read: unsorted, overlapping, out of range, any velocity.
        {"/customPattern",
         R"({"lengthSteps":4,"events":[{"offset":9,"duration":3,"part":"top","velocity":127,"x":0},)"
         R"({"offset":0,"duration":5,"part":"bass","velocity":100},{"offset":1,"duration":1,"part":"bass","velocity":1}]})",
         R"({"events":[{"duration":3,"offset":9,"part":"top","velocity":127},)"
         R"({"duration":5,"offset":0,"part":"bass","velocity":100},{"duration":1,"offset":1,"part":"bass","velocity":1}],)"
         R"("lengthSteps":4})"},
        {"/customPattern", R"({"lengthSteps":16,"events":null})", R"({"events":[],"lengthSteps":16})"},
        // An object of events is walked in key order of its members.
        {"/customPattern",
         R"({"lengthSteps":16.5,"events":{"b":{"offset":1,"duration":1,"part":"top","velocity":2},)"
         R"("a":{"offset":0,"duration":1,"part":"bass","velocity":3}}})",
         R"({"events":[{"duration":1,"offset":0,"part":"bass","velocity":3},)"
         R"({"duration":1,"offset":1,"part":"top","velocity":2}],"lengthSteps":16})"},
        {"/customPattern", R"({"lengthSteps":16,"events":[{"offset":0,"duration":1,"part":"top"}]})",
         testing::kOutOfRange},
        {"/customPattern", R"({"lengthSteps":16,"events":[3]})", testing::kTypeError},
        {"/customPattern", R"({"lengthSteps":16,"events":"abc"})", testing::kTypeError},
        {"/customPattern", R"({"events":[]})", testing::kOutOfRange},
        {"/customPattern", "[]", testing::kTypeError},
        {"/customPattern", "7", testing::kTypeError},
        {"/presetId", "7", testing::kTypeError},
        {"/swing", nullptr, testing::kOutOfRange},
        {"/swing/amount", nullptr, testing::kOutOfRange},
        {"/swing", "5", testing::kTypeError},
        {"/pattern", nullptr, testing::kOutOfRange},
        {"/shift", "null", testing::kTypeError},
        {"/legato", "0", testing::kTypeError},
    };
    for (Case const& c : cases) {
        json const input = withMember(c.pointer, c.member);
        std::string written;
        std::string const outcome =
            outcomeOf([&] { written = rhythmSectionToJson(*rhythmSectionFromJson(input))["customPattern"].dump(); });
        // On success the written text is compared; otherwise the outcome name is, so one expected
        // column serves both.
        EXPECT_EQ(outcome == testing::kOk ? written : outcome, c.expected) << input.dump();
    }
}

TEST(RhythmSection, WritesSevenMembersWithNullOptionals) {
    EXPECT_EQ(rhythmSectionToJson(*rhythmSectionFromJson(parse(kMinimal))).dump(), kMinimalWritten);
    // The minimal input reads as a default-constructed RhythmSection, so the defaults are pattern
    // "none", shift 0, both flags false, swing16 with amount 0, and no optionals.
    EXPECT_EQ(*rhythmSectionFromJson(parse(kMinimal)), RhythmSection{});
    // A top-level null is refused with a type error.
    EXPECT_EQ(outcomeOf([] { rhythmSectionFromJson(parse("null")); }), testing::kTypeError);
}

TEST(RhythmSection, ScalarMembersReadWithTheNumericConversion) {
    RhythmSection const read = *rhythmSectionFromJson(
        parse(R"({"pattern":"funk-1","presetId":"r-9","shift":-3,"retriggerOnBlock":true,"legato":true,)"
              R"("swing":{"mode":"swing8","amount":66.6}})"));
    EXPECT_EQ(read.pattern, "funk-1");
    EXPECT_EQ(read.presetId, "r-9");
    EXPECT_EQ(read.shift, -3);
    EXPECT_TRUE(read.retriggerOnBlock);
    EXPECT_TRUE(read.legato);
    // Amount 66.6 reads as 66, because the integer conversion truncates the fraction.
    EXPECT_EQ(read.swing, (RhythmSwing{"swing8", 66}));
}

TEST(RhythmSection, RoundTripsEqual) {
    // Every member is set to a non-default value, so the round trip checks each one.
    RhythmSection rhythm;
    rhythm.pattern = "custom";
    rhythm.customPattern = CustomRhythmPattern{12, {{0, 4, "bass", 90}, {2, 2, "top", 1}}};
    // The empty presetId is written and read back as itself, so it stays distinct from the absent
    // null form.
    rhythm.presetId = "";
    rhythm.shift = 5;
    rhythm.legato = true;
    rhythm.swing = {"swing8", 100};
    EXPECT_EQ(*rhythmSectionFromJson(rhythmSectionToJson(rhythm)), rhythm);
}

}  // namespace
}  // namespace tonquill
