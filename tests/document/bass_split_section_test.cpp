/*
 * Tests the bass-split section codec by reading each JSON text, writing the result back and
 * comparing the compact dump, or the failure outcomeOf reports, against a table. It also checks
 * that the default maker returns a new object each call, with the same contents each time.
 */
#include "tonquill/document/bass_split_section.hpp"

#include <gtest/gtest.h>

#include "codec_test_support.hpp"

namespace tonquill {
namespace {

using testing::outcomeOf;
using testing::parse;

TEST(BassSplitSection, ReadsAndWritesBack) {
    struct Case {
        char const* input;
        char const* expected;  // compact dump after reading, or the failure
    };
    // Null, {} and [] all read as the defaults, and extra members such as trackIndex are dropped
    // on writing. A missing mode is out_of_range, while a null target, a non-empty array or a
    // boolean is a type error.
    Case const cases[] = {
        {"null", R"({"mode":"migrate","target":"off"})"},
        {"{}", R"({"mode":"migrate","target":"off"})"},
        {"[]", R"({"mode":"migrate","target":"off"})"},
        {R"({"mode":"duplicate","target":"off"})", R"({"mode":"duplicate","target":"off"})"},
        {R"({"mode":"sideways","target":"Track 2","trackIndex":3})", R"({"mode":"sideways","target":"Track 2"})"},
        {R"({"target":"off"})", testing::kOutOfRange},
        {R"({"mode":"migrate","target":null})", testing::kTypeError},
        {"[0]", testing::kTypeError},
        {"false", testing::kTypeError},
    };
    for (Case const& c : cases) {
        std::string written;
        std::string const outcome =
            outcomeOf([&] { written = bassSplitSectionToJson(*bassSplitSectionFromJson(parse(c.input))).dump(); });
        EXPECT_EQ(outcome == testing::kOk ? written : outcome, c.expected) << c.input;
    }
}

TEST(BassSplitSection, DefaultMakerAllocatesEachTime) {
    auto const first = makeDefaultBassSplitSection();
    auto const second = makeDefaultBassSplitSection();
    EXPECT_NE(first, second);
    // The default must equal what null, {} and [] read as in the table above.
    EXPECT_EQ(*first, (BassSplitSection{"off", "migrate"}));
    EXPECT_EQ(*first, *second);
}

}  // namespace
}  // namespace tonquill
