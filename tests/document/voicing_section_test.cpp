/*
 * Tests voicingSectionFromJson and voicingSectionToJson: four members read with exact types,
 * unknown members dropped, and defaultStyle taken as any string without checking it against a
 * list.
 */
#include "tonquill/document/voicing_section.hpp"

#include <gtest/gtest.h>

#include "codec_test_support.hpp"

namespace tonquill {
namespace {

using testing::outcomeOf;
using testing::parse;

TEST(VoicingSection, ReadsAndWritesBack) {
    struct Case {
        char const* input;
        char const* expected;  // compact dump after reading, or the failure
    };
    // "nope" is accepted as a style, and "unknown" disappears from the output. A missing member
    // gives out_of_range, a wrongly typed one type_error, null type_error, and {} out_of_range.
    Case const cases[] = {
        {R"({"allowBassChanges":true,"autoVoiceLeading":false,"defaultStyle":"shell","dropBass":true})",
         R"({"allowBassChanges":true,"autoVoiceLeading":false,"defaultStyle":"shell","dropBass":true})"},
        {R"({"allowBassChanges":false,"autoVoiceLeading":true,"defaultStyle":"nope","dropBass":false,"unknown":1})",
         R"({"allowBassChanges":false,"autoVoiceLeading":true,"defaultStyle":"nope","dropBass":false})"},
        {R"({"allowBassChanges":false,"autoVoiceLeading":true,"dropBass":false})", testing::kOutOfRange},
        {R"({"allowBassChanges":0,"autoVoiceLeading":true,"defaultStyle":"closed","dropBass":false})",
         testing::kTypeError},
        {R"({"allowBassChanges":false,"autoVoiceLeading":true,"defaultStyle":1,"dropBass":false})",
         testing::kTypeError},
        {"null", testing::kTypeError},
        {"{}", testing::kOutOfRange},
    };
    for (Case const& c : cases) {
        std::string written;
        std::string const outcome =
            outcomeOf([&] { written = voicingSectionToJson(*voicingSectionFromJson(parse(c.input))).dump(); });
        // On success the compact written text is compared; otherwise the outcome name is.
        EXPECT_EQ(outcome == testing::kOk ? written : outcome, c.expected) << c.input;
    }
}

TEST(VoicingSection, RoundTripsEqual) {
    // A round trip with mixed booleans and a style string shows every member survives writing and
    // reading.
    VoicingSection const voicing{true, false, true, "kenny-barron"};
    EXPECT_EQ(*voicingSectionFromJson(voicingSectionToJson(voicing)), voicing);
}

}  // namespace
}  // namespace tonquill
