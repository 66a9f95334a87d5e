/*
 * Pins down the two lookup tables of the chord-quality code: the canonical table from each quality
 * symbol to its list of semitone intervals above the root, and the alias table from other
 * spellings to canonical symbols. The canonical tests check its overall shape (row count,
 * list-length histogram, interval range, lists shared by two symbols), a set of telling rows, and
 * that its keys are exact. They also check that the shared accessor hands back one instance equal
 * to what the detail builders produce. For aliases, a set of spelling rules regenerates most keys
 * from canonical symbols. Whatever no rule produces is counted as irregular, and a sample of both
 * kinds is checked by name.
 */
#include "tonquill/theory/quality_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tonquill/theory/quality_tables_detail.hpp"

namespace tonquill {
namespace {

// Glyphs spelled as bytes so the checks do not depend on the source encoding.
constexpr char const* kDelta = "\xCE\x94";   // Δ
constexpr char const* kDegree = "\xC2\xB0";  // °
constexpr char const* kSlashO = "\xC3\xB8";  // ø

// An empty part always matches, since find returns 0 for it.
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Each byte is cast to unsigned char before isspace, because passing a negative char (as bytes
// above 0x7F are where char is signed) is undefined behaviour.
bool hasSpace(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// ---------------------------------------------------------------- canonical table

TEST(CanonicalQualityTableTest, RowCountAndListLengths) {
    auto const& table = canonicalQualityTable();
    // The histogram below must add up to this total: 1+12+37+80+137+107+8 = 382.
    EXPECT_EQ(table.size(), 382u);
    std::map<std::size_t, int> lengths;
    // Key is the interval-list length, value the number of rows with that length.
    for (auto const& [symbol, intervals] : table) ++lengths[intervals.size()];
    std::map<std::size_t, int> const expected{{2, 1},   {3, 12},  {4, 37}, {5, 80},
                                              {6, 137}, {7, 107}, {8, 8}};
    EXPECT_EQ(lengths, expected);
}

TEST(CanonicalQualityTableTest, IntervalsAscendFromRootWithinTwoOctaves) {
    std::set<int> seen;
    for (auto const& [symbol, intervals] : canonicalQualityTable()) {
        SCOPED_TRACE(symbol);
        ASSERT_FALSE(intervals.empty());
        EXPECT_EQ(intervals.front(), 0);
        // greater_equal makes adjacent_find stop at the first pair whose left value is not
        // strictly below its right, so reaching end() means the list strictly ascends and has no
        // repeats.
        EXPECT_TRUE(std::adjacent_find(intervals.begin(), intervals.end(),
                                       std::greater_equal<>()) == intervals.end());
        for (int value : intervals) {
            EXPECT_GE(value, 0);
            // 21 semitones is the thirteenth (an octave plus a major sixth), the highest interval
            // any row may use.
            EXPECT_LE(value, 21);
        }
        seen.insert(intervals.begin(), intervals.end());
    }
    // Every value up to 21 occurs except the minor second, the octave and the compound fifth.
    std::set<int> expected;
    // The result is 0..21 without 1, 12 and 19, and seen must equal it exactly, so a new row using
    // any of those three values fails here.
    for (int value = 0; value <= 21; ++value) {
        if (value != 1 && value != 12 && value != 19) expected.insert(value);
    }
    EXPECT_EQ(seen, expected);
}

TEST(CanonicalQualityTableTest, FlatEleventhOnlyInMinorSymbolsThatNameIt) {
    int withSixteen = 0;
    for (auto const& [symbol, intervals] : canonicalQualityTable()) {
        // 16 semitones sits one below the natural eleventh at 17, so it marks a flat eleventh.
        bool const hasSixteen = std::count(intervals.begin(), intervals.end(), 16) == 1;
        // The equality holds both ways: every row holding 16 names "b11", and every symbol naming
        // "b11" holds 16.
        EXPECT_EQ(hasSixteen, contains(symbol, "b11")) << symbol;
        if (hasSixteen) {
            ++withSixteen;
            EXPECT_EQ(symbol.front(), 'm') << symbol;
        }
    }
    EXPECT_EQ(withSixteen, 35);
}

TEST(CanonicalQualityTableTest, OnlyTwoPairsShareAnIntervalList) {
    std::map<std::vector<int>, std::set<std::string>> byIntervals;
    // Symbols are grouped by identical interval lists, using std::map's lexicographic ordering of
    // vectors.
    for (auto const& [symbol, intervals] : canonicalQualityTable()) byIntervals[intervals].insert(symbol);
    std::set<std::set<std::string>> shared;
    for (auto const& [intervals, symbols] : byIntervals) {
        // Only groups of two or more are kept, so expected lists every interval list that more
        // than one symbol uses.
        if (symbols.size() > 1) shared.insert(symbols);
    }
    std::set<std::set<std::string>> const expected{{"7#5b9#9", "7alt"}, {"dimadd9", "madd9b5"}};
    EXPECT_EQ(shared, expected);
}

TEST(CanonicalQualityTableTest, SymbolsArePlainAsciiOfLimitedShape) {
    for (auto const& [symbol, intervals] : canonicalQualityTable()) {
        SCOPED_TRACE(symbol);
        EXPECT_GE(symbol.size(), 1u);
        EXPECT_LE(symbol.size(), 14u);
        for (char c : symbol) {
            // The digits allowed are 1 to 9 without 8; '0' is excluded too, since the range starts
            // at '1'.
            bool const digit = c >= '1' && c <= '9' && c != '8';
            bool const lower = c >= 'a' && c <= 'z';
            // The byte is printed as an int so that a non-printing or high byte shows as a number.
            EXPECT_TRUE(digit || lower || c == '#' || c == 'M') << "byte " << int(c);
        }
        // A capital M may appear only as part of a leading "mM" marker, e.g. "mM7"; "maj7"
        // contains no capital letter at all.
        if (contains(symbol, "M")) {
            EXPECT_TRUE(symbol.starts_with("mM"));
        }
    }
}

struct CanonicalRow {
    std::string symbol;
    std::vector<int> intervals;
};

TEST(CanonicalQualityTableTest, TellingRows) {
    // Rows are compared whole. For example, "13b9#11" is the "13" head {0,4,7,10,14,21} with 14
    // lowered to 13 and 18 added.
    std::vector<CanonicalRow> const rows{
        // Heads.
        {"maj", {0, 4, 7}},
        {"m", {0, 3, 7}},
        {"dim", {0, 3, 6}},
        {"aug", {0, 4, 8}},
        {"5", {0, 7}},
        {"6", {0, 4, 7, 9}},
        {"69", {0, 4, 7, 9, 14}},
        {"7", {0, 4, 7, 10}},
        {"maj7", {0, 4, 7, 11}},
        {"m7", {0, 3, 7, 10}},
        {"mM7", {0, 3, 7, 11}},
        {"dim7", {0, 3, 6, 9}},
        {"9", {0, 4, 7, 10, 14}},
        {"maj9", {0, 4, 7, 11, 14}},
        {"11", {0, 4, 7, 10, 14, 17}},
        {"m11", {0, 3, 7, 10, 14, 17}},
        {"13", {0, 4, 7, 10, 14, 21}},
        {"mM13", {0, 3, 7, 11, 14, 21}},
        // Modifiers.
        {"sus4", {0, 5, 7}},
        {"m7b5", {0, 3, 6, 10}},
        {"11add13", {0, 4, 7, 10, 14, 17, 21}},
        {"13b9#11", {0, 4, 7, 10, 13, 18, 21}},
        {"7b9#9#11b13", {0, 4, 7, 10, 13, 15, 18, 20}},
        {"7#11no5", {0, 4, 10, 18}},
        {"m13b11", {0, 3, 7, 10, 14, 16, 21}},
        {"m7b11", {0, 3, 7, 10, 16}},
        {"mb6", {0, 3, 7, 8}},
        {"dimb9", {0, 3, 6, 13}},
        {"dimadd9", {0, 3, 6, 14}},
        {"dim7b911b13", {0, 3, 6, 9, 13, 17, 20}},
        {"m6b9b11b13", {0, 3, 7, 9, 13, 16, 20}},
        {"sus4b9", {0, 5, 7, 13}},
        {"madd9b5", {0, 3, 6, 14}},
        {"11#11", {0, 4, 7, 10, 14, 17, 18}},  // a sharp eleventh keeps the natural one
        {"11b9#9", {0, 4, 7, 10, 13, 15, 17}},
        {"6b9", {0, 4, 7, 9, 13}},             // altered ninth added where there is none
        {"dim#5", {0, 3, 6, 8}},               // fifth alteration adds to a diminished triad
        {"7b9sus4#5", {0, 5, 8, 10, 13}},      // suspension after other modifiers
        {"m611", {0, 3, 7, 9, 17}},            // "11" after a head is an added eleventh
        {"add911", {0, 4, 7, 14, 17}},
        // Rows outside the head-and-modifier reading.
        {"7alt", {0, 4, 8, 10, 13, 15}},
        {"dim11", {0, 3, 6, 9, 17}},
    };
    auto const& table = canonicalQualityTable();
    for (auto const& row : rows) {
        auto const found = table.find(std::string_view(row.symbol));
        ASSERT_NE(found, table.end()) << row.symbol;
        // Vector equality, so order, length and every value must match.
        EXPECT_EQ(found->second, row.intervals) << row.symbol;
    }
}

TEST(CanonicalQualityTableTest, LongestListsHaveEightEntries) {
    std::set<std::string> longest;
    for (auto const& [symbol, intervals] : canonicalQualityTable()) {
        // Eight is the largest length in the histogram checked in RowCountAndListLengths.
        if (intervals.size() == 8) longest.insert(symbol);
    }
    std::set<std::string> const expected{"11add13#5b9#9", "11add13b5b9#9", "11add13b9#9",
                                         "11b5b9#9b13",   "11b9#9b13",     "13#5b9#9#11",
                                         "13b9#9#11",     "7b9#9#11b13"};
    EXPECT_EQ(longest, expected);
}

TEST(CanonicalQualityTableTest, KeysAreExactAndCaseSensitive) {
    auto const& table = canonicalQualityTable();
    // Each probe differs from a real key only by case, wording, spacing or punctuation, so a count
    // of zero shows the table itself does no normalising.
    for (std::string_view text : {"", "M7", "Maj7", "min7", "maj ", " m7", "7(b9)", "m-7"}) {
        EXPECT_EQ(table.count(text), 0u) << '"' << text << '"';
    }
    std::vector<std::string> majorTriads;
    for (auto const& [symbol, intervals] : table) {
        // Only "maj" may carry the plain major triad, so no second symbol for it can slip into the
        // canonical table.
        if (intervals == std::vector<int>{0, 4, 7}) majorTriads.push_back(symbol);
    }
    EXPECT_EQ(majorTriads, std::vector<std::string>{"maj"});
}

TEST(CanonicalQualityTableTest, BuilderAndSymbolListAgreeWithTheSharedTable) {
    auto const& table = canonicalQualityTable();
    // Compared by value: a fresh build must produce exactly the table the accessor shares.
    EXPECT_EQ(detail::buildCanonicalQualityTable(), table);
    auto const symbols = detail::canonicalQualitySymbols();
    EXPECT_EQ(symbols.size(), table.size());
    // Together with the size check, every listed symbol being a key ties the symbol list to the
    // table's rows.
    for (std::string_view symbol : symbols) EXPECT_EQ(table.count(symbol), 1u) << symbol;
    // Getting the same address on a second call shows the accessor returns one shared instance and
    // does not rebuild.
    EXPECT_EQ(&canonicalQualityTable(), &table);
}

// ---------------------------------------------------------------- alias table

TEST(QualityAliasTableTest, RowCountAndDistinctTargets) {
    auto const& aliases = qualityAliasTable();
    // The 1646 keys lead to 283 distinct canonical symbols, so 382 - 283 = 99 canonical symbols
    // have no alias.
    EXPECT_EQ(aliases.size(), 1646u);
    std::set<std::string> targets;
    for (auto const& [key, symbol] : aliases) targets.insert(symbol);
    EXPECT_EQ(targets.size(), 283u);
}

TEST(QualityAliasTableTest, KeysAreNeverCanonicalAndValuesAlwaysAre) {
    auto const& canonical = canonicalQualityTable();
    for (auto const& [key, symbol] : qualityAliasTable()) {
        // Keys and canonical symbols never overlap, and every target is a canonical key, so one
        // alias hop always lands on a canonical row.
        EXPECT_EQ(canonical.count(key), 0u) << key;
        EXPECT_EQ(canonical.count(symbol), 1u) << key << " -> " << symbol;
    }
}

TEST(QualityAliasTableTest, KeysHoldNothingTheLookupNormalisesAway) {
    // Besides these substrings, whitespace and empty keys are also refused below; a key holding
    // any of them could never be reached after the lookup normalises its input.
    std::vector<std::string_view> const forbidden{"(", ")", "\xE2\x99\xAF" /* ♯ */,
                                                  "\xE2\x99\xAD" /* ♭ */, "\xE2\x96\xB3" /* △ */};
    for (auto const& [key, symbol] : qualityAliasTable()) {
        EXPECT_FALSE(key.empty());
        EXPECT_FALSE(hasSpace(key)) << key;
        for (std::string_view part : forbidden) EXPECT_FALSE(contains(key, part)) << key;
    }
}

// One spelling rule: which canonical symbols it covers, and how it writes their keys.
struct SpellingRule {
    std::string name;
    // Decides whether the rule applies to a given canonical symbol.
    std::function<bool(std::string const&)> covers;
    // Gives every alias key the rule writes for one canonical symbol; each key must map back to
    // that symbol.
    std::function<std::vector<std::string>(std::string const&)> keysFor;
    // Counts keys, not symbols, over the whole canonical table.
    std::size_t expectedRows;
};

// Returns a generator that drops the first markerLength characters of a symbol and puts each
// prefix in their place. For example, length 1 with prefixes {"-", "min"} turns "m7" into "-7" and
// "min7". The lambda captures by value, so it keeps its own copy of the prefix list.
std::function<std::vector<std::string>(std::string const&)> replacePrefix(
    std::size_t markerLength, std::vector<std::string> prefixes) {
    return [=](std::string const& symbol) {
        std::vector<std::string> keys;
        for (auto const& prefix : prefixes) keys.push_back(prefix + symbol.substr(markerLength));
        return keys;
    };
}

std::vector<SpellingRule> spellingRules() {
    return {
        {"minor",
         [](std::string const& s) {
             // "maj" and "mM" also start with 'm', so they are excluded and left to their own
             // rules; without this, "maj7" would also yield "-aj7".
             return s.starts_with("m") && !s.starts_with("maj") && !s.starts_with("mM");
         },
         replacePrefix(1, {"-", "mi", "Mi", "MI", "min", "Min", "MIN"}), 896},
        {"major", [](std::string const& s) { return s.starts_with("maj"); },
         replacePrefix(3, {"M", "Maj", "MAJ"}), 234},
        {"delta", [](std::string const& s) { return s.starts_with("maj") && s != "maj"; },
         replacePrefix(3, {kDelta}), 77},
        {"minor-major", [](std::string const& s) { return s.starts_with("mM"); },
         replacePrefix(2, {"m-M", "m-maj", "m/M", "min-maj", "minmaj", "minMaj", "MinMaj",
                           "MINMAJ", "mmaj", "mMaj"}),
         260},
        {"diminished", [](std::string const& s) { return s.starts_with("dim"); },
         replacePrefix(3, {"Dim", "DIM"}), 18},
        {"thirteenth first", [](std::string const& s) { return contains(s, "11add13"); },
         [](std::string const& s) {
             std::string key = s;
             // Only the first occurrence is swapped, e.g. "mM11add13b9" becomes "mM13add11b9"; 7
             // is the length of "11add13".
             key.replace(key.find("11add13"), 7, "13add11");
             return std::vector<std::string>{key};
         },
         34},
    };
}

TEST(QualityAliasTableTest, SpellingRulesCoverEveryCanonicalSymbolOfTheirFamily) {
    auto const& aliases = qualityAliasTable();
    std::set<std::string> ruleKeys;
    for (auto const& rule : spellingRules()) {
        SCOPED_TRACE(rule.name);
        std::size_t rows = 0;
        for (auto const& [symbol, intervals] : canonicalQualityTable()) {
            if (!rule.covers(symbol)) continue;
            for (auto const& key : rule.keysFor(symbol)) {
                ++rows;
                // A failed insert means an earlier rule already wrote this key, so the rules must
                // produce disjoint key sets.
                EXPECT_TRUE(ruleKeys.insert(key).second) << "two rules write " << key;
                auto const found = aliases.find(std::string_view(key));
                ASSERT_NE(found, aliases.end()) << key;
                EXPECT_EQ(found->second, symbol) << key;
            }
        }
        // For example, minor's 896 is 7 prefixes times 128 symbols, major's 234 is 3 times 78, and
        // delta's 77 is those 78 less "maj" itself.
        EXPECT_EQ(rows, rule.expectedRows);
    }
    // Everything else is an irregular spelling: 127 keys for 63 symbols.
    std::set<std::string> irregularTargets;
    std::size_t irregularKeys = 0;
    for (auto const& [key, symbol] : aliases) {
        // Keys written by some rule are skipped, so only the irregular spellings are counted.
        if (ruleKeys.count(key) != 0) continue;
        ++irregularKeys;
        irregularTargets.insert(symbol);
    }
    // The rule keys total 896+234+77+260+18+34 = 1519, and 1646 - 1519 leaves these 127.
    EXPECT_EQ(irregularKeys, 127u);
    EXPECT_EQ(irregularTargets.size(), 63u);
}

struct AliasCase {
    std::string key;
    std::string symbol;
};

TEST(QualityAliasTableTest, NamedSpellingsResolve) {
    std::vector<AliasCase> const cases{
        // Bare markers and glyphs.
        {"-", "m"},
        {"M", "maj"},
        {kDelta, "maj7"},
        {std::string(kDelta) + "9#11", "maj9#11"},
        {kDegree, "dim"},
        {"o", "dim"},
        {std::string(kDegree) + "7", "dim7"},
        {kSlashO, "m7b5"},
        {std::string(kSlashO) + "7", "m7b5"},
        {std::string(kSlashO) + "9", "m9b5"},
        {"+", "aug"},
        {"sus", "sus4"},
        {"no3", "5"},
        {"alt", "7alt"},
        // Slashes that belong to the quality text.
        {"m/M7", "mM7"},
        {"6/9", "69"},
        {"m6/9", "m69"},
        // Case forms.
        {"min7", "m7"},
        {"Min7", "m7"},
        {"MIN7", "m7"},
        {"-7", "m7"},
        {"Maj7", "maj7"},
        {"MAJ7", "maj7"},
        {"DIM7", "dim7"},
        {"m/M9", "mM9"},
        {"min-maj9", "mM9"},
        {"mMaj9", "mM9"},
        // Thirteenth written before the eleventh.
        {"13add11", "11add13"},
        {"mM13add11b9", "mM11add13b9"},
        {"m13add11b5", "m11add13b5"},
        // Irregular rows that break the pattern of their neighbours.
        {"Madd13", "m6"},
        {"MADD13", "m6"},
        {"Add13", "6"},
        {"mb5", "dim"},
        {"m11#11", "m9#11"},
        {"m11#11b13", "m7#11b13"},
        {"7sus4b9", "7b9sus4"},
        {"b9sus4", "sus4b9"},
        {"-M7", "mM7"},
        {"-maj7", "mM7"},
        {"-M9", "mM9"},
        {"-maj9", "mM9"},
        {"+aug7", "7#5"},
        {"+M9", "maj9#5"},
        {"augMaj9", "maj9#5"},
        {std::string(kDegree) + "Maj7", "mM7b5"},
    };
    auto const& aliases = qualityAliasTable();
    for (auto const& c : cases) {
        // Each key must be present and must map to the canonical symbol exactly, not just to some
        // row.
        auto const found = aliases.find(std::string_view(c.key));
        ASSERT_NE(found, aliases.end()) << c.key;
        EXPECT_EQ(found->second, c.symbol) << c.key;
    }
}

TEST(QualityAliasTableTest, UnlistedSpellingsAreNoKeys) {
    for (std::string_view text : {
             "",                  // empty text becomes "maj" before any lookup
             "m7", "maj", "7",    // canonical symbols live in the other table
             "mIn7", "MiN7", "mAj7", "maJ7",  // only three case forms of each word
             "ADD13",                         // unlike "Add13"
             "-M11", "-maj13",                // "-" minor-major only for sevenths and ninths
             "-13add11", "min13add11",        // rules do not combine
             "-6/9",                          // slash forms are exactly the listed ones
             "-(maj7)", "maj11(add13)#5#9",   // parentheses are removed before the lookup
             " -", "M7 ",                     // no trimming
         }) {
        // A count of zero means the text is no key; the lookup's own normalising is not applied
        // here.
        EXPECT_EQ(qualityAliasTable().count(text), 0u) << '"' << text << '"';
    }
}

TEST(QualityAliasTableTest, BuilderAgreesWithTheSharedTable) {
    auto const& aliases = qualityAliasTable();
    // A fresh build must equal the shared table by value, and the second call must return the very
    // same object.
    EXPECT_EQ(detail::buildQualityAliasTable(), aliases);
    EXPECT_EQ(&qualityAliasTable(), &aliases);
}

}  // namespace
}  // namespace tonquill
