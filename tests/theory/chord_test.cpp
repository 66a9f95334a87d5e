/*
 * Exercises the parsing of whole chord symbols: a root letter A–G in either case with a run of #
 * or b, a quality resolved through the quality table, and an optional slash bass. Chord::parse and
 * parseInto must agree, validate must give the reason parse fails, and fromParts followed by
 * symbol must round-trip for every canonical quality on every root. Progression parsing splits
 * text on blanks, bars and commas, expands % repeats and keeps bad tokens apart from the chords,
 * staying single-pass over megabytes of input.
 */
#include "tonquill/theory/chord.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tonquill/theory/quality_tables.hpp"

namespace tonquill {
namespace {

// root and bass are pitch classes 0–11 with C as 0, and written is the text the chord keeps, which
// is the input with its outer blanks trimmed.
struct ParseCase {
    std::string text;
    int root;
    std::string quality;
    std::optional<int> bass;
    std::string written;
};

TEST(ChordParse, AcceptedSymbols) {
    // Accidentals are read before the quality, and flats wrap below C: cb is 0 - 1 → 11, bbb is 11
    // - 2 → 9, and in Cb9 the b is a flat, giving root 11 with quality 9 instead of C with b9.
    std::vector<ParseCase> const cases = {
        {"C", 0, "maj", std::nullopt, "C"},
        {"c", 0, "maj", std::nullopt, "c"},
        {" Cm7 ", 0, "m7", std::nullopt, "Cm7"},
        {"\t\nCm7\r\v\f", 0, "m7", std::nullopt, "Cm7"},
        {"cb", 11, "maj", std::nullopt, "cb"},
        {"bbb", 9, "maj", std::nullopt, "bbb"},
        {"Cb9", 11, "9", std::nullopt, "Cb9"},
        {"Cbb7", 10, "7", std::nullopt, "Cbb7"},
        {"C#m7", 1, "m7", std::nullopt, "C#m7"},
        {"Dbmaj7", 1, "maj7", std::nullopt, "Dbmaj7"},
        {"C6/9", 0, "69", std::nullopt, "C6/9"},
        {"Cm/M7", 0, "mM7", std::nullopt, "Cm/M7"},
        {"Cmaj7/E", 0, "maj7", 4, "Cmaj7/E"},
        {"C/E", 0, "maj", 4, "C/E"},
        {"C/e", 0, "maj", 4, "C/e"},
        {"C7/bb", 0, "7", 10, "C7/bb"},
        {"C7\xE2\x99\xAD" "9", 0, "7b9", std::nullopt, "C7\xE2\x99\xAD" "9"},
        {"C7(b9)", 0, "7b9", std::nullopt, "C7(b9)"},
        {"F#\xC3\xB8" "7/E", 6, "m7b5", 4, "F#\xC3\xB8" "7/E"},
        {"Bb-7/Ab", 10, "m7", 8, "Bb-7/Ab"},
        {"E\xC2\xB0" "7", 4, "dim7", std::nullopt, "E\xC2\xB0" "7"},
        {"G13add11", 7, "11add13", std::nullopt, "G13add11"},
    };
    for (auto const& c : cases) {
        std::optional<Chord> const chord = Chord::parse(c.text);
        ASSERT_TRUE(chord.has_value()) << c.text;
        EXPECT_EQ(chord->root, c.root) << c.text;
        EXPECT_EQ(chord->quality.symbol, c.quality) << c.text;
        EXPECT_EQ(chord->quality.intervals, chordIntervalsCanonical(c.quality)) << c.text;
        EXPECT_EQ(chord->bass.has_value(), c.bass.has_value()) << c.text;
        if (c.bass && chord->bass) {
            EXPECT_EQ(*chord->bass, *c.bass) << c.text;
        }
        EXPECT_EQ(chord->text, c.written) << c.text;
        // Parsing into a chord that held another, slashed one keeps nothing of it.
        Chord reused = *Chord::parse("F#m7b5/E");
        // parseInto must overwrite every field, so the E bass and m7b5 quality of the reused chord
        // cannot leak into a bassless result.
        ASSERT_TRUE(Chord::parseInto(c.text, reused)) << c.text;
        EXPECT_EQ(reused.root, chord->root) << c.text;
        EXPECT_EQ(reused.quality, chord->quality) << c.text;
        EXPECT_EQ(reused.bass, chord->bass) << c.text;
        EXPECT_EQ(reused.text, chord->text) << c.text;
    }
}

TEST(ChordParse, RejectedSymbols) {
    // C#b fails on its quality, so a flat after a sharp is not taken into the root; C/ and C/E7
    // show that the bass must be a bare note name.
    for (std::string const text :
         {"", "   ", "|", " | ", "C/", "C/H", "C/E7", "C/E/G", "C6/9/E", "C#b", "C\xE2\x99\xAFm",
          "C m7", "Hm", "||", "C/ E", "/E", "Cxyz", "\xFF", "C#b/E",
          // Only text that is empty as passed in means the major triad.
          "C()"}) {
        // Each failure must hold for both entry points, and parseInto must report it through its
        // return value.
        EXPECT_FALSE(Chord::parse(text).has_value()) << text;
        Chord scratch;
        EXPECT_FALSE(Chord::parseInto(text, scratch)) << text;
    }
    // "C/E " is trimmed before parsing, so only an inner blank fails.
    EXPECT_TRUE(Chord::parse("C/E ").has_value());
}

// validate separates blank input from bad input: empty text, blanks and a lone bar are valid and
// empty, while "||" fails at the root. Cxyz/E and even Cxyz/ report the quality, so the quality is
// judged before the bass.
TEST(ChordValidate, ReasonsMatchParse) {
    struct Case {
        std::string text;
        bool valid, empty;
        std::string error;
    };
    std::vector<Case> const cases = {
        {"", true, true, ""},
        {"|", true, true, ""},
        {" \t| ", true, true, ""},
        {"Cm7", true, false, ""},
        {"C/E", true, false, ""},
        {"Hm", false, false, "Invalid chord: must start with A-G"},
        {"  ", true, true, ""},
        {"||", false, false, "Invalid chord: must start with A-G"},
        {"Cxyz", false, false, "Unknown chord quality"},
        {"Cxyz/E", false, false, "Unknown chord quality"},
        {"Cxyz/", false, false, "Unknown chord quality"},
        {"C/", false, false, "Invalid bass note"},
        {"C/H", false, false, "Invalid bass note"},
        {"C/E7", false, false, "Invalid bass note"},
        {"C/E/G", false, false, "Invalid bass note"},
        {"C#b", false, false, "Unknown chord quality"},
    };
    for (auto const& c : cases) {
        ChordValidation const v = Chord::validate(c.text);
        EXPECT_EQ(v.valid, c.valid) << c.text;
        EXPECT_EQ(v.empty, c.empty) << c.text;
        EXPECT_EQ(v.error, c.error) << c.text;
        // A chord parses exactly when validate calls it valid and not empty, which keeps the two
        // functions on one rule set.
        EXPECT_EQ(v.valid && !v.empty, Chord::parse(c.text).has_value()) << c.text;
    }
}

// With empty text, fromParts spells the root with sharps and appends the stored quality symbol, so
// root 1 with maj gives C#maj and bass 10 adds /A#. Given text is kept verbatim, however far it is
// from the parts.
TEST(ChordFromParts, BuildsSharpTextWhenNoneGiven) {
    ChordQuality const maj = *ChordQuality::fromSymbol("maj");
    EXPECT_EQ(Chord::fromParts(1, maj, std::nullopt, "").text, "C#maj");
    EXPECT_EQ(Chord::fromParts(1, maj, PitchClass{10}, "").text, "C#maj/A#");
    ChordQuality const m7 = *ChordQuality::fromSymbol("m7");
    Chord const given = Chord::fromParts(0, m7, PitchClass{10}, "whatever I typed");
    EXPECT_EQ(given.text, "whatever I typed");
    EXPECT_EQ(given.quality, m7);
    EXPECT_EQ(given.bass, PitchClass{10});
    EXPECT_EQ(Chord::fromParts(0, m7, PitchClass{10}, "").text, "Cm7/A#");
}

// symbol() rebuilds from root, stored quality and bass rather than from the written text, so C
// renders as Cmaj and C- as Cm. The flag picks flat or sharp names for the root and the bass
// alike.
TEST(ChordRender, SymbolAndPitchClasses) {
    Chord const c = Chord::fromParts(1, *ChordQuality::fromSymbol("m7"), PitchClass{8}, "");
    EXPECT_EQ(c.symbol(true), "Dbm7/Ab");
    EXPECT_EQ(c.symbol(false), "C#m7/G#");
    EXPECT_EQ(Chord::parse("C")->symbol(false), "Cmaj");
    EXPECT_EQ(Chord::parse("C-")->symbol(true), "Cm");

    // pitchClasses adds each interval to the root mod 12 and leaves out the bass: D7 is 2 + {0, 4,
    // 7, 10} → 2, 6, 9, 12 mod 12 = 0.
    EXPECT_EQ(Chord::parse("D7")->pitchClasses(), (std::vector<PitchClass>{2, 6, 9, 0}));
    Chord const withBass = *Chord::parse("D7/C");
    EXPECT_EQ(withBass.pitchClasses(), (std::vector<PitchClass>{2, 6, 9, 0}));
    // Classes are not deduplicated: the sharp ninth of Cm11#9 lands on 3, the class of the minor
    // third, and both stay in interval order.
    EXPECT_EQ(Chord::parse("Cm11#9")->pitchClasses(),
              (std::vector<PitchClass>{0, 3, 7, 10, 3, 5}));
}

// Every canonical quality, on every root, with and without a bass, renders to a symbol
// that parses back to the same chord in both spellings.
TEST(ChordRender, SymbolRoundTripsThroughParse) {
    // The bass is root + 4 mod 12, so root 10 gets bass 2. Each chord is rendered with sharps and
    // with flats and must parse back to the same root, quality, bass and text.
    for (auto const& [symbol, intervals] : canonicalQualityTable()) {
        ChordQuality const q{symbol, intervals};
        for (PitchClass root = 0; root < 12; ++root) {
            for (std::optional<PitchClass> bass :
                 {std::optional<PitchClass>{}, std::optional<PitchClass>{static_cast<PitchClass>((root + 4) % 12)}}) {
                Chord const chord = Chord::fromParts(root, q, bass, "");
                for (bool flats : {false, true}) {
                    std::string const text = chord.symbol(flats);
                    std::optional<Chord> const back = Chord::parse(text);
                    ASSERT_TRUE(back.has_value()) << text;
                    EXPECT_EQ(back->root, root) << text;
                    EXPECT_EQ(back->quality, q) << text;
                    EXPECT_EQ(back->bass, bass) << text;
                    EXPECT_EQ(back->text, text);
                }
            }
        }
    }
}

// Collects the kept text of each chord, which is what the progression tests compare.
std::vector<std::string> texts(std::vector<Chord> const& chords) {
    std::vector<std::string> out;
    for (auto const& c : chords) out.push_back(c.text);
    return out;
}

using Texts = std::vector<std::string>;

// Tokens split on blanks, tabs, newlines, bars and commas. A % copies the last good chord: in "C
// Hm % F" it repeats C because Hm went to errors, a % with nothing before it is dropped without an
// error, and "%%" or a stray x is reported as written.
TEST(ParseProgression, TokensRepeatsAndErrors) {
    struct Case {
        std::string text;
        Texts chords;
        Texts errors;
    };
    std::vector<Case> const cases = {
        {"C | F G7,C", {"C", "F", "G7", "C"}, {}},
        {"C % F", {"C", "C", "F"}, {}},
        {"% C", {"C"}, {}},
        {"C Hm % F", {"C", "C", "F"}, {"Hm"}},
        {"C||F", {"C", "F"}, {}},
        {"C\t\tF", {"C", "F"}, {}},
        {"C/E G", {"C/E", "G"}, {}},
        {" , | ,, || \n ", {}, {}},
        {"", {}, {}},
        {"Cm7(b5),F7(#9)\nBb\xCE\x94", {"Cm7(b5)", "F7(#9)", "Bb\xCE\x94"}, {}},
        {"%% C x", {"C"}, {"%%", "x"}},
        {"C6/9 C/E/G", {"C6/9"}, {"C/E/G"}},
    };
    for (auto const& c : cases) {
        ProgressionParseResult const r = parseProgressionWithErrors(c.text);
        EXPECT_EQ(texts(r.chords), c.chords) << c.text;
        EXPECT_EQ(r.errors, c.errors) << c.text;
        // parseProgression must yield the same chords as the error-collecting form, without the
        // error list.
        EXPECT_EQ(texts(parseProgression(c.text)), c.chords) << c.text;
    }
}

// The repeat copies root, quality, bass and written text, not just the quality.
TEST(ParseProgression, RepeatCopiesTheWholeChord) {
    ProgressionParseResult const r = parseProgressionWithErrors("Db7/Ab %");
    ASSERT_EQ(r.chords.size(), 2u);
    EXPECT_EQ(r.chords[1].root, 1);
    EXPECT_EQ(r.chords[1].quality.symbol, "7");
    EXPECT_EQ(r.chords[1].bass, PitchClass{8});
    EXPECT_EQ(r.chords[1].text, "Db7/Ab");
}

// 200,000 repeats of "Cmaj7 | % ," give 400,000 chords, and the 2 MiB of blanks that follow must
// not keep Hm out of the errors.
TEST(ParseProgression, ManyMebibytesInOnePass) {
    std::string text;
    for (int i = 0; i < 200'000; ++i) text += "Cmaj7 | % ,\t";
    text += std::string(2 << 20, ' ');
    text += "Hm";
    ProgressionParseResult const r = parseProgressionWithErrors(text);
    EXPECT_EQ(r.chords.size(), 400'000u);
    EXPECT_EQ(r.errors, Texts{"Hm"});

    std::string const blanks(4 << 20, ' ');
    EXPECT_FALSE(Chord::parse(blanks + "C" + blanks).value().bass.has_value());
    EXPECT_TRUE(Chord::validate(blanks).empty);
    // 4 << 20 sharps raise C by 4,194,304 semitones; 2^22 mod 12 is 4, so the root is E, and the
    // parse has to stay linear over that run.
    std::string const longRoot = "C" + std::string(4 << 20, '#') + "m7";
    EXPECT_EQ(Chord::parse(longRoot).value().root, (0 + (4 << 20)) % 12);
}

}  // namespace
}  // namespace tonquill
