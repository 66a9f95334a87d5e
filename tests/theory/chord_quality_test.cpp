/*
 * Checks how chord-quality text resolves to a canonical symbol with its semitone intervals, and
 * the helpers around that lookup. ChordQuality::fromSymbol and the in-place assignFromSymbol are
 * driven by one spelling table and then cross-checked against canonicalQualityTable and
 * qualityAliasTable, so every row of either table must resolve as listed. chordIntervalsCanonical
 * is held to exact look-ups with one shared fallback, and allChordQualities to a sorted copy of
 * the table. The seventh, minor and diminished predicates are tested both on intervals and on raw
 * text. replaceAll is checked for left-to-right replacement with no rescanning and for linear cost
 * on megabyte inputs.
 */
#include "tonquill/theory/chord_quality.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tonquill/theory/quality_tables.hpp"

namespace tonquill {
namespace {

using Intervals = std::vector<int>;

// Intervals are semitones above the root, so 13 and 18 in the rows stand for a flat ninth and a
// sharp eleventh.
struct ResolveCase {
    std::string text;
    std::string symbol;  // empty: no quality expected
    Intervals intervals;
};

TEST(ChordQualityFromSymbol, ResolvesSpellings) {
    // Only the text that is empty as passed in resolves to the major triad; "()" fails, and so do
    // leading or trailing blanks, a slash bass, mixed case such as "mIN7" and an embedded NUL, so
    // the whole text must match with no trimming.
    std::vector<ResolveCase> const cases = {
        {"", "maj", {0, 4, 7}},
        {"maj7", "maj7", {0, 4, 7, 11}},
        {"M7", "maj7", {0, 4, 7, 11}},
        {"MAJ7", "maj7", {0, 4, 7, 11}},
        {"\xCE\x94" "7", "maj7", {0, 4, 7, 11}},  // Δ7
        {"\xE2\x96\xB3" "7", "maj7", {0, 4, 7, 11}},  // △7
        {"\xCE\x94", "maj7", {0, 4, 7, 11}},
        {"7\xE2\x99\xAD" "9", "7b9", {0, 4, 7, 10, 13}},  // 7♭9
        {"7\xE2\x99\xAF" "11", "7#11", {0, 4, 7, 10, 18}},  // 7♯11
        {"7(b9)", "7b9", {0, 4, 7, 10, 13}},
        {"(m7)", "m7", {0, 3, 7, 10}},
        {"6/9", "69", {0, 4, 7, 9, 14}},
        {"m/M7", "mM7", {0, 3, 7, 11}},
        {"-", "m", {0, 3, 7}},
        {"\xC2\xB0", "dim", {0, 3, 6}},  // °
        {"o", "dim", {0, 3, 6}},
        {"\xC3\xB8" "7", "m7b5", {0, 3, 6, 10}},  // ø7
        {"alt", "7alt", {0, 4, 8, 10, 13, 15}},
        {"-(maj7)", "mM7", {0, 3, 7, 11}},
        {"maj11(add13)#5#9", "maj11add13#5#9", {0, 4, 8, 11, 15, 17, 21}},
        {"13add11", "11add13", {0, 4, 7, 10, 14, 17, 21}},
        {"Madd13", "m6", {0, 3, 7, 9}},
        {"+aug7", "7#5", {0, 4, 8, 10}},
        {"sus", "sus4", {0, 5, 7}},
        {"no3", "5", {0, 7}},
        {"min7", "m7", {0, 3, 7, 10}},
        {"m7", "m7", {0, 3, 7, 10}},
        {"((m)(7))", "m7", {0, 3, 7, 10}},
        {"()", "", {}},
        {" m7", "", {}},
        {"m7 ", "", {}},
        {"m7/G", "", {}},
        {"7+", "", {}},
        {"mIN7", "", {}},
        {"Maj", "maj", {0, 4, 7}},
        {"\xE2\x99", "", {}},             // truncated glyph
        {"\xE2(\x99\xAF)7", "", {}},      // a glyph only formed once parentheses go stays unmatched
        {std::string("m7\0", 3), "", {}},  // embedded NUL
    };
    for (auto const& c : cases) {
        std::optional<ChordQuality> const q = ChordQuality::fromSymbol(c.text);
        // The in-place form answers alike and leaves its target alone when nothing resolves.
        ChordQuality assigned{"dim7", {0, 3, 6, 9}};
        ChordQuality const before = assigned;
        // A null target still reports whether the text resolves, so a caller can check a spelling
        // without a scratch object.
        EXPECT_EQ(ChordQuality::assignFromSymbol(c.text, nullptr), q.has_value()) << c.text;
        EXPECT_EQ(ChordQuality::assignFromSymbol(c.text, &assigned), q.has_value()) << c.text;
        // On success the target must equal what fromSymbol returned; on failure it must keep the
        // dim7 value, and value_or(before) covers both outcomes in one check.
        EXPECT_EQ(assigned, q.value_or(before)) << c.text;
        if (c.symbol.empty()) {
            EXPECT_FALSE(q.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(q.has_value()) << c.text;
        EXPECT_EQ(q->symbol, c.symbol) << c.text;
        EXPECT_EQ(q->intervals, c.intervals) << c.text;
    }
}

// Every canonical row must be its own resolution, so no alias rule may rewrite a symbol that is
// already canonical.
TEST(ChordQualityFromSymbol, EveryCanonicalSymbolResolvesToItself) {
    for (auto const& [symbol, intervals] : canonicalQualityTable()) {
        std::optional<ChordQuality> const q = ChordQuality::fromSymbol(symbol);
        ASSERT_TRUE(q.has_value()) << symbol;
        EXPECT_EQ(q->symbol, symbol);
        EXPECT_EQ(q->intervals, intervals) << symbol;
        // Parentheses around the whole text are dropped before the lookup.
        EXPECT_EQ(ChordQuality::fromSymbol("(" + symbol + ")"), q) << symbol;
    }
}

// Intervals are compared with the direct table look-up so that the alias path and the canonical
// path cannot drift apart.
TEST(ChordQualityFromSymbol, EveryAliasResolvesToItsCanonicalRow) {
    for (auto const& [alias, symbol] : qualityAliasTable()) {
        std::optional<ChordQuality> const q = ChordQuality::fromSymbol(alias);
        ASSERT_TRUE(q.has_value()) << alias;
        EXPECT_EQ(q->symbol, symbol) << alias;
        EXPECT_EQ(q->intervals, chordIntervalsCanonical(symbol)) << alias;
    }
}

// 4 << 20 is 4,194,304 opening parentheses against 1 << 20 = 1,048,576 closing ones, so the counts
// need not balance for the m7 inside to resolve. A 4 MiB run of m and 262,144 copies of a
// three-byte glyph (786,432 bytes) must both be rejected, and the run only finishes quickly if
// each input is scanned a bounded number of times.
TEST(ChordQualityFromSymbol, HugeTextIsRejectedOrResolvedInOnePass) {
    std::string parens(4 << 20, '(');
    parens += "m7";
    parens.append(1 << 20, ')');
    std::optional<ChordQuality> const q = ChordQuality::fromSymbol(parens);
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->symbol, "m7");
    EXPECT_FALSE(ChordQuality::fromSymbol(std::string(4 << 20, 'm')).has_value());
    std::string glyphs;
    for (int i = 0; i < 1 << 18; ++i) glyphs += "\xE2\x99\xAF";
    EXPECT_FALSE(ChordQuality::fromSymbol(glyphs).has_value());
}

// Only an exact canonical symbol hits the table: the alias M7, the empty string and a
// parenthesised maj7 all miss and get the major-triad fallback {0, 4, 7}. Row 13 shows that a
// canonical row may skip a degree, since 17 (the eleventh) is absent.
TEST(ChordIntervalsCanonical, ExactSymbolsOnly) {
    EXPECT_EQ(chordIntervalsCanonical("maj7"), (Intervals{0, 4, 7, 11}));
    EXPECT_EQ(chordIntervalsCanonical("M7"), (Intervals{0, 4, 7}));
    EXPECT_EQ(chordIntervalsCanonical(""), (Intervals{0, 4, 7}));
    EXPECT_EQ(chordIntervalsCanonical("(maj7)"), (Intervals{0, 4, 7}));
    EXPECT_EQ(chordIntervalsCanonical("13"), (Intervals{0, 4, 7, 10, 14, 21}));
    // The same storage every time: callers may keep the reference.
    EXPECT_EQ(&chordIntervalsCanonical("nothing"), &chordIntervalsCanonical("M7"));
    // A hit also returns the same storage on every call, so repeated look-ups of m7 give one
    // address.
    EXPECT_EQ(&chordIntervalsCanonical("m7"), &chordIntervalsCanonical("m7"));
}

TEST(AllChordQualities, SortedCopyOfEveryRow) {
    std::vector<ChordQuality> const all = allChordQualities();
    // The count pins the table at 382 rows, so adding or removing a row must update it.
    ASSERT_EQ(all.size(), 382u);
    EXPECT_EQ(all.front().symbol, "11");
    EXPECT_EQ(all[1].symbol, "11#11");
    EXPECT_EQ(all[2].symbol, "11#5");
    EXPECT_EQ(all[3].symbol, "11#5#9");
    EXPECT_EQ(all.back().symbol, "sus4b9");
    EXPECT_EQ(all[all.size() - 2].symbol, "sus4b5");
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](auto const& a, auto const& b) { return a.symbol < b.symbol; }));
    auto position = [&](std::string const& symbol) {
        return std::find_if(all.begin(), all.end(),
                            [&](auto const& q) { return q.symbol == symbol; }) -
               all.begin();
    };
    // Order is plain std::string byte order: 'M' (0x4D) sorts before 'a' (0x61), '#' (0x23) before
    // '1' (0x31) and '7' (0x37) before 'a'.
    EXPECT_LT(position("mM7"), position("maj"));
    EXPECT_LT(position("m#5"), position("m11"));
    EXPECT_LT(position("7"), position("aug"));
    // Each copy must carry the same intervals as the canonical look-up for its symbol.
    for (auto const& q : all) EXPECT_EQ(q.intervals, chordIntervalsCanonical(q.symbol));
}

