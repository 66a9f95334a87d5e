/*
 * Tests pitch-class parsing and naming, the Note value of a pitch class and an octave, accidental
 * simplification, and the Key type's scale, degrees, name and flat preference. Many checks are
 * round trips: names from pitchClassName parse back, and Note::fromMidi results convert back
 * through midi(). Extreme inputs near the int and int64 limits are used to exercise the arithmetic
 * for overflow.
 */
#include "tonquill/theory/pitch.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tonquill {
namespace {

// An expected value of nullopt marks text that parsePitchClass must reject.
struct PitchCase {
    std::string text;
    std::optional<int> expected;
};

// A letter A to G in either case, followed by any run of '#' and 'b', parses. Each accidental
// moves one semitone and the result wraps mod 12. "Ebbb" is 4 − 3 = 1, and C with 13 flats is −13
// mod 12 = 11. An uppercase 'B' after the letter, spaces, digits or an embedded NUL all reject the
// text.
TEST(ParsePitchClass, ReadsLettersAndAccidentalRuns) {
    std::vector<PitchCase> const cases = {
        {"", std::nullopt},
        {"C", 0},
        {"c", 0},
        {"cb", 11},
        {"B#", 0},
        {"Fb", 4},
        {"C#b", 0},
        {"C" + std::string(13, 'b'), 11},
        {"Ebbb", 1},
        {"g#", 8},
        {"A", 9},
        {"H", std::nullopt},
        {"C7", std::nullopt},
        {"C ", std::nullopt},
        {" C", std::nullopt},
        {"CB", std::nullopt},
        {"C\xE2\x99\xAF", std::nullopt},  // glyph sharp
        {"#", std::nullopt},
        {std::string("C\0", 2), std::nullopt},
        {"\xFF", std::nullopt},
    };
    for (auto const& c : cases) {
        std::optional<PitchClass> const got = parsePitchClass(c.text);
        // ASSERT ensures *got is never dereferenced when parsing failed.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (c.expected) {
            EXPECT_EQ(*got, *c.expected) << c.text;
        }
    }
}

TEST(ParsePitchClass, LongAccidentalRunsStayInRange) {
    // A million accidentals must still wrap mod 12. 1000003 sharps give 7, and the same count of
    // flats gives −7 mod 12 = 5.
    std::string const sharps = "C" + std::string(1'000'003, '#');  // 1000003 % 12 == 7
    EXPECT_EQ(parsePitchClass(sharps), PitchClass{7});
    std::string const flats = "C" + std::string(1'000'003, 'b');
    EXPECT_EQ(parsePitchClass(flats), PitchClass{5});
}

// The flag picks the flat table when true and the sharp table otherwise. Both spellings must parse
// back to the same pitch class.
TEST(PitchClassName, UsesFlatOrSharpTable) {
    for (PitchClass pc = 0; pc < 12; ++pc) {
        EXPECT_EQ(pitchClassName(pc, true), kFlatNoteNames[pc]);
        EXPECT_EQ(pitchClassName(pc, false), kSharpNoteNames[pc]);
        EXPECT_EQ(parsePitchClass(pitchClassName(pc, true)), pc);
        EXPECT_EQ(parsePitchClass(pitchClassName(pc, false)), pc);
    }
}

// MIDI 60 is octave 4 and MIDI 0 is octave −1, so the octave is floor(midi / 12) − 1 with flooring
// toward minus infinity. That makes −1 a B in octave −2, and −12 a C in octave −2.
TEST(NoteValue, FromMidi) {
    struct Case {
        int midi;
        Note note;
    };
    std::vector<Case> const cases = {
        {60, {0, 4}}, {0, {0, -1}}, {127, {7, 9}}, {-1, {11, -2}}, {61, {1, 4}}, {-12, {0, -2}},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(Note::fromMidi(c.midi), c.note) << c.midi;
        // fromMidi and midi() must be exact inverses for every case.
        EXPECT_EQ(Note::fromMidi(c.midi).midi(), c.midi) << c.midi;
    }
}

TEST(NoteValue, ExtremeMidiNumbersAreDefined) {
    // Only the absence of overflow matters here (checked under UBSan).
    EXPECT_EQ(Note::fromMidi(std::numeric_limits<int>::min()).pitchClass,
              PitchClass{4});  // -2147483648 = 12 * -178956971 + 4
    // INT_MAX 2147483647 = 12 × 178956970 + 7, so the pitch class is 7.
    EXPECT_EQ(Note::fromMidi(std::numeric_limits<int>::max()).pitchClass, PitchClass{7});
    // The expected value is computed in long long: 11 + 12·127 + 12 = 1547 semitones, plus
    // INT_MAX, mod 12 = (11 + 7) mod 12 = 6.
    EXPECT_EQ((Note{11, 127}.transpose(std::numeric_limits<int>::max()).pitchClass),
              static_cast<PitchClass>((11 + 12 * 127 + 12 + 2147483647LL) % 12));
}

