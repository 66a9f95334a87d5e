/*
 * Tests the editable form of a chord quality: six small codes for third, fifth, seventh, ninth,
 * eleventh and thirteenth, plus the slash bass, an altered flag and the original symbol with a
 * keepSymbol flag. parseEditableChordState fills the codes from the decomposition table for
 * editable rows and from token rules otherwise, and normalizeEditableChordState reconciles the
 * upper codes with the seventh. applyModifierSelection rebuilds codes from component-variant ids
 * and clears the symbol, while serializeEditableChordState returns a usable kept symbol or else
 * looks the normalised codes up. projectedActiveModifierIds goes the other way, and the last tests
 * chain all of these over every canonical quality.
 */
#include "tonquill/theory/editable_chord_state.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tonquill/theory/quality_decomposition.hpp"
#include "tonquill/theory/quality_tables.hpp"

namespace tonquill {
namespace {

using Codes = std::array<int, 6>;  // third, fifth, seventh, ninth, eleventh, thirteenth
using Ids = std::vector<std::string>;

// Packs the six codes in the order of the Codes alias, so whole states compare in one check.
Codes codesOf(EditableChordState const& s) {
    return {s.third, s.fifth, s.seventh, s.ninth, s.eleventh, s.thirteenth};
}

// The casts keep any code up to 255 as given, which the out-of-range rows rely on.
EditableChordState stateWith(Codes const& c) {
    EditableChordState s;
    s.third = static_cast<std::uint8_t>(c[0]);
    s.fifth = static_cast<std::uint8_t>(c[1]);
    s.seventh = static_cast<std::uint8_t>(c[2]);
    s.ninth = static_cast<std::uint8_t>(c[3]);
    s.eleventh = static_cast<std::uint8_t>(c[4]);
    s.thirteenth = static_cast<std::uint8_t>(c[5]);
    return s;
}

// Only the quality symbol and the bass matter to the state, so any symbol text can be tried.
Chord chordWith(std::string const& symbol, std::optional<PitchClass> bass = std::nullopt) {
    Chord chord;
    chord.quality.symbol = symbol;
    chord.bass = bass;
    chord.text = "C" + symbol;
    return chord;
}

// Each row pairs a symbol with the number asked about: a bare 9, 7, 11 or 13 counts, the 9 in 6/9
// included, but one written with b, # or add in front does not, and a number absent from the
// symbol gives false.
TEST(EditableChordStateTest, PlainExtensionJudgesTheFirstOccurrenceOnly) {
    struct Case {
        std::string symbol, number;
        bool plain;
    };
    std::vector<Case> const cases{
        {"9", "9", true},        {"m9", "9", true},       {"69", "9", true},
        {"6/9", "9", true},      {"b9", "9", false},      {"#9", "9", false},
        {"add9", "9", false},    {"m7", "7", true},       {"maj7", "7", true},
        {"add11", "11", false},  {"#11", "11", false},    {"add911", "11", false},
        {"7b9", "9", false},     {"9b13", "13", false},   {"7b9#9", "9", false},
        {"13", "13", true},      {"m11", "11", true},     {"", "9", false},
        {"7", "13", false},      {"b13", "13", false},    {"add9b11", "11", false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(hasPlainExtension(c.symbol, c.number), c.plain) << c.symbol << " / " << c.number;
    }
}

TEST(EditableChordStateTest, ParseTakesEditableRowsFromTheTableAndKeepsTheSymbol) {
    // Editable rows take their codes from the decomposition table: m7 is a minor third (1) with a
    // flat seventh (1), and the symbol is stored as given with keepSymbol set.
    EditableChordState const m7 = parseEditableChordState(chordWith("m7"));
    EXPECT_EQ(codesOf(m7), (Codes{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(m7.symbol, "m7");
    EXPECT_TRUE(m7.keepSymbol);
    EXPECT_FALSE(m7.altered);
    EXPECT_FALSE(m7.slashBass.has_value());

    // The bass of the chord is carried into slashBass unchanged.
    EditableChordState const slash = parseEditableChordState(chordWith("7", PitchClass{4}));
    EXPECT_EQ(codesOf(slash), (Codes{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(slash.slashBass, std::optional<PitchClass>(4));

    // The table decides where the token rules would miss the ninth.
    EXPECT_EQ(codesOf(parseEditableChordState(chordWith("m11"))), (Codes{1, 0, 1, 4, 3, 0}));
}

// Codes match the id names of the projection test: third 1 minor, 2 sus2, 3 sus4; fifth 1 flat, 2
// sharp; seventh 1 flat, 2 major, 3 diminished; ninth 1 add9, 2 flat, 3 flat-and-sharp, 4 natural,
// 5 sharp; eleventh 1 add11, 2 flat, 3 natural, 4 sharp; thirteenth 1 sixth or add13, 2 flat, 3
// natural. So 9sus reads as sus4 with a flat seventh and a natural ninth, and 7alt sets only the
// seventh plus the altered flag.
TEST(EditableChordStateTest, TokenRulesDecideNonEditableAndUnknownSymbols) {
    struct Case {
        std::string symbol;
        Codes codes;
        bool altered;
    };
    std::vector<Case> const cases{
        {"7alt", {0, 0, 1, 0, 0, 0}, true},
        {"5", {0, 0, 0, 0, 0, 0}, false},
        {"sus4b9", {3, 0, 0, 2, 0, 0}, false},
        {"7no5", {0, 0, 1, 0, 0, 0}, false},
        {"dim11", {1, 1, 1, 0, 3, 0}, false},
        {"add9#11", {0, 0, 0, 1, 4, 0}, false},
        {"madd11b13", {1, 0, 0, 0, 1, 2}, false},
        {"m6b9b11b13", {1, 0, 0, 2, 2, 1}, false},
        {"11#11", {0, 0, 1, 0, 4, 0}, false},
        {"dim#5", {1, 2, 0, 0, 0, 0}, false},
        // Spellings that are not canonical symbols at all.
        {"", {0, 0, 0, 0, 0, 0}, false},
        {"o7", {1, 1, 3, 0, 0, 0}, false},
        {"o", {1, 1, 0, 0, 0, 0}, false},
        {"\xC3\xB8", {1, 0, 0, 0, 0, 0}, false},  // ø
        {"-7", {1, 0, 1, 0, 0, 0}, false},
        {"min7", {1, 0, 1, 0, 0, 0}, false},
        {"maj9sus2", {2, 0, 2, 4, 0, 0}, false},
        {"9sus", {3, 0, 1, 4, 0, 0}, false},
        {"add2", {0, 0, 0, 1, 0, 0}, false},
        {"add4", {0, 0, 0, 0, 1, 0}, false},
        {"6/9", {0, 0, 1, 4, 0, 1}, false},  // a plain "9" reads as a seventh chord
        {"11(add13)", {0, 0, 1, 0, 3, 0}, false},  // "add13" counts only without a plain 11
        {"m7add13", {1, 0, 1, 0, 0, 1}, false},
        {"aug7", {0, 2, 1, 0, 0, 0}, false},
        {"altered", {0, 0, 1, 0, 0, 0}, true},
        {"\xFF\x80garbage", {0, 0, 0, 0, 0, 0}, false},
    };
    // Even text that matches no rule is stored as the symbol with keepSymbol set, and leaves every
    // code at 0.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.symbol);
        EditableChordState const s = parseEditableChordState(chordWith(c.symbol));
        EXPECT_EQ(codesOf(s), c.codes);
        EXPECT_EQ(s.altered, c.altered);
        EXPECT_EQ(s.symbol, c.symbol);
        EXPECT_TRUE(s.keepSymbol);
    }
}

// Without a seventh or a sixth, a natural ninth or eleventh becomes an added tone and the altered
// ones go; a sixth chord keeps a flat ninth and a sharp eleventh. With a seventh, add9 rises to 9,
// add11 rises to 11 and fills in a natural ninth, a natural thirteenth also fills the ninth, and
// an added thirteenth becomes 13 when a flat ninth is present, while a sharp eleventh or a bare
// sixth fills nothing.
TEST(EditableChordStateTest, NormalizationReconcilesUpperCodesWithTheSeventh) {
    struct Case {
        Codes in, out;
    };
    std::vector<Case> const cases{
        // No seventh, no sixth: upper tones become added tones or go.
        {{0, 0, 0, 4, 3, 0}, {0, 0, 0, 1, 1, 0}},
        {{0, 0, 0, 2, 2, 2}, {0, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 3, 4, 3}, {0, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 5, 1, 0}, {0, 0, 0, 0, 1, 0}},
        {{1, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 0, 0}},
        // A sixth chord keeps its ninth; only the eleventh becomes added.
        {{0, 0, 0, 2, 3, 1}, {0, 0, 0, 2, 1, 1}},
        {{0, 0, 0, 1, 4, 1}, {0, 0, 0, 1, 4, 1}},
        // With a seventh.
        {{0, 0, 1, 2, 0, 1}, {0, 0, 1, 2, 0, 3}},
        {{0, 0, 1, 1, 0, 1}, {0, 0, 1, 4, 0, 1}},  // one pass: thirteenth stays 1
        {{0, 0, 1, 1, 0, 0}, {0, 0, 1, 4, 0, 0}},
        {{0, 0, 1, 0, 1, 0}, {0, 0, 1, 4, 3, 0}},
        {{0, 0, 2, 0, 0, 3}, {0, 0, 2, 4, 0, 3}},
        {{1, 1, 3, 0, 4, 0}, {1, 1, 3, 0, 4, 0}},
        {{0, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1}},
    };
    for (auto const& c : cases) {
        // Bass, altered flag and symbol get odd values to show that normalisation changes only the
        // six codes.
        EditableChordState in = stateWith(c.in);
        in.slashBass = 7;
        in.altered = true;
        in.symbol = "x";
        in.keepSymbol = true;
        EditableChordState const out = normalizeEditableChordState(in);
        EXPECT_EQ(codesOf(out), c.out) << editableChordStateKey(in);
        EXPECT_EQ(out.slashBass, std::optional<PitchClass>(7));
        EXPECT_TRUE(out.altered);
        EXPECT_EQ(out.symbol, "x");
        EXPECT_TRUE(out.keepSymbol);
    }
}

// Each code is written in component order with no normalisation first, so 000400 stays an
// unresolved ninth rather than becoming 000100.
TEST(EditableChordStateTest, KeyWritesTheCodesAsTheyStand) {
    EXPECT_EQ(editableChordStateKey(stateWith({0, 0, 0, 0, 0, 0})), "000000");
    EXPECT_EQ(editableChordStateKey(stateWith({1, 0, 1, 0, 0, 0})), "101000");
    EXPECT_EQ(editableChordStateKey(stateWith({1, 1, 3, 0, 0, 0})), "113000");
    EXPECT_EQ(editableChordStateKey(stateWith({0, 0, 1, 4, 0, 3})), "001403");
    EXPECT_EQ(editableChordStateKey(stateWith({0, 0, 0, 4, 0, 0})), "000400");  // not normalised
}

// A kept symbol comes back as written when it is a known spelling, even the alias min7. Otherwise,
// or with keepSymbol false, the codes are normalised and looked up, so {1, 0, 1, 0, 0, 0} names
// m7.
TEST(EditableChordStateTest, SerializationKeepsANamedSymbolElseLooksUpTheCodes) {
    auto parsed = [](std::string const& symbol) {
        return serializeEditableChordState(parseEditableChordState(chordWith(symbol)));
    };
    EXPECT_EQ(parsed("7alt"), "7alt");
    EXPECT_EQ(parsed("5"), "5");
    EXPECT_EQ(parsed("madd9b5"), "madd9b5");

    EditableChordState alias = stateWith({1, 0, 1, 0, 0, 0});
    alias.symbol = "min7";  // stored as written, not canonicalised
    alias.keepSymbol = true;
    EXPECT_EQ(serializeEditableChordState(alias), "min7");

    EditableChordState unnamed = stateWith({1, 0, 1, 0, 0, 0});
    unnamed.symbol = "nonsense";
    unnamed.keepSymbol = true;
    EXPECT_EQ(serializeEditableChordState(unnamed), "m7");
    alias.keepSymbol = false;
    EXPECT_EQ(serializeEditableChordState(alias), "m7");

    // Some code sets have no name: a major third with a flat fifth, or a major third with a
    // diminished seventh, serialise to nullopt.
    EXPECT_EQ(serializeEditableChordState(stateWith({0, 1, 0, 0, 0, 0})), std::nullopt);
    EXPECT_EQ(serializeEditableChordState(stateWith({0, 0, 3, 0, 0, 0})), std::nullopt);
    // {1, 1, 0, 1, 0, 0} is a minor third, a flat fifth and an added ninth, which the look-up
    // names dimadd9.
    EXPECT_EQ(serializeEditableChordState(stateWith({1, 1, 0, 1, 0, 0})), "dimadd9");
    // Normalises before the look-up: a ninth without a seventh is an added ninth.
    EXPECT_EQ(serializeEditableChordState(stateWith({0, 0, 0, 4, 0, 0})), "add9");
    // Out-of-range codes name nothing.
    EXPECT_EQ(serializeEditableChordState(stateWith({9, 0, 0, 0, 0, 0})), std::nullopt);
    // The projection reads out-of-range codes as defaults, but serialisation refuses them.
    EXPECT_EQ(serializeEditableChordState(stateWith({255, 255, 255, 255, 255, 255})), std::nullopt);
}

// Applying a selection clears altered, symbol and keepSymbol in every row, so the result is named
// from its codes, and the bass is kept. An id for the third or seventh, even an unknown variant,
// makes the selection complete; a complete selection without a known seventh id drops the seventh,
// while ninth-9 alone keeps the parsed third, fifth and seventh.
TEST(EditableChordStateTest, ApplyingASelectionRebuildsTheCodes) {
    struct Case {
        std::string symbol;
        Ids selection;
        Codes codes;
        std::optional<std::string> serialized;
    };
    std::vector<Case> const cases{
        {"sus4b9", {}, {3, 0, 0, 0, 0, 0}, "sus4"},
        {"5", {}, {0, 0, 0, 0, 0, 0}, "maj"},
        {"5", {"slash"}, {0, 0, 0, 0, 0, 0}, "maj"},
        {"7alt", {}, {0, 0, 1, 0, 0, 0}, "7"},
        // Not complete: third, fifth and seventh stay.
        {"m7", {"ninth-9"}, {1, 0, 1, 4, 0, 0}, "m9"},
        // Complete without a seventh id: the seventh goes.
        {"7", {"third-minor", "fifth-perfect"}, {1, 0, 0, 0, 0, 0}, "m"},
        {"maj", {"third-major", "fifth-perfect", "eleventh-11"}, {0, 0, 0, 0, 1, 0}, "add11"},
        {"maj", {"third-major", "fifth-perfect", "seventh-flat7", "ninth-add9"}, {0, 0, 1, 4, 0, 0}, "9"},
        {"maj", {"third-major", "fifth-perfect", "seventh-flat7", "thirteenth-13"}, {0, 0, 1, 4, 0, 3}, "13"},
        {"maj", {"third-major", "fifth-perfect", "sixth-6"}, {0, 0, 0, 0, 0, 1}, "6"},
        {"maj", {"third-major", "fifth-perfect", "sixth-6", "seventh-flat7"}, {0, 0, 1, 0, 0, 1}, "7add13"},
        // The later id of one component wins.
        {"maj", {"third-minor", "third-sus2", "fifth-perfect"}, {2, 0, 0, 0, 0, 0}, "sus2"},
        // A prefix without a known id makes the selection complete but names nothing.
        {"m7", {"third-bogus"}, {1, 0, 0, 0, 0, 0}, "m"},
        {"m7", {"seventh-bogus"}, {1, 0, 0, 0, 0, 0}, "m"},
        // An unknown ninth id drops the ninth and the eleventh and thirteenth that need one.
        {"13", {"ninth-bogus"}, {0, 0, 1, 0, 0, 0}, "7"},
        {"11", {"ninth-bogus"}, {0, 0, 1, 0, 0, 0}, "7"},
        {"7#11", {"ninth-bogus"}, {0, 0, 1, 0, 4, 0}, "7#11"},
        // Unknown texts set nothing.
        {"m7", {"", "bogus", "slash"}, {1, 0, 1, 0, 0, 0}, "m7"},
        // Add9 with add13 on a seventh chord: one pass leaves 13 at 1, serialising reads it as 13.
        {"7", {"ninth-add9", "thirteenth-add13"}, {0, 0, 1, 4, 0, 1}, "13"},
        // Major third with flat fifth names no quality.
        {"maj", {"third-major", "fifth-flat5"}, {0, 1, 0, 0, 0, 0}, std::nullopt},
    };
    // With an empty selection the parsed codes are only normalised: sus4b9 loses its flat ninth
    // for want of a seventh, and 5 and 7alt, whose codes never held their extra meaning, come back
    // as maj and 7.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.symbol + " + " + ::testing::PrintToString(c.selection));
        EditableChordState const parsed = parseEditableChordState(chordWith(c.symbol, PitchClass{4}));
        EditableChordState const applied = applyModifierSelection(parsed, c.selection);
        EXPECT_EQ(codesOf(applied), c.codes);
        EXPECT_EQ(applied.slashBass, std::optional<PitchClass>(4));
        EXPECT_FALSE(applied.altered);
        EXPECT_TRUE(applied.symbol.empty());
        EXPECT_FALSE(applied.keepSymbol);
        EXPECT_EQ(serializeEditableChordState(applied), c.serialized);
    }
}

// Ids come out in component order, then slash; third and fifth are listed in every row, absent
// upper components are skipped, and a thirteenth code of 1 reads as sixth-6 without a seventh but
// as thirteenth-add13 with one.
TEST(EditableChordStateTest, ProjectionListsActiveIdsInComponentOrder) {
    struct Case {
        Codes codes;
        bool slash;
        Ids ids;
    };
    std::vector<Case> const cases{
        {{0, 0, 0, 0, 0, 1}, false, {"third-major", "fifth-perfect", "sixth-6"}},
        {{0, 0, 1, 0, 0, 1}, false, {"third-major", "fifth-perfect", "seventh-flat7", "thirteenth-add13"}},
        {{0, 0, 0, 4, 1, 1}, true, {"third-major", "fifth-perfect", "ninth-9", "eleventh-add11", "sixth-6", "slash"}},
        {{1, 1, 3, 2, 3, 2}, false,
         {"third-minor", "fifth-flat5", "seventh-dim7", "ninth-flat9", "eleventh-11", "thirteenth-flat13"}},
        {{2, 2, 2, 3, 2, 3}, false,
         {"third-sus2", "fifth-sharp5", "seventh-major7", "ninth-flat9sharp9", "eleventh-flat11",
          "thirteenth-13"}},
        {{3, 0, 1, 5, 4, 0}, false, {"third-sus4", "fifth-perfect", "seventh-flat7", "ninth-sharp9", "eleventh-sharp11"}},
        {{0, 0, 0, 1, 0, 0}, false, {"third-major", "fifth-perfect", "ninth-add9"}},
        // Out-of-range codes read as major, perfect and absent.
        {{4, 3, 4, 6, 5, 4}, false, {"third-major", "fifth-perfect"}},
        {{200, 200, 200, 200, 200, 200}, true, {"third-major", "fifth-perfect", "slash"}},
    };
    for (auto const& c : cases) {
        EditableChordState s = stateWith(c.codes);
        // Any bass value, even C as 0, adds the slash id.
        if (c.slash) s.slashBass = 0;
        EXPECT_EQ(projectedActiveModifierIds(s), c.ids) << editableChordStateKey(s);
    }
}

// Every canonical quality taken apart and put back together.
TEST(EditableChordStateTest, EveryCanonicalQualityRoundTrips) {
    auto const& table = qualityDecompositionTable();
    for (auto const& [symbol, intervals] : canonicalQualityTable()) {
        SCOPED_TRACE(symbol);
        EditableChordState const parsed = parseEditableChordState(chordWith(symbol, PitchClass{2}));
        // Parsed and untouched: the symbol itself comes back.
        EXPECT_EQ(serializeEditableChordState(parsed), symbol);
        EXPECT_EQ(parsed.slashBass, std::optional<PitchClass>(2));

        // Only rows flagged editable in the decomposition table are rebuilt from codes; the other
        // rows are covered by the test that follows.
        bool const editable = table.at(symbol).editable == 1;
        if (!editable) continue;
        // Rebuilt from the codes, the only spelling that changes is the one sharing a key.
        std::string const expected = symbol == "madd9b5" ? "dimadd9" : symbol;
        // Table codes are already normal, and for madd9b5 the shared code set 110100 is the one
        // that serialises as dimadd9.
        EXPECT_EQ(normalizeEditableChordState(parsed), parsed);
        EXPECT_EQ(serializeEditableChordState(applyModifierSelection(parsed, {})), expected);
        Ids active = projectedActiveModifierIds(parsed);
        // The bass set through chordWith makes slash the last id, and feeding the whole list back
        // must reproduce the codes exactly.
        EXPECT_EQ(active.back(), "slash");
        EditableChordState const reapplied = applyModifierSelection(parsed, active);
        EXPECT_EQ(codesOf(reapplied), codesOf(parsed));
        EXPECT_EQ(serializeEditableChordState(reapplied), expected);
    }
}

// Rebuilding from token codes normalises them: dim11 {1, 1, 1, 0, 3, 0} gains a natural ninth and
// becomes m11b5, add9#11 drops its sharp eleventh for want of a seventh, and m6b9b11b13 loses b13
// because its thirteenth code of 1 stands for the sixth.
TEST(EditableChordStateTest, NonEditableQualitiesRebuildFromTheirTokenCodes) {
    struct Case {
        std::string symbol;
        std::optional<std::string> rebuilt;
    };
    std::vector<Case> const cases{
        {"7alt", "7"},   {"5", "maj"},    {"sus4b9", "sus4"}, {"7no5", "7"},
        {"dim11", "m11b5"}, {"add9#11", "add9"}, {"11#11", "7#11"}, {"dimb9", "dim"},
        {"m6b9b11b13", "m6b9b11"},
    };
    for (auto const& c : cases) {
        EditableChordState const parsed = parseEditableChordState(chordWith(c.symbol));
        EXPECT_EQ(serializeEditableChordState(applyModifierSelection(parsed, {})), c.rebuilt) << c.symbol;
    }
}

}  // namespace
}  // namespace tonquill
