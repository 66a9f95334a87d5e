/*
 * Checks the table that maps each canonical chord-quality symbol to seven small codes: an editable
 * flag, then the third, fifth, seventh, ninth, eleventh and thirteenth. It also checks the reverse
 * map from a six-digit key of those codes back to one symbol. Rows with editable 0 hold all-zero
 * codes and have no key. The tests pin chosen rows, require the table to cover exactly the
 * canonical symbols, rebuild every editable row from its interval list, and check that each
 * reverse key is spelled from its symbol's codes.
 */
#include "tonquill/theory/quality_decomposition.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tonquill/theory/quality_tables.hpp"

namespace tonquill {
namespace {

// One pinned row: the symbol, its expected codes and, for an editable row, its six-digit key.
struct DecompositionCase {
    std::string symbol;
    QualityDecomposition codes;
    std::string key;  // empty for a row with editable 0
};

// Code meanings follow codesFromIntervals below. For the third, 0 is major, 1 minor, 2 sus2 and 3
// sus4. For the fifth, 0 is perfect, 1 flat and 2 sharp. For the seventh, 1 is minor, 2 major and
// 3 diminished.
std::vector<DecompositionCase> const kTellingRows{
    {"maj", {1, 0, 0, 0, 0, 0, 0}, "000000"},
    {"m", {1, 1, 0, 0, 0, 0, 0}, "100000"},
    {"dim", {1, 1, 1, 0, 0, 0, 0}, "110000"},
    {"aug", {1, 0, 2, 0, 0, 0, 0}, "020000"},
    {"sus2", {1, 2, 0, 0, 0, 0, 0}, "200000"},
    {"sus4", {1, 3, 0, 0, 0, 0, 0}, "300000"},
    {"6", {1, 0, 0, 0, 0, 0, 1}, "000001"},
    {"69", {1, 0, 0, 0, 4, 0, 1}, "000401"},  // ninth 4: a sixth counts like a seventh
    {"m611", {1, 1, 0, 0, 0, 1, 1}, "100011"},
    {"add9", {1, 0, 0, 0, 1, 0, 0}, "000100"},
    {"madd9", {1, 1, 0, 0, 1, 0, 0}, "100100"},
    {"7", {1, 0, 0, 1, 0, 0, 0}, "001000"},
    {"maj7", {1, 0, 0, 2, 0, 0, 0}, "002000"},
    {"mM7", {1, 1, 0, 2, 0, 0, 0}, "102000"},
    {"m7b5", {1, 1, 1, 1, 0, 0, 0}, "111000"},
    {"dim7", {1, 1, 1, 3, 0, 0, 0}, "113000"},
    {"9", {1, 0, 0, 1, 4, 0, 0}, "001400"},
    {"7#9", {1, 0, 0, 1, 5, 0, 0}, "001500"},
    {"7b9#9", {1, 0, 0, 1, 3, 0, 0}, "001300"},
    {"11", {1, 0, 0, 1, 4, 3, 0}, "001430"},
    {"13", {1, 0, 0, 1, 4, 0, 3}, "001403"},
    {"7add13", {1, 0, 0, 1, 0, 0, 1}, "001001"},  // added thirteenth: a seventh but no ninth
    {"7#11", {1, 0, 0, 1, 0, 4, 0}, "001040"},
    {"13sus4", {1, 3, 0, 1, 4, 0, 3}, "301403"},
    {"m6b9b11", {1, 1, 0, 0, 2, 2, 1}, "100221"},
    {"dim7b911b13", {1, 1, 1, 3, 2, 3, 2}, "113232"},
    {"7#5b9#9", {1, 0, 2, 1, 3, 0, 0}, "021300"},
    {"dimadd9", {1, 1, 1, 0, 1, 0, 0}, "110100"},
    // Rows the codes cannot describe.
    {"5", {}, ""},
    {"7no5", {}, ""},
    {"7#11no5", {}, ""},
    {"dim#5", {}, ""},
    {"mb6", {}, ""},
    {"11#11", {}, ""},
    {"maj11#11", {}, ""},
    {"m6b9b11b13", {}, ""},
    {"add#11", {}, ""},
    {"madd#11", {}, ""},
    {"add9#11", {}, ""},
    {"madd9#11", {}, ""},
    {"add9#5#11", {}, ""},
    {"dimb9", {}, ""},
    {"sus4b9", {}, ""},
    {"madd11b13", {}, ""},
    {"dim11", {}, ""},
    {"7alt", {}, ""},
};

// Each listed symbol must be a row with exactly these codes. Where a key is given, the reverse map
// must return that same symbol for it.
TEST(QualityDecompositionTest, TellingRowsHaveTheirCodesAndKeys) {
    auto const& table = qualityDecompositionTable();
    auto const reverse = qualityByDecompositionKey();
    for (auto const& row : kTellingRows) {
        SCOPED_TRACE(row.symbol);
        auto const found = table.find(row.symbol);
        ASSERT_NE(found, table.end());
        EXPECT_EQ(found->second, row.codes);
        // A row that cannot be described has no key to look up.
        if (row.key.empty()) continue;
        auto const back = reverse.find(row.key);
        ASSERT_NE(back, reverse.end());
        EXPECT_EQ(back->second, row.symbol);
    }
}

// Of the 382 rows, 364 are editable, so 18 are not, and each of those must hold all-zero codes.
TEST(QualityDecompositionTest, CoversExactlyTheCanonicalSymbols) {
    auto const& table = qualityDecompositionTable();
    auto const& canonical = canonicalQualityTable();
    EXPECT_EQ(table.size(), 382u);
    EXPECT_EQ(table.size(), canonical.size());
    for (auto const& [symbol, intervals] : canonical) EXPECT_TRUE(table.contains(symbol)) << symbol;
    auto const editable = std::count_if(table.begin(), table.end(),
                                        [](auto const& entry) { return entry.second.editable == 1; });
    EXPECT_EQ(editable, 364);
    for (auto const& [symbol, codes] : table) {
        if (codes.editable == 0) {
            EXPECT_EQ(codes, QualityDecomposition{}) << symbol;
        }
    }
    EXPECT_FALSE(table.contains("min7"));  // aliases are not rows
    EXPECT_FALSE(table.contains(""));
}

// The codes as the interval list of a canonical quality spells them.
QualityDecomposition codesFromIntervals(std::vector<int> const& intervals) {
    // Intervals are semitones above the root. A set makes each code a membership test, independent
    // of order and duplicates.
    std::set<int> const s(intervals.begin(), intervals.end());
    auto has = [&](int v) { return s.contains(v); };
    QualityDecomposition d;
    d.editable = 1;
    // Major is checked before minor, and minor before sus2, so a set holding both 4 and 3 reads as
    // major. A set with none of 2, 3 or 4 gets sus4 (3).
    d.third = has(4) ? 0 : has(3) ? 1 : has(2) ? 2 : 3;
    d.fifth = has(7) ? 0 : has(6) ? 1 : 2;
    // A 9 counts as a diminished seventh only with a minor third and a flat fifth, as in dim7
    // {0,3,6,9}. Otherwise a 9 is treated as a sixth.
    d.seventh = has(10) ? 1 : has(11) ? 2 : (has(9) && d.third == 1 && d.fifth == 1) ? 3 : 0;
    bool const sixth = has(9) && d.seventh != 3;
    // A flat ninth (13) with a sharp ninth (15) is 3, a flat ninth alone 2 and a sharp ninth alone
    // 5. A natural ninth (14) is 4 over a seventh or a sixth and 1 when merely added, which
    // separates "9" and "69" from "add9".
    if (has(13) && has(15)) {
        d.ninth = 3;
    } else if (has(13)) {
        d.ninth = 2;
    } else if (has(15)) {
        d.ninth = 5;
    } else if (has(14)) {
        d.ninth = (d.seventh != 0 || sixth) ? 4 : 1;
    }
    // 16 is a flat eleventh (2) and 18 a sharp eleventh (4). A natural eleventh (17) is 3 above a
    // seventh and 1 otherwise.
    if (has(16)) {
        d.eleventh = 2;
    } else if (has(18)) {
        d.eleventh = 4;
    } else if (has(17)) {
        d.eleventh = d.seventh != 0 ? 3 : 1;
    }
    // A sixth takes precedence as 1, and 20 gives 2. A natural thirteenth (21) is 3 only when a
    // ninth is present, so 7add13 gets 1 while "13" gets 3.
    if (sixth) {
        d.thirteenth = 1;
    } else if (has(20)) {
        d.thirteenth = 2;
    } else if (has(21)) {
        d.thirteenth = d.ninth != 0 ? 3 : 1;
    }
    return d;
}

// Every editable row must equal the codes rebuilt from its canonical intervals; non-editable rows
// are skipped here.
TEST(QualityDecompositionTest, EditableRowsMatchTheCanonicalIntervals) {
    auto const& table = qualityDecompositionTable();
    for (auto const& [symbol, intervals] : canonicalQualityTable()) {
        auto const found = table.find(symbol);
        ASSERT_NE(found, table.end()) << symbol;
        if (found->second.editable == 0) continue;
        EXPECT_EQ(found->second, codesFromIntervals(intervals)) << symbol;
    }
}

// There are 363 keys for 364 editable rows because madd9b5 and dimadd9 share key 110100 and only
// dimadd9 is kept. The three absent keys are code combinations that no row has.
TEST(QualityDecompositionTest, ReverseMapPrefersOneSpellingPerKey) {
    auto const& table = qualityDecompositionTable();
    auto const reverse = qualityByDecompositionKey();
    EXPECT_EQ(reverse.size(), 363u);
    EXPECT_EQ(reverse.at("110100"), "dimadd9");  // never "madd9b5", same tones
    EXPECT_EQ(reverse.at("021300"), "7#5b9#9");  // never "7alt"
    EXPECT_EQ(reverse.at("000000"), "maj");
    EXPECT_FALSE(reverse.contains("202000"));  // sus2 with a major seventh
    EXPECT_FALSE(reverse.contains("010000"));  // major third, flat fifth
    EXPECT_FALSE(reverse.contains("003000"));  // major third, diminished seventh

    // Counts how many keys point at each symbol, to check afterwards that each one is owned once.
    std::map<std::string, int> valueCount;
    for (auto const& [key, symbol] : reverse) {
        ++valueCount[symbol];
        auto const row = table.find(symbol);
        ASSERT_NE(row, table.end()) << symbol;
        auto const& c = row->second;
        EXPECT_EQ(c.editable, 1) << symbol;
        // Rebuilds the key by turning each code, from the third to the thirteenth, into one
        // decimal digit. This relies on every code being below 10.
        std::string const spelled{static_cast<char>('0' + c.third),   static_cast<char>('0' + c.fifth),
                                  static_cast<char>('0' + c.seventh), static_cast<char>('0' + c.ninth),
                                  static_cast<char>('0' + c.eleventh),
                                  static_cast<char>('0' + c.thirteenth)};
        EXPECT_EQ(spelled, key) << symbol;
    }
    for (auto const& [symbol, codes] : table) {
        if (codes.editable != 1) continue;
        // Every editable symbol except madd9b5 must own exactly one key.
        EXPECT_EQ(valueCount[symbol], symbol == "madd9b5" ? 0 : 1) << symbol;
    }
}

}  // namespace
}  // namespace tonquill