// Builds a quality straight from the canonical table; a symbol that is not canonical would get the
// major-triad fallback, so only canonical symbols are passed here.
ChordQuality quality(std::string const& symbol) {
    return ChordQuality{symbol, chordIntervalsCanonical(symbol)};
}

// The rows show that the 9-semitone seventh of dim7 does not count as a seventh, while 10 and 11
// do (7, maj7, mM7, 13). isMinor is true for every row holding a minor third (3), dim and m7b5
// included, and isDiminished for every row holding a flat fifth (6), so 7b5 is diminished but not
// minor.
TEST(ChordQualityIntervals, SeventhMinorDiminished) {
    struct Case {
        std::string symbol;
        bool seventh, minor, diminished;
    };
    std::vector<Case> const cases = {
        {"dim7", false, true, true},  {"6", false, false, false},  {"13", true, false, false},
        {"7b5", true, false, true},   {"m7b5", true, true, true},  {"7#9", true, false, false},
        {"mM7", true, true, false},   {"maj7", true, false, false}, {"m", false, true, false},
        {"dim", false, true, true},   {"5", false, false, false},
    };
    for (auto const& c : cases) {
        ChordQuality const q = quality(c.symbol);
        EXPECT_EQ(q.hasSeventh(), c.seventh) << c.symbol;
        EXPECT_EQ(q.isMinor(), c.minor) << c.symbol;
        EXPECT_EQ(q.isDiminished(), c.diminished) << c.symbol;
    }
    // An empty interval list answers false to all three predicates.
    ChordQuality const none{"x", {}};
    EXPECT_FALSE(none.hasSeventh());
    EXPECT_FALSE(none.isMinor());
    EXPECT_FALSE(none.isDiminished());
}

