/*
 * Tests for clip fingerprints. formatFingerprintNumber writes a double rounded to four decimals.
 * clipFingerprintText writes notes as a compact JSON array in list order. clipContentFingerprint
 * is the SHA-256 hex of that text.
 */
#include "tonquill/performance/clip_fingerprint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tonquill/document/sha256.hpp"

namespace tonquill {
namespace {

TEST(ClipFingerprint, NumberFormat) {
    struct Case {
        double value;
        char const* text;
    };
    // Values round to four decimals with halves going away from zero (0.00005 becomes 0.0001), and
    // trailing zeros are dropped. Anything that rounds to zero, either sign, prints as "0".
    Case const cases[] = {
        {2.0, "2"},          {2.5, "2.5"},         {0.0625, "0.0625"},  {0.00005, "0.0001"},
        {0.00004, "0"},      {-1.25, "-1.25"},     {1.23456, "1.2346"}, {-0.00004, "0"},
        {0.333333, "0.3333"}, {-0.00005, "-0.0001"}, {0.0, "0"},         {-0.0, "0"},
        {1234.05, "1234.05"}, {0.001, "0.001"},
    };
    for (auto const& c : cases) EXPECT_EQ(formatFingerprintNumber(c.value), c.text) << c.value;
}

TEST(ClipFingerprint, OutOfRangeValuesSaturateInsteadOfOverflowing) {
    double const inf = std::numeric_limits<double>::infinity();
    // The saturated digits are those of the largest signed 64-bit integer read with four decimal
    // places. The negative limit is one unit further.
    EXPECT_EQ(formatFingerprintNumber(1e300), "922337203685477.5807");
    EXPECT_EQ(formatFingerprintNumber(inf), "922337203685477.5807");
    EXPECT_EQ(formatFingerprintNumber(-inf), "-922337203685477.5808");
    EXPECT_EQ(formatFingerprintNumber(std::nan("")), "nan");
    // The largest values that still fit are written exactly.
    EXPECT_EQ(formatFingerprintNumber(1e14), "100000000000000");
}

TEST(ClipFingerprint, HashesTheCanonicalText) {
    // Only pitch, start_time, duration and velocity are written. The fifth value of each note (0.3
    // here) is left out.
    std::vector<RenderedPerformanceNote> const notes = {{60, 0.0, 1.0, 100, 0.0}, {64, 0.333333, 0.25, 90, 0.3}};
    std::string const text =
        R"([{"pitch":60,"start_time":0,"duration":1,"velocity":100},)"
        R"({"pitch":64,"start_time":0.3333,"duration":0.25,"velocity":90}])";
    EXPECT_EQ(clipFingerprintText(notes), text);
    EXPECT_EQ(clipContentFingerprint(notes), sha256Hex(text));
    EXPECT_EQ(clipContentFingerprint({}), sha256Hex("[]"));
}

TEST(ClipFingerprint, RoundedEqualListsMatchAndOrderMatters) {
    std::vector<RenderedPerformanceNote> a = {{60, 1.00001, 0.5, 100, 1.0}, {67, 2.0, 0.99996, 80, 2.0}};
    std::vector<RenderedPerformanceNote> b = {{60, 1.00002, 0.50004, 100, 0.0}, {67, 2.00001, 1.0, 80, 7.0}};
    // After rounding, 1.00001 and 1.00002 both print 1, and 0.99996 prints 1. The differing fifth
    // values are not hashed, so both lists give the same text.
    EXPECT_EQ(clipContentFingerprint(a), clipContentFingerprint(b));
    std::swap(b[0], b[1]);
    EXPECT_NE(clipContentFingerprint(a), clipContentFingerprint(b));
}

}  // namespace
}  // namespace tonquill
