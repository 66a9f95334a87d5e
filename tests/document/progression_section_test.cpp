/*
 * Checks reading and writing the progression section and the progression log. A section needs a
 * string input and a slots array, while parseError may be null or absent. Slots are read one by
 * one with their own messages, before the parse error. The parse error keeps only its message, its
 * tokens and a count of dropped tokens. The log is an array of strings.
 */
#include "tonquill/document/progression_section.hpp"

#include <gtest/gtest.h>

#include <string>

#include "codec_test_support.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::outcomeOf;
using testing::parse;

// Failure for a progression that is not an object with a string input and an array of slots.
constexpr char kInvalid[] = "Document progression is invalid";

TEST(ProgressionSection, ReadsAndWritesBack) {
    struct Case {
        char const* input;
        char const* expected;  // compact dump after reading, or the failure
    };
    // Unknown members are dropped at every level: the slot's extra, the error's code and each
    // entry's index. parseError is always written, as null when absent. A rest duration of 1 is
    // written as 1.0, a floating value. errorCount is written only when it exceeds the number of
    // kept tokens: 3 against one token is kept, while 1 and -4 are not written. A parse error
    // without message or errors, or an entry without token, is out of range. Wrong member types,
    // and a parseError that is neither null nor an object, are type errors.
    Case const cases[] = {
        {R"({"input":"","slots":[]})", R"({"input":"","parseError":null,"slots":[]})"},
        {R"({"input":"","slots":[],"parseError":null,"x":1})", R"({"input":"","parseError":null,"slots":[]})"},
        {R"({"input":"C | Q","slots":[{"type":"rest","duration":1,"extra":2}],)"
         R"("parseError":{"message":"Unknown chord","errors":[{"token":"Q","index":2}],"code":"x"}})",
         R"({"input":"C | Q","parseError":{"errors":[{"token":"Q"}],"message":"Unknown chord"},)"
         R"("slots":[{"duration":1.0,"type":"rest"}]})"},
        {R"({"input":"x","slots":[],"parseError":{"message":"m","errors":[]}})",
         R"({"input":"x","parseError":{"errors":[],"message":"m"},"slots":[]})"},
        // A count of bad tokens beyond the kept ones round-trips; one that drops nothing is not written.
        {R"({"input":"Q R S","slots":[],"parseError":{"message":"m","errors":[{"token":"Q"}],"errorCount":3}})",
         R"({"input":"Q R S","parseError":{"errorCount":3,"errors":[{"token":"Q"}],"message":"m"},"slots":[]})"},
        {R"({"input":"Q","slots":[],"parseError":{"message":"m","errors":[{"token":"Q"}],"errorCount":1}})",
         R"({"input":"Q","parseError":{"errors":[{"token":"Q"}],"message":"m"},"slots":[]})"},
        {R"({"input":"Q","slots":[],"parseError":{"message":"m","errors":[{"token":"Q"}],"errorCount":-4}})",
         R"({"input":"Q","parseError":{"errors":[{"token":"Q"}],"message":"m"},"slots":[]})"},
        {R"({"input":"","slots":[],"parseError":{"errors":[]}})", testing::kOutOfRange},
        {R"({"input":"","slots":[],"parseError":{"message":"m"}})", testing::kOutOfRange},
        {R"({"input":"","slots":[],"parseError":{"message":"m","errors":[{}]}})", testing::kOutOfRange},
        {R"({"input":"","slots":[],"parseError":{"message":"m","errors":[{"token":5}]}})", testing::kTypeError},
        {R"({"input":"","slots":[],"parseError":{"message":"m","errors":{}}})", testing::kTypeError},
        {R"({"input":"","slots":[],"parseError":{"message":"m","errors":null}})", testing::kTypeError},
        {R"({"input":"","slots":[],"parseError":{"message":1,"errors":[]}})", testing::kTypeError},
        {R"({"input":"","slots":[],"parseError":5})", testing::kTypeError},
        {R"({"input":"","slots":[],"parseError":[]})", testing::kTypeError},
        {R"({"input":"","slots":{}})", kInvalid},
        {R"({"input":"","slots":null})", kInvalid},
        {R"({"input":""})", kInvalid},
        {R"({"input":1,"slots":[]})", kInvalid},
        {R"({"slots":[]})", kInvalid},
        {"[]", kInvalid},
        {"null", kInvalid},
        // The first failing slot wins, and slots are read before the parse error.
        {R"({"input":"","slots":[{"type":"rest","duration":0},5],"parseError":{}})",
         "Document slot duration is invalid"},
        {R"({"input":"","slots":[{"type":"rest","duration":1},5],"parseError":{}})", "Document slot is invalid"},
    };
    for (Case const& c : cases) {
        std::string written;
        std::string const outcome = outcomeOf(
            [&] { written = progressionSectionToJson(*progressionSectionFromJson(parse(c.input))).dump(); });
        EXPECT_EQ(outcome == testing::kOk ? written : outcome, c.expected) << c.input;
    }
}

TEST(ProgressionSection, NullAndAbsentParseErrorReadTheSame) {
    auto const absent = progressionSectionFromJson(parse(R"({"input":"C","slots":[]})"));
    auto const null = progressionSectionFromJson(parse(R"({"input":"C","slots":[],"parseError":null})"));
    // Reading a null parseError gives the same section as an absent one, an empty optional.
    EXPECT_FALSE(absent->parseError);
    EXPECT_EQ(*absent, *null);
}

TEST(ProgressionSection, RoundTripsEqual) {
    ProgressionSection section;
    section.input = "Cmaj7 | rest | G7";
    DocumentSlot chord;
    chord.id = "a";
    chord.type = "chord";
    chord.chord.original = "Cmaj7";
    DocumentSlot rest;
    rest.id = "b";
    rest.type = "rest";
    rest.isRest = true;
    rest.lockState = "none";
    // The same chord slot appears twice, so identical slots at different positions must round-trip
    // without merging.
    section.slots = {chord, rest, chord};
    // The first member holds the token entries "H7" and "Xq", the second the message.
    section.parseError = ProgressionParseError{{{"H7"}, {"Xq"}}, "Could not parse"};
    EXPECT_EQ(*progressionSectionFromJson(progressionSectionToJson(section)), section);
    // Clearing the parse error checks that the null written for it reads back as empty.
    section.parseError.reset();
    EXPECT_EQ(*progressionSectionFromJson(progressionSectionToJson(section)), section);
}

TEST(ProgressionLog, ReadsAnArrayOfTexts) {
    struct Case {
        char const* input;
        char const* expected;  // compact dump after reading, or the failure
    };
    // Empty strings are kept. A non-string entry, null included, is a type error. Anything but an
    // array gives the log's own message.
    Case const cases[] = {
        {"[]", "[]"},
        {R"(["C | F","","Am"])", R"(["C | F","","Am"])"},
        {R"(["C",1])", testing::kTypeError},
        {R"([null])", testing::kTypeError},
        {"{}", "Document progression log is invalid"},
        {"null", "Document progression log is invalid"},
        {R"("C")", "Document progression log is invalid"},
    };
    for (Case const& c : cases) {
        std::string written;
        std::string const outcome = outcomeOf(
            [&] { written = progressionLogSectionToJson(*progressionLogSectionFromJson(parse(c.input))).dump(); });
        EXPECT_EQ(outcome == testing::kOk ? written : outcome, c.expected) << c.input;
    }
}

}  // namespace
}  // namespace tonquill
