/*
 * Tests the clip-sync section codec in the same way: each text is read, written back and dumped,
 * or its failure is classified. The default maker must hand out a new object each call, with mode
 * "off".
 */
#include "tonquill/document/clip_sync_section.hpp"

#include <gtest/gtest.h>

#include "codec_test_support.hpp"

namespace tonquill {
namespace {

using testing::outcomeOf;
using testing::parse;

TEST(ClipSyncSection, ReadsAndWritesBack) {
    struct Case {
        char const* input;
        char const* expected;  // compact dump after reading, or the failure
    };
    // Null, {} and [] read as mode "off", and any string mode is kept as given. An object without
    // mode is out_of_range, while a bare string, a non-empty array or a numeric mode is a type
    // error.
    Case const cases[] = {
        {"null", R"({"mode":"off"})"},
        {"{}", R"({"mode":"off"})"},
        {"[]", R"({"mode":"off"})"},
        {R"({"mode":"detached"})", R"({"mode":"detached"})"},
        {R"({"mode":"anything","x":[1]})", R"({"mode":"anything"})"},
        {R"("bound")", testing::kTypeError},
        {"[0]", testing::kTypeError},
        {R"({"x":1})", testing::kOutOfRange},
        {R"({"mode":2})", testing::kTypeError},
    };
    for (Case const& c : cases) {
        std::string written;
        std::string const outcome =
            outcomeOf([&] { written = clipSyncSectionToJson(*clipSyncSectionFromJson(parse(c.input))).dump(); });
        EXPECT_EQ(outcome == testing::kOk ? written : outcome, c.expected) << c.input;
    }
}

TEST(ClipSyncSection, DefaultMakerAllocatesEachTime) {
    auto const first = makeDefaultClipSyncSection();
    // Comparing pointers, not values, shows that each call allocates its own section.
    EXPECT_NE(first, makeDefaultClipSyncSection());
    EXPECT_EQ(first->mode, "off");
}

}  // namespace
}  // namespace tonquill
