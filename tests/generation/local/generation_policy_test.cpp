// The substitution rules of local generation: token views, the attempt test, the Dark & Exotic
// identity rules and the follower rules per genre.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "tonquill/generation/corpus/roman_tokens.hpp"
#include "tonquill/generation/local/generation_policy.hpp"
#include "tonquill/generation/local/genre.hpp"
#include "tonquill/generation/local/substitution_follower.hpp"

namespace tonquill {
namespace {

using Tokens = std::vector<std::string>;
using local_generation_policy::acceptsDarkExoticTrial;
using local_generation_policy::shouldAttemptSubstitution;

// These glyph forms are paired with the ASCII b and # in the tests below to show both spellings
// are treated alike.
std::string const kFlat = "\xE2\x99\xAD";   // ♭
std::string const kSharp = "\xE2\x99\xAF";  // ♯

TEST(LocalGenerationTokens, ViewsOfTokens) {
    struct Case {
        std::string token;
        std::string canonical;
        std::string letters;
        std::string suffix;
        bool chromatic;
        std::string lettersAfterAnyAccidental;
    };
    // canonicalRomanText drops suffix and slash part and writes glyph accidentals as ASCII.
    // romanNumeralLetters gives "" when a glyph comes first, but "VII" for "bVII7/V". The
    // after-accidental view skips either form. "N6" has no numeral letters, and "b#" is chromatic
    // with none.
    Case const cases[] = {
        {kFlat + "VII7", "bVII", "", "7", true, "VII"},
        {"bVII7/V", "bVII", "VII", "7", true, "VII"},
        {"iv\xC2\xB0", "iv", "iv", "\xC2\xB0", false, "iv"},
        {"#iv\xC2\xB0" "7", "#iv", "iv", "\xC2\xB0" "7", true, "iv"},
        {kSharp + "iv", "#iv", "", "", true, "iv"},
        {kFlat + "b" + kFlat + "III", "bbbIII", "", "", true, "III"},
        {"V7/V", "V", "V", "7", false, "V"},
        {"Imaj7", "I", "I", "maj7", false, "I"},
        {"vii\xC3\xB8" "7", "vii", "vii", "\xC3\xB8" "7", false, "vii"},
        {"N6", "", "", "N6", false, ""},
        {"b#", "b#", "", "", true, ""},
        {"", "", "", "", false, ""},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(canonicalRomanText(c.token), c.canonical) << c.token;
        EXPECT_EQ(romanNumeralLetters(c.token), c.letters) << c.token;
        EXPECT_EQ(romanNumeralLettersAfterAnyAccidental(c.token), c.lettersAfterAnyAccidental) << c.token;
        EXPECT_EQ(romanTokenSuffix(c.token), c.suffix) << c.token;
        EXPECT_EQ(hasChromaticPrefix(c.token), c.chromatic) << c.token;
    }
    EXPECT_EQ(romanPrimaryPart("V7/V"), "V7");
    // The slash part is canonicalised too, so the glyph flat comes back as ASCII "bII".
    EXPECT_EQ(romanSlashPart("V7/" + kFlat + "II"), "bII");
    EXPECT_EQ(romanSlashPart("V7"), "");
    EXPECT_EQ(canonicalPrimaryRoman(kFlat + "II7/V"), "bII");
}

TEST(LocalGenerationTokens, NamesAndFlatTwo) {
    // Lower-cases and drops every non-alphanumeric character, so punctuation variants share one
    // key.
    EXPECT_EQ(normalizeNameKey("Pop + EDM"), "popedm");
    EXPECT_EQ(normalizeNameKey("Modal Colors: Dark & Exotic"), "modalcolorsdarkexotic");
    EXPECT_EQ(normalizeNameKey("Jazz + Neo Soul"), "jazzneosoul");
    EXPECT_EQ(normalizeNameKey("phrygian-dominant"), normalizeNameKey("Phrygian Dominant"));
    EXPECT_EQ(normalizeNameKey(""), "");
    // A flat two in the slash part also counts, as "V/bII" shows.
    for (std::string const& token : Tokens{"bII", "bII7", kFlat + "II", "V/bII"}) EXPECT_TRUE(isFlatTwoRoman(token)) << token;
    for (std::string const token : {"bVII", "II"}) EXPECT_FALSE(isFlatTwoRoman(token)) << token;
    // Each diminished spelling counts: dim, o, the degree and half-diminished signs, and m7b5, on
    // upper- or lower-case numerals.
    for (std::string const token : {"viidim7", "viio", "vii\xC2\xB0", "ii\xC3\xB8", "iim7b5", "IVo"}) {
        EXPECT_TRUE(isDiminishedRoman(token)) << token;
    }
    EXPECT_FALSE(isDiminishedRoman("V7"));
    // Upper-case IV and a flat-prefixed numeral qualify; lower-case iv does not.
    EXPECT_TRUE(isChromaticOrSubdominantRoman("IVmaj7"));
    EXPECT_TRUE(isChromaticOrSubdominantRoman(kFlat + "VI"));
    EXPECT_FALSE(isChromaticOrSubdominantRoman("iv"));
}

TEST(LocalGenerationTokens, FunctionClasses) {
    struct Case {
        char const* token;
        int expected;
    };
    // The expected classes: i, III and VII give 1; ii, iv, IV, vii°7 and ii° give 2; V, V7 and
    // plain vii give 3; VI gives 4; I, v, bII and "" give 0.
    Case const cases[] = {{"i", 1},   {"III", 1}, {"VII", 1}, {"ii", 2}, {"iv", 2},        {"IV", 2}, {"vii\xC2\xB0" "7", 2},
                          {"VI", 4},  {"V", 3},   {"V7", 3},  {"vii", 3}, {"I", 0},        {"v", 0},  {"bII", 0},
                          {"ii\xC2\xB0", 2}, {"", 0}};
    for (auto const& c : cases) EXPECT_EQ(romanFunctionClass(c.token), c.expected) << c.token;
}

TEST(LocalGenerationTokens, MoreColouredForms) {
    struct Case {
        char const* a;
        char const* b;
        bool expected;
    };
    // True only when the first token has more colour on the same numeral: Imaj7 over I, but not
    // the reverse. Equal tokens, different numerals and V7 against V9 give false.
    Case const cases[] = {{"Imaj7", "I6", true}, {"Imaj7", "I", true},     {"I", "Imaj7", false},
                          {"V7", "V7", false},   {"V", "IV", false},       {"Vsus4", "V", true},
                          {"V7sus", "V7", true}, {"V7", "V9", false},      {"Iadd9", "I", true},
                          {"Imaj9", "Imaj", true}};
    for (auto const& c : cases) EXPECT_EQ(compareRomanTokens(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(LocalGenerationTokens, TonicFlatTwoLoopsAndDensity) {
    // The expected counts include the pair across the loop's end: {bII, i} gives 2, bII to i and
    // then i back to bII.
    EXPECT_EQ(countTonicBIITransitions("i", {"i", "bII", "i", "iv"}), 2u);
    EXPECT_EQ(countTonicBIITransitions("i", {"bII", "i"}), 2u);
    EXPECT_EQ(countTonicBIITransitions("i", {}), 0u);
    // An alternating loop needs four chords; suffixes and glyph flats still match, while three
    // chords do not form one.
    EXPECT_TRUE(hasTonicBIIAlternatingLoop("i", {"i", "bII", "i", "bII"}));
    EXPECT_TRUE(hasTonicBIIAlternatingLoop("i", {"i7", kFlat + "II7", "i", "bII"}));
    EXPECT_FALSE(hasTonicBIIAlternatingLoop("i", {"i", "bII", "i"}));
    EXPECT_FALSE(hasTonicBIIAlternatingLoop("i", {"i"}));
}

TEST(LocalGenerationPolicy, AttemptUnderTheTemperature) {
    // The expectations attempt when the roll is strictly below the temperature. At temperature 1 a
    // roll of 1 still attempts, while zero, negative and NaN temperatures never do.
    EXPECT_TRUE(shouldAttemptSubstitution(0.5f, 0.49f));
    EXPECT_FALSE(shouldAttemptSubstitution(0.5f, 0.5f));
    EXPECT_TRUE(shouldAttemptSubstitution(1.0f, 0.999f));
    EXPECT_TRUE(shouldAttemptSubstitution(1.0f, 1.0f));
    EXPECT_FALSE(shouldAttemptSubstitution(0.0f, 0.0f));
    EXPECT_FALSE(shouldAttemptSubstitution(-0.2f, 0.0f));
    EXPECT_FALSE(shouldAttemptSubstitution(std::numeric_limits<float>::quiet_NaN(), 0.0f));
}

TEST(LocalGenerationPolicy, DarkExoticTrialReasons) {
    struct Case {
        Tokens baseline;
        Tokens trial;
        char const* modeFamily;
        char const* subcategory;
        Mode mode;
        char const* reason;  // "" when accepted
    };
    // The baseline each Phrygian-subcategory case is judged against.
    Tokens const phrygian = {"i", "bII", "i", "iv"};
    Case const cases[] = {
        {phrygian, {"i", "bII", "i"}, "", "Phrygian", Mode::Minor, "invalid progression shape"},
        {{"i"}, {"i"}, "", "", Mode::Minor, "invalid progression shape"},
        {phrygian, {"i", "iv", "i", "iv"}, "", "Phrygian", Mode::Minor, "would lose Phrygian identity"},
        {phrygian, {"i", "bII", "I", "iv"}, "", "Phrygian", Mode::Minor, "would introduce the wrong tonic quality"},
        {phrygian, {"iv", "bII", "V", "iv"}, "", "Phrygian", Mode::Minor, "would remove the tonic anchor"},
        {phrygian, {"i", "bII", "i", "bII"}, "", "Phrygian", Mode::Minor, "would reduce main-degree diversity"},
        {{"i", "bII", "bII", "i"}, {"i", "bII", "i", "bII"}, "", "", Mode::Minor,
         "would create a tonic-bII alternating loop"},
        {{"i", "iv", "bII", "v"}, {"i", "bII", "iv", "v"}, "", "Phrygian", Mode::Minor,
         "would increase tonic-bII transition density"},
        {{"i", "iv", "v", "VI"}, {"i", "iv", "v", "VI"}, "", "", Mode::Major, "would change the inferred mode"},
        {{"I", "bII", "I", "iv"}, {"I", "bII", "i", "iv"}, "Phrygian", "Phrygian Dominant", Mode::Major,
         "would introduce the wrong tonic quality"},
        {{"I", "bII", "iv", "I"}, {"I", "bII", "bVII", "I"}, "phrygian-dominant", "", Mode::Major, ""},
        {phrygian, phrygian, "", "Phrygian", Mode::Minor, ""},
        {{"i", "iv", "v", "i"}, {"i", "I", "v", "i"}, "", "", Mode::Minor, "would introduce the wrong tonic quality"},
        // Phrygian keeps its identity through bII before V, or bII over the tonic.
        {{"i", "bII", "V", "iv"}, {"i", "bII", "V", "iv"}, "", "Phrygian", Mode::Minor, ""},
        {{"i", "bII/i", "v", "iv"}, {"i", "bII/i", "v", "iv"}, "Phrygian", "", Mode::Minor, ""},
    };
    for (auto const& c : cases) {
        // Seeded with "stale" so each check shows the reason is overwritten, with "" on
        // acceptance.
        std::string reason = "stale";
        bool const accepted = acceptsDarkExoticTrial(c.baseline, c.trial, c.modeFamily, c.subcategory, c.mode, &reason);
        EXPECT_EQ(accepted, std::string(c.reason).empty()) << c.reason << " " << ::testing::PrintToString(c.trial);
        EXPECT_EQ(reason, c.reason) << ::testing::PrintToString(c.trial);
        // A null reason pointer must give the same verdict.
        EXPECT_EQ(acceptsDarkExoticTrial(c.baseline, c.trial, c.modeFamily, c.subcategory, c.mode, nullptr), accepted);
    }
}

// One position of a working progression; the follower rules see its neighbours.
struct Position {
    Tokens working;
    // Index of the slot being replaced; the follower rules read the chords on either side of it.
    std::size_t at = 1;
    Mode mode = Mode::Major;
};

// Test shorthand for the five genre rows used here.
enum class Genre { Rock, PopEdm, Classical, Jazz, DarkExotic };

// The rules the genre table gives the genre.
GenreRules rulesOf(Genre genre) {
    std::string_view key;
    switch (genre) {
        case Genre::Rock: key = "rock"; break;
        case Genre::PopEdm: key = "popedm"; break;
        case Genre::Classical: key = "classical"; break;
        case Genre::Jazz: key = "jazzneosoul"; break;
        case Genre::DarkExotic: key = "modalcolorsdarkexotic"; break;
    }
    GenreDefinition const* const row = findGenre(key);
    EXPECT_NE(row, nullptr) << key;
    return row != nullptr ? row->rules : GenreRules::Plain;
}

bool allows(Genre genre, Position const& where, std::string const& follower, std::string* reason = nullptr,
            std::unordered_set<std::string> const* vocabulary = nullptr, std::string const& subcategory = "") {
    // Static so the pointer in the context stays valid; the mode family is always empty here.
    static std::string const kNoFamily;
    // The same working list fills both progression fields of the context, and the vocabulary is
    // null unless given.
    SubstitutionFollowerContext const context{where.working, where.at,  where.working, where.mode, rulesOf(genre),
                                              vocabulary,    &kNoFamily, &subcategory};
    return evaluateSubstitutionFollower(follower, context, reason);
}

TEST(SubstitutionFollower, GenreRules) {
    // The chord being replaced: vi in major, VI in minor, V in minorDominant and iv in
    // minorPredominant.
    Position const major{{"iii", "vi", "iii", "iii"}, 1, Mode::Major};
    Position const minor{{"i", "VI", "iv", "v"}, 1, Mode::Minor};
    Position const minorDominant{{"i", "V", "i", "iv"}, 1, Mode::Minor};
    Position const minorPredominant{{"i", "iv", "V", "i"}, 1, Mode::Minor};
    struct Case {
        Genre genre;
        Position const* where;
        std::string follower;
        bool expected;
    };
    Case const cases[] = {
        // Pop + EDM: no dominant colours, no diminished chords; minor keys stay diatonic.
        {Genre::PopEdm, &major, "V7", false},
        {Genre::PopEdm, &major, "V9", false},
        {Genre::PopEdm, &major, "Vsus4", false},
        {Genre::PopEdm, &major, "vi7", false},
        {Genre::PopEdm, &major, "viio", false},
        {Genre::PopEdm, &major, "Imaj7", true},
        {Genre::PopEdm, &major, "vim7", true},
        {Genre::PopEdm, &major, "ii", true},
        {Genre::PopEdm, &major, "IV", true},
        {Genre::PopEdm, &minor, "VII", true},
        {Genre::PopEdm, &minor, "ii", false},
        {Genre::PopEdm, &minor, "bVI", false},
        {Genre::PopEdm, &minor, kFlat + "VI", false},
        // Jazz + Neo Soul: no plain triads.
        {Genre::Jazz, &major, "IV", false},
        {Genre::Jazz, &major, "IVmaj7", true},
        {Genre::Jazz, &major, "iim", false},
        {Genre::Jazz, &major, kFlat + "VII", true},  // no numeral letters after "♭": the triad rule does not see it
        // Classical: triads, diminished chords and V7 only.
        {Genre::Classical, &major, "V7", true},
        {Genre::Classical, &major, "V9", false},
        {Genre::Classical, &major, "vii\xC2\xB0", true},
        {Genre::Classical, &major, "ii7", false},
        {Genre::Classical, &major, kFlat + "VI", false},
        // Classical in minor: the present chord's function must be kept.
        {Genre::Classical, &minor, "III", true},
        {Genre::Classical, &minor, "iv", false},
        {Genre::Classical, &minorDominant, "vii", true},
        {Genre::Classical, &minorDominant, "iv", false},
        {Genre::Classical, &minorPredominant, "ii\xC2\xB0", true},
        {Genre::Classical, &minorPredominant, "IV", false},
        // Every genre: the tonic quality of the key, no repeat of the present chord.
        {Genre::Rock, &minor, "I", false},
        {Genre::Rock, &major, "i", false},
        {Genre::Rock, &major, "vi", false},
        {Genre::Rock, &major, "bVII", true},
        {Genre::Rock, &major, "V7sus4", true},
    };
    // Each genre decides from its table rules. Rock vi fails because vi is the chord being
    // replaced.
    for (auto const& c : cases) {
        std::string reason;
        EXPECT_EQ(allows(c.genre, *c.where, c.follower, &reason), c.expected)
            << static_cast<int>(c.genre) << " " << c.follower << " in " << ::testing::PrintToString(c.where->working);
        // These genre rules reject without giving a reason, so the reason stays empty.
        EXPECT_EQ(reason, "") << c.follower;
    }
}

TEST(SubstitutionFollower, ClassicalMinorNeighboursAndDominants) {
    // A chromatic or subdominant follower beside another one, and two dominants in a row.
    EXPECT_FALSE(allows(Genre::Classical, Position{{"IV", "i", "v", "i"}, 1, Mode::Minor}, "bVII"));
    EXPECT_TRUE(allows(Genre::Classical, Position{{"iv", "i", "v", "i"}, 1, Mode::Minor}, "bVII"));
    Position const twoDominants{{"V", "vii", "i", "i"}, 1, Mode::Minor};
    // V right after V is refused, but the same V after i is allowed.
    EXPECT_FALSE(allows(Genre::Classical, twoDominants, "V"));
    Position const dominantAfterTonic{{"i", "vii", "i", "i"}, 1, Mode::Minor};
    EXPECT_TRUE(allows(Genre::Classical, dominantAfterTonic, "V"));
}

TEST(SubstitutionFollower, RepeatedNumeralMustLoseColour) {
    Position const afterColoured{{"Imaj7", "vi", "IV", "V"}, 1, Mode::Major};
    EXPECT_TRUE(allows(Genre::Rock, afterColoured, "I"));       // Imaj7 then I
    Position const afterPlain{{"I", "vi", "IV", "V"}, 1, Mode::Major};
    EXPECT_FALSE(allows(Genre::Rock, afterPlain, "Imaj7"));     // I then Imaj7 gains colour
    Position const beforePlain{{"ii", "vi", "IV", "V"}, 2, Mode::Major};
    EXPECT_TRUE(allows(Genre::Rock, beforePlain, "V7"));        // V7 then V
    EXPECT_FALSE(allows(Genre::Rock, Position{{"V", "vi", "V", "I"}, 1, Mode::Major}, "V7"));  // equal to both
    // Numerals written with glyphs repeat too, in either direction.
    std::string const flatThree = kFlat + "III";
    // The glyph and ASCII spellings of a flat three count as one numeral, and a maj7 neighbour has
    // more colour, so a plain follower passes.
    EXPECT_FALSE(allows(Genre::Rock, Position{{flatThree, "IV", "I", "I"}, 1, Mode::Major}, flatThree));
    EXPECT_FALSE(allows(Genre::Rock, Position{{"I", "IV", flatThree, "I"}, 1, Mode::Major}, flatThree));
    EXPECT_FALSE(allows(Genre::Rock, Position{{flatThree, "IV", "I", "I"}, 1, Mode::Major}, "bIII"));
    EXPECT_TRUE(allows(Genre::Rock, Position{{flatThree + "maj7", "IV", "I", "I"}, 1, Mode::Major}, flatThree));
    EXPECT_TRUE(allows(Genre::Rock, Position{{"I", "IV", flatThree, "I"}, 1, Mode::Major}, kFlat + "VII"));
}

TEST(SubstitutionFollower, DarkExoticReasons) {
    // A Phrygian subcategory vocabulary. The slot holds iv, between i and v, with bII later in the
    // list.
    std::unordered_set<std::string> const vocabulary = {"i", "bII", "iv", "v", "v7", "bVII", "V/bII"};
    Position const where{{"i", "iv", "v", "bII", "i"}, 1, Mode::Minor};
    struct Case {
        std::string follower;
        std::unordered_set<std::string> const* vocabulary;
        char const* reason;
    };
    Case const cases[] = {
        {"bVII", nullptr, "outside subcategory vocabulary"},
        {"III", &vocabulary, "outside subcategory vocabulary"},
        {"V/bII", &vocabulary, "would introduce a new bII position"},
        {"bVII", &vocabulary, ""},
        {"v7", &vocabulary, "would reduce main-degree diversity"},
        {"iv", &vocabulary, ""},  // the shared same-chord rule: no reason of its own
    };
    for (auto const& c : cases) {
        std::string reason;
        bool const accepted = allows(Genre::DarkExotic, where, c.follower, &reason, c.vocabulary, "Phrygian");
        // Of these cases, only bVII with the vocabulary is accepted.
        bool const expected = c.follower == "bVII" && c.vocabulary != nullptr;
        EXPECT_EQ(accepted, expected) << c.follower;
        EXPECT_EQ(reason, c.reason) << c.follower;
    }
}

}  // namespace
}  // namespace tonquill