// noteFromWideMidi takes int64 input; the pitch class is the floored remainder and the octave is
// the floored quotient minus one, cast to int8_t. 2^40 mod 12 is 4 and −2^40 mod 12 is 8, and 1535
// = 127·12 + 11 lands in octave 126.
TEST(NoteValue, FromWideMidiSplitsBeyondInt) {
    struct Case {
        std::int64_t midi;
        Note note;
    };
    std::vector<Case> const cases = {
        {60, {0, 4}},
        {-1, {11, -2}},
        {-13, {11, -3}},
        {1535, {11, 126}},                      // the highest octave an int8_t holds
        {std::int64_t{1} << 40, {4, static_cast<std::int8_t>(((std::int64_t{1} << 40) - 4) / 12 - 1)}},
        {-(std::int64_t{1} << 40), {8, static_cast<std::int8_t>((-(std::int64_t{1} << 40) - 8) / 12 - 1)}},
    };
    for (auto const& c : cases) EXPECT_EQ(noteFromWideMidi(c.midi), c.note) << c.midi;
    // Within int range the wide form must agree with Note::fromMidi.
    for (int midi : {-12, 0, 61, 127}) EXPECT_EQ(noteFromWideMidi(midi), Note::fromMidi(midi)) << midi;
}

// The octave number, including its minus sign, follows the pitch-class spelling that the flag
// chooses.
TEST(NoteValue, Name) {
    EXPECT_EQ((Note{1, 4}.name(true)), "Db4");
    EXPECT_EQ((Note{1, 4}.name(false)), "C#4");
    EXPECT_EQ((Note{0, -1}.name(false)), "C-1");
    EXPECT_EQ((Note{1, -1}.name(true)), "Db-1");
    EXPECT_EQ((Note{11, 9}.name(true)), "B9");
}

// Transposition carries semitones across octave boundaries both ways: C4 down 13 semitones is B2,
// and C0 down one is B−1.
TEST(NoteValue, TransposeCrossesOctaves) {
    EXPECT_EQ((Note{11, 3}.transpose(1)), (Note{0, 4}));
    EXPECT_EQ((Note{0, 4}.transpose(-13)), (Note{11, 2}));
    EXPECT_EQ((Note{5, 2}.transpose(0)), (Note{5, 2}));
    EXPECT_EQ((Note{0, 0}.transpose(-1)), (Note{11, -1}));
}

// Double accidentals and the enharmonic singles Cb, Fb, E# and B# are respelled toward the nearer
// natural in the same direction, as with "Cbbb" to A and "C###" to D#. Plain names, ordinary
// single accidentals, most mixed runs and unparseable text come back as given. A lowercase single
// accidental stays untouched, while "cbb" still becomes "Bb".
TEST(SimplifyAccidentalNoteName, RespellsDoubleAndEnharmonicAccidentals) {
    std::vector<std::pair<std::string, std::string>> const cases = {
        {"Cb", "B"},   {"Fb", "E"},   {"E#", "F"},     {"B#", "C"},     {"Ebb", "D"},
        {"Cbb", "Bb"}, {"F##", "G"},  {"E##", "F#"},   {"B##", "C#"},   {"cbb", "Bb"},
        {"cb", "cb"},  {"Db", "Db"},  {"C#b", "C#b"},  {"Cb#", "Cb#"},  {"C", "C"},
        {"", ""},      {"Hbb", "Hbb"}, {"Cbbb", "A"},  {"C###", "D#"},  {"F#", "F#"},
        {"e#", "e#"},  {"C#", "C#"},   {"Gbb#", "Gb"}, {"C7", "C7"},
    };
    for (auto const& [in, out] : cases) EXPECT_EQ(simplifyAccidentalNoteName(in), out) << in;
}

// The fixture supplies key builders by tonic pitch class for each kind of key.
class KeyScaleTest : public ::testing::Test {
protected:
    static Key major(PitchClass tonic) { return Key{tonic, Mode::Major, MinorScaleType::Natural}; }
    static Key natural(PitchClass tonic) {
        return Key{tonic, Mode::Minor, MinorScaleType::Natural};
    }
    static Key melodic(PitchClass tonic) {
        return Key{tonic, Mode::Minor, MinorScaleType::Melodic};
    }
};

