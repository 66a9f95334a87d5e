/*
 * Checks reading and writing the key section. All five members are required, and texts are copied
 * without checking their contents. transposeOffset is read as an int32 with truncation and
 * saturation, and unknown members are dropped. Unlike the gesture section, null and empty values
 * give failures rather than a default.
 */
#include "tonquill/document/key_section.hpp"

#include <gtest/gtest.h>

#include "codec_test_support.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::outcomeOf;
using testing::parse;

// A minor key with a negative offset, already in the sorted compact form that writing produces.
constexpr char kEbMelodic[] =
    R"({"autoKey":false,"minorScaleType":"melodic","mode":"minor","root":"Eb","transposeOffset":-3})";

TEST(KeySection, ReadsAndWritesBack) {
    struct Case {
        char const* input;
        char const* expected;  // compact dump after reading, or the failure
    };
    // transposeOffset 2.7 becomes 2, true becomes 1, and -1e12 saturates to the int32 minimum. A
    // missing autoKey is out of range. A string offset, a numeric autoKey or a null root is a type
    // error. null and [] are type errors, while {} is out of range.
    Case const cases[] = {
        {kEbMelodic, kEbMelodic},
        // Texts are not checked; unknown members are dropped.
        {R"({"root":"H","mode":"dorian","minorScaleType":"","transposeOffset":0,"autoKey":true,"x":1})",
         R"({"autoKey":true,"minorScaleType":"","mode":"dorian","root":"H","transposeOffset":0})"},
        {R"({"root":"C","mode":"major","minorScaleType":"natural","transposeOffset":2.7,"autoKey":true})",
         R"({"autoKey":true,"minorScaleType":"natural","mode":"major","root":"C","transposeOffset":2})"},
        {R"({"root":"C","mode":"major","minorScaleType":"natural","transposeOffset":true,"autoKey":true})",
         R"({"autoKey":true,"minorScaleType":"natural","mode":"major","root":"C","transposeOffset":1})"},
        {R"({"root":"C","mode":"major","minorScaleType":"natural","transposeOffset":-1e12,"autoKey":true})",
         R"({"autoKey":true,"minorScaleType":"natural","mode":"major","root":"C","transposeOffset":-2147483648})"},
        {R"({"root":"C","mode":"major","minorScaleType":"natural","transposeOffset":0})", testing::kOutOfRange},
        {R"({"root":"C","mode":"major","minorScaleType":"natural","transposeOffset":"2","autoKey":true})",
         testing::kTypeError},
        {R"({"root":"C","mode":"major","minorScaleType":"natural","transposeOffset":0,"autoKey":1})",
         testing::kTypeError},
        {R"({"root":null,"mode":"major","minorScaleType":"natural","transposeOffset":0,"autoKey":true})",
         testing::kTypeError},
        {"null", testing::kTypeError},
        {"{}", testing::kOutOfRange},
        {"[]", testing::kTypeError},
    };
    for (Case const& c : cases) {
        std::string written;
        std::string const outcome =
            outcomeOf([&] { written = keySectionToJson(*keySectionFromJson(parse(c.input))).dump(); });
        EXPECT_EQ(outcome == testing::kOk ? written : outcome, c.expected) << c.input;
    }
}

TEST(KeySection, RoundTripsEqual) {
    KeySection const key{"F#", "minor", "natural", 11, true};
    // Reading the written JSON must give a section equal to the original in every field.
    EXPECT_EQ(*keySectionFromJson(keySectionToJson(key)), key);
}

}  // namespace
}  // namespace tonquill
