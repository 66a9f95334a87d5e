/*
 * Tests the chord modifier catalogue and its helpers: the fixed 24-row catalogue and index lookup,
 * group keys taken from id prefixes, and how a button click rewrites a selection. It also covers
 * which buttons a chord or selection disables and how a selection maps back to a quality symbol. A
 * final sweep over canonicalQualityTable ties these together. For each quality, every enabled
 * click that changes the active selection must give a symbol that ChordQuality::fromSymbol accepts
 * and returns unchanged.
 */
#include "tonquill/theory/chord_modifiers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/quality_tables.hpp"

namespace tonquill {
namespace {

using Ids = std::vector<std::string>;

// A parse failure is recorded but a default Chord is returned, so the remaining checks still run.
Chord parsed(std::string const& text) {
    std::optional<Chord> chord = Chord::parse(text);
    EXPECT_TRUE(chord.has_value()) << text;
    return chord.value_or(Chord{});
}

bool contains(Ids const& ids, std::string const& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Rows are id, label and group in catalogue order: 4 third, 3 fifth, 1 sixth, 3 seventh, 5 ninth,
// 4 eleventh and 3 thirteenth rows, then slash, for 24 in all.
TEST(ChordModifiersTest, CatalogueRowsAreFixed) {
    std::vector<ModifierDefinition> const expected{
        {"third-major", "3", "third"},
        {"third-minor", "\xE2\x99\xAD" "3", "third"},
        {"third-sus2", "sus2", "third"},
        {"third-sus4", "sus4", "third"},
        {"fifth-perfect", "5", "fifth"},
        {"fifth-flat5", "\xE2\x99\xAD" "5", "fifth"},
        {"fifth-sharp5", "\xE2\x99\xAF" "5", "fifth"},
        {"sixth-6", "6", "sixth"},
        {"seventh-flat7", "7", "seventh"},
        {"seventh-major7", "M7", "seventh"},
        {"seventh-dim7", "dim7", "seventh"},
        {"ninth-add9", "add9", "ninth"},
        {"ninth-flat9", "\xE2\x99\xAD" "9", "ninth"},
        {"ninth-flat9sharp9", "\xE2\x99\xAD" "9\xE2\x99\xAF" "9", "ninth"},
        {"ninth-9", "9", "ninth"},
        {"ninth-sharp9", "\xE2\x99\xAF" "9", "ninth"},
        {"eleventh-add11", "add11", "eleventh"},
        {"eleventh-flat11", "\xE2\x99\xAD" "11", "eleventh"},
        {"eleventh-11", "11", "eleventh"},
        {"eleventh-sharp11", "\xE2\x99\xAF" "11", "eleventh"},
        {"thirteenth-add13", "add13", "thirteenth"},
        {"thirteenth-flat13", "\xE2\x99\xAD" "13", "thirteenth"},
        {"thirteenth-13", "13", "thirteenth"},
        {"slash", "/", "slash"},
    };
    // A plain C chord gets the whole catalogue, in order, as its rows.
    AvailableModifiers const available = getAvailableModifiers(parsed("C"), {});
    EXPECT_EQ(available.modifiers, expected);
    ASSERT_EQ(kModifierCatalog.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Each id's index equals its row position, so slash is 23.
        EXPECT_EQ(modifierCatalogIndex(expected[i].id), static_cast<std::int32_t>(i));
    }
}

// The group key is the exact, case-sensitive text before the first hyphen; the rest need not be a
// catalogue id. Ids with no hyphen, such as slash, get an empty group.
TEST(ChordModifiersTest, GroupKeysComeFromTheIdPrefix) {
    std::vector<std::pair<std::string, std::string>> const cases{
        {"thirteenth-13", "thirteenth"}, {"third-minor", "third"}, {"sixth-6", "sixth"},
        {"fifth-flat5", "fifth"},        {"seventh-dim7", "seventh"}, {"ninth-add9", "ninth"},
        {"eleventh-11", "eleventh"},     {"ninth-bogus", "ninth"},  {"third-", "third"},
        {"slash", ""},                   {"", ""},                  {"third", ""},
        {"Third-major", ""},             {"\xFFthird-", ""},
    };
    for (auto const& [id, group] : cases) EXPECT_EQ(modifierGroupKey(id), group) << id;
}

// Only an exact id match gives its row. Anything else, including a trailing space or a case
// variant, gives the largest std::int32_t, which sorts after every known id.
TEST(ChordModifiersTest, CatalogIndexIsExactOrLargest) {
    EXPECT_EQ(modifierCatalogIndex("third-major"), 0);
    EXPECT_EQ(modifierCatalogIndex("sixth-6"), 7);
    EXPECT_EQ(modifierCatalogIndex("slash"), 23);
    for (std::string const id : {"", "sixth", "slash ", "Slash", "ninth-bogus", "third-major "}) {
        EXPECT_EQ(modifierCatalogIndex(id), 2147483647) << id;
    }
    // The explicit length keeps a trailing null byte, so this string differs from "slash".
    EXPECT_EQ(modifierCatalogIndex(std::string("slash\0", 6)), 2147483647);
}

// Results are sorted by catalogue index, with unknown ids last. Clicking a selected seventh or
// sixth removes it, while clicking the selected third-major leaves the selection as it was. A
// different id of the same group replaces the selected one, and clicking slash replaces the whole
// selection.
TEST(ChordModifiersTest, ClicksReplaceToggleAndSort) {
    struct Case {
        Ids selection;
        std::string clicked;
        Ids result;
    };
    Ids const dominant{"third-major", "fifth-perfect", "seventh-flat7"};
    std::vector<Case> const cases{
        {dominant, "ninth-9", {"third-major", "fifth-perfect", "seventh-flat7", "ninth-9"}},
        {dominant, "seventh-flat7", {"third-major", "fifth-perfect"}},
        {dominant, "seventh-major7", {"third-major", "fifth-perfect", "seventh-major7"}},
        {dominant, "slash", {"slash"}},
        {{"third-major", "fifth-perfect"}, "third-major", {"third-major", "fifth-perfect"}},
        {{"third-major", "fifth-perfect"}, "third-minor", {"third-minor", "fifth-perfect"}},
        {{"ninth-9", "third-major"}, "fifth-flat5", {"third-major", "fifth-flat5", "ninth-9"}},
        {{"third-major", "fifth-perfect", "sixth-6"}, "thirteenth-add13",
         {"third-major", "fifth-perfect", "sixth-6", "thirteenth-add13"}},
        {{"third-major", "fifth-perfect", "sixth-6"}, "sixth-6", {"third-major", "fifth-perfect"}},
        // "slash" has no group, so it survives clicks on grouped buttons.
        {{"slash", "third-major"}, "eleventh-11", {"third-major", "eleventh-11", "slash"}},
        // Unknown ids: no prefix replaces everything, a known prefix displaces its group.
        {dominant, "bogus", {"bogus"}},
        {dominant, "", {""}},
        {{"ninth-9", "third-major"}, "ninth-bogus", {"third-major", "ninth-bogus"}},
        {{"ninth-bogus", "third-major"}, "ninth-bogus", {"third-major"}},
        {{"zzz", "third-major"}, "fifth-perfect", {"third-major", "fifth-perfect", "zzz"}},
        {{}, "ninth-9", {"ninth-9"}},
        {{}, "third-major", {"third-major"}},
        // Duplicates of another group stay, adjacent after sorting.
        {{"seventh-flat7", "third-major", "seventh-flat7"}, "ninth-9",
         {"third-major", "seventh-flat7", "seventh-flat7", "ninth-9"}},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(resolveModifierClick(c.selection, c.clicked), c.result)
            << ::testing::PrintToString(c.selection) << " + " << c.clicked;
    }
}

// Six ids plus the click make 7. The three unknown ids share the largest index, so their order is
// not fixed, and the tail is sorted before comparing.
TEST(ChordModifiersTest, SortPutsEveryUnknownIdLast) {
    Ids const result = resolveModifierClick({"b", "slash", "a", "ninth-9", "c", "third-minor"}, "fifth-flat5");
    ASSERT_EQ(result.size(), 7u);
    EXPECT_EQ((Ids(result.begin(), result.begin() + 4)),
              (Ids{"third-minor", "fifth-flat5", "ninth-9", "slash"}));
    Ids tail(result.begin() + 4, result.end());
    std::sort(tail.begin(), tail.end());
    EXPECT_EQ(tail, (Ids{"a", "b", "c"}));
}

// For a plain major triad, active ids come from the chord, and disabled ids list the buttons whose
// click this chord refuses.
TEST(ChordModifiersTest, MajorTriadRefusesClicksThatWouldNotShow) {
    AvailableModifiers const available = getAvailableModifiers(parsed("C"), {});
    EXPECT_EQ(available.activeIds, (Ids{"third-major", "fifth-perfect"}));
    EXPECT_EQ(available.disabledIds,
              (Ids{"fifth-flat5", "seventh-dim7", "ninth-flat9", "ninth-flat9sharp9", "ninth-9",
                   "ninth-sharp9", "eleventh-flat11", "eleventh-11", "eleventh-sharp11",
                   "thirteenth-add13", "thirteenth-flat13", "thirteenth-13"}));
}

TEST(ChordModifiersTest, DominantSeventhRefusesSixthAndAddedTones) {
    AvailableModifiers const available = getAvailableModifiers(parsed("C7"), {});
    EXPECT_EQ(available.activeIds, (Ids{"third-major", "fifth-perfect", "seventh-flat7"}));
    EXPECT_EQ(available.disabledIds,
              (Ids{"sixth-6", "seventh-dim7", "ninth-add9", "eleventh-add11", "eleventh-flat11"}));
}

// The selection names a flat seventh, so the disabled ids match C7's below, while active ids still
// come from the C chord.
TEST(ChordModifiersTest, SelectionDrivesDisabledIdsButNotActiveIds) {
    AvailableModifiers const available =
        getAvailableModifiers(parsed("C"), {"third-major", "fifth-perfect", "seventh-flat7"});
    EXPECT_EQ(available.activeIds, (Ids{"third-major", "fifth-perfect"}));
    EXPECT_EQ(available.disabledIds,
              (Ids{"sixth-6", "seventh-dim7", "ninth-add9", "eleventh-add11", "eleventh-flat11"}));
}

// With a sixth present, every seventh and thirteenth is refused, but sixth-6 itself stays
// clickable.
TEST(ChordModifiersTest, SixthChordRefusesSeventhsAndThirteenths) {
    AvailableModifiers const available = getAvailableModifiers(parsed("C6"), {});
    EXPECT_EQ(available.activeIds, (Ids{"third-major", "fifth-perfect", "sixth-6"}));
    for (std::string const id : {"seventh-flat7", "seventh-major7", "seventh-dim7", "thirteenth-add13",
                                 "thirteenth-flat13", "thirteenth-13"}) {
        EXPECT_TRUE(contains(available.disabledIds, id)) << id;
    }
    EXPECT_FALSE(contains(available.disabledIds, "sixth-6"));
}

// With a bass note, slash comes last among active ids, since it has the highest index.
TEST(ChordModifiersTest, SlashIsActiveWithABassAndNeverDisabled) {
    for (std::string const text : {"C/E", "C7/Bb", "Cm7b5/Gb"}) {
        AvailableModifiers const available = getAvailableModifiers(parsed(text), {});
        EXPECT_EQ(available.activeIds.back(), "slash") << text;
        EXPECT_FALSE(contains(available.disabledIds, "slash")) << text;
    }
    EXPECT_FALSE(contains(getAvailableModifiers(parsed("C"), {}).activeIds, "slash"));
    // Even when the selection names nothing the click would fix.
    EXPECT_FALSE(contains(getAvailableModifiers(parsed("C"), {"third-major", "fifth-flat5"}).disabledIds,
                          "slash"));
}

// An empty selection returns the chord's own symbol, and an empty string means the selection names
// no quality. The slash row adds nothing to the symbol, so C/E with slash gives "maj".
TEST(ChordModifiersTest, ApplyGivesTheCanonicalSymbolOrNothing) {
    struct Case {
        std::string chord;
        Ids selection;
        std::string result;
    };
    std::vector<Case> const cases{
        {"C7", {}, "7"},
        {"Cmin7", {}, "m7"},
        {"C7alt", {}, "7alt"},
        {"C", {"third-minor", "fifth-perfect", "seventh-flat7"}, "m7"},
        {"C", {"third-major", "fifth-flat5"}, ""},
        {"C7alt", {"third-major", "fifth-perfect", "seventh-flat7"}, "7"},
        {"C5", {"third-major", "fifth-perfect"}, "maj"},
        {"Cmadd9b5", {"third-minor", "fifth-flat5", "ninth-add9"}, "dimadd9"},
        {"Cm7", {"ninth-9"}, "m9"},
        {"C/E", {"slash"}, "maj"},  // the bass is the caller's business
        {"C7", {"bogus"}, "7"},
        {"C", {"third-major", "fifth-perfect", "seventh-dim7"}, ""},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(applyModifiers(parsed(c.chord), c.selection), c.result)
            << c.chord << " + " << ::testing::PrintToString(c.selection);
    }
}

// An empty selection falls back to the chord's active ids, which include slash for the G bass. A
// non-empty selection is used as given, even when its id is unknown.
TEST(ChordModifiersTest, EffectiveSelectionFallsBackToActiveIds) {
    EditableChordState const state = parseEditableChordState(parsed("Cm7/G"));
    EXPECT_EQ(effectiveModifierSelection(state, {}),
              (Ids{"third-minor", "fifth-perfect", "seventh-flat7", "slash"}));
    EXPECT_EQ(effectiveModifierSelection(state, {"bogus"}), Ids{"bogus"});
}

// For every canonical quality: an enabled button whose click changes the selection leads to a
// quality, and the result never depends on anything but chord and selection.
TEST(ChordModifiersTest, EnabledClicksAlwaysNameAQuality) {
    // Each quality is placed on a C root directly, without parsing text.
    for (auto const& [symbol, intervals] : canonicalQualityTable()) {
        SCOPED_TRACE(symbol);
        Chord chord;
        chord.quality = ChordQuality{symbol, intervals};
        chord.text = "C" + symbol;
        AvailableModifiers const available = getAvailableModifiers(chord, {});
        // Active ids must equal those projected from the editable state, and an empty selection
        // must give back the quality's own symbol.
        EXPECT_EQ(available.activeIds, projectedActiveModifierIds(parseEditableChordState(chord)));
        EXPECT_EQ(applyModifiers(chord, {}), symbol);
        // Disabled ids must come out in catalogue order, compared by index.
        EXPECT_TRUE(std::is_sorted(available.disabledIds.begin(), available.disabledIds.end(),
                                   [](auto const& a, auto const& b) {
                                       return modifierCatalogIndex(a) < modifierCatalogIndex(b);
                                   }));
        for (auto const& row : available.modifiers) {
            // Slash is skipped because it never changes the quality symbol, and disabled buttons
            // are skipped because their clicks are refused.
            if (row.id == "slash" || contains(available.disabledIds, row.id)) continue;
            Ids const next = resolveModifierClick(available.activeIds, row.id);
            // Clicks that leave the selection unchanged, such as on the selected third, prove
            // nothing and are skipped.
            if (next == available.activeIds) continue;
            std::string const result = applyModifiers(chord, next);
            EXPECT_FALSE(result.empty()) << row.id;
            // The symbol must parse as a quality and spell back identically, so no click leads to
            // a symbol the parser would rewrite.
            auto const quality = ChordQuality::fromSymbol(result);
            ASSERT_TRUE(quality.has_value()) << row.id << " -> " << result;
            EXPECT_EQ(quality->symbol, result);
        }
    }
}

}  // namespace
}  // namespace tonquill