// Judged on the raw text with case kept: min, the dash, ø and dim after a lower-case start count
// as minor, but MIN7, o7 and Mdim do not.
TEST(IsMinorQualitySymbol, JudgesTextAsWritten) {
    for (std::string const text : {"m7", "min", "-7", "mM7", "dim7", "m7b5", "\xC3\xB8" "7", "7dim"}) {
        EXPECT_TRUE(isMinorQualitySymbol(text)) << text;
    }
    for (std::string const text : {"maj7", "M7", "Maj7", "MIN7", "\xC2\xB0" "7", "o7", "sus4", "aug", "",
                                   "Mdim"}) {
        EXPECT_FALSE(isMinorQualitySymbol(text)) << text;
    }
}

// Matches are taken left to right without overlap, and inserted text is never searched again:
// "aba" with a→aa gives "aabaa" instead of growing without end, "aaaa" with aa→b gives "bb", and
// an empty pattern leaves the text as it was.
TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
    struct Case {
        std::string text, from, to, expected;
    };
    std::vector<Case> const cases = {
        {"aba", "a", "aa", "aabaa"},
        {"aaa", "a", "a", "aaa"},
        {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "", "a"},
        {"x(y)z", "(", "", "xy)z"},
        {"abc", "", "zz", "abc"},
        {"", "a", "b", ""},
        {"abcabc", "abc", "abcabc", "abcabcabcabc"},
        {"abab", "bab", "X", "aX"},
    };
    // Each row is taken by value because replaceAll edits its first argument in place.
    for (auto c : cases) {
        replaceAll(c.text, c.from, c.to);
        EXPECT_EQ(c.text, c.expected) << c.from << " -> " << c.to;
    }
}

// 1 << 20 is 1,048,576 characters; deleting every one, then doubling every one to 2 << 20 =
// 2,097,152 characters, has to finish quickly for this to pass.
TEST(ReplaceAll, LargeTextStaysLinear) {
    std::string text(1 << 20, 'a');
    replaceAll(text, "a", "");
    EXPECT_TRUE(text.empty());
    text.assign(1 << 20, 'a');
    replaceAll(text, "a", "bc");
    EXPECT_EQ(text.size(), 2u << 20);
    EXPECT_EQ(text.substr(0, 4), "bcbc");
}

}  // namespace
}  // namespace tonquill