// scale lists seven pitch classes from the tonic. Melodic minor raises the sixth and seventh, so A
// melodic gives F# (6) and G# (8).
TEST_F(KeyScaleTest, Scale) {
    EXPECT_EQ(major(2).scale(), (std::vector<PitchClass>{2, 4, 6, 7, 9, 11, 1}));
    EXPECT_EQ(natural(9).scale(), (std::vector<PitchClass>{9, 11, 0, 2, 4, 5, 7}));
    EXPECT_EQ(melodic(9).scale(), (std::vector<PitchClass>{9, 11, 0, 2, 4, 6, 8}));
    // A major key ignores the minor scale type.
    EXPECT_EQ((Key{2, Mode::Major, MinorScaleType::Melodic}.scale()), major(2).scale());
}

// scaleDegree returns the 1-based position in scale(), or 0 when the pitch class lies outside it.
// In A natural minor, G (7) is degree 7 and G# (8) is 0, and melodic minor swaps the two. The free
// scaleDegree agrees with the member for the tonic.
TEST_F(KeyScaleTest, ScaleDegree) {
    EXPECT_EQ(major(0).scaleDegree(4), 3);
    EXPECT_EQ(major(0).scaleDegree(1), 0);
    EXPECT_EQ(major(0).scaleDegree(0), 1);
    EXPECT_EQ(natural(9).scaleDegree(7), 7);
    EXPECT_EQ(natural(9).scaleDegree(8), 0);
    EXPECT_EQ(melodic(9).scaleDegree(7), 0);
    EXPECT_EQ(melodic(9).scaleDegree(8), 7);
    EXPECT_TRUE(major(0).contains(11));
    EXPECT_FALSE(major(0).contains(10));
    EXPECT_EQ(scaleDegree(natural(9), 9), 1);
    // A major key gives the same degree as plain major for every pitch class, whatever its minor
    // scale type.
    for (PitchClass pc = 0; pc < 12; ++pc) {
        Key const withMelodic{7, Mode::Major, MinorScaleType::Melodic};
        EXPECT_EQ(withMelodic.scaleDegree(pc), major(7).scaleDegree(pc)) << int(pc);
    }
}

// The degree of each scale tone must equal its index plus one, so the degree and the scale cannot
// drift apart.
TEST_F(KeyScaleTest, ScaleDegreeIsOneBasedIndexIntoScale) {
    for (Key const key : {major(5), natural(1), melodic(10)}) {
        std::vector<PitchClass> const scale = key.scale();
        for (std::size_t i = 0; i < scale.size(); ++i) {
            EXPECT_EQ(key.scaleDegree(scale[i]), static_cast<int>(i) + 1);
        }
    }
}

// Names use the key's own flat preference, so one tonic can spell differently by mode: tonic 1 is
// Db major but C# minor, and tonic 8 is Ab major but G# minor. Natural and melodic minor share
// names.
TEST_F(KeyScaleTest, NamesFollowFlatPreference) {
    std::vector<std::string> const majorNames = {"C major",  "Db major", "D major",  "Eb major",
                                                 "E major",  "F major",  "F# major", "G major",
                                                 "Ab major", "A major",  "Bb major", "B major"};
    std::vector<std::string> const minorNames = {"C minor",  "C# minor", "D minor",  "Eb minor",
                                                 "E minor",  "F minor",  "F# minor", "G minor",
                                                 "G# minor", "A minor",  "Bb minor", "B minor"};
    for (PitchClass t = 0; t < 12; ++t) {
        EXPECT_EQ(major(t).name(), majorNames[t]);
        EXPECT_EQ(natural(t).name(), minorNames[t]);
        EXPECT_EQ(melodic(t).name(), minorNames[t]);
    }
}

// The preference depends on both tonic and mode: F major and C minor use flats, G major does not
// but G minor does, and melodic minor follows natural minor.
TEST_F(KeyScaleTest, UseFlats) {
    EXPECT_TRUE(major(5).useFlats());
    EXPECT_TRUE(natural(0).useFlats());
    EXPECT_FALSE(major(0).useFlats());
    EXPECT_FALSE(natural(9).useFlats());
    EXPECT_TRUE(natural(7).useFlats());
    EXPECT_FALSE(major(7).useFlats());
    EXPECT_TRUE(melodic(7).useFlats());
    // Out-of-range tonics prefer sharps rather than shifting past the mask.
    EXPECT_FALSE(major(12).useFlats());
    EXPECT_FALSE(natural(255).useFlats());
}

}  // namespace
}  // namespace tonquill
