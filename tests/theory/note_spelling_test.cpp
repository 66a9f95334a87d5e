/*
 * Checks the functions that spell a note name from a key plus a scale degree, a pitch class or a
 * chord tone. Table cases fix expected names for chosen keys. Exhaustive loops run over all twelve
 * tonics, three key kinds and three preference settings. They check that each name starts with a
 * letter A to G, carries only one kind of accidental, and parses back through parsePitchClass to
 * the expected pitch class. In these calls a nullopt preferFlats defers to the key, and only a
 * simplify of true respells awkward names.
 */
#include "tonquill/theory/note_spelling.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tonquill {
namespace {

// The three preference settings: nullopt lets the key decide, true asks for flats and false asks
// for sharps.
constexpr std::optional<bool> kNone = std::nullopt;
constexpr std::optional<bool> kFlats = true;
constexpr std::optional<bool> kSharps = false;

// The tonic is a pitch class with C as 0, as the expectations show: major(3) names degree 4 as Ab,
// so tonic 3 is Eb.
Key major(int tonic) { return Key{static_cast<PitchClass>(tonic), Mode::Major, MinorScaleType::Natural}; }
Key naturalMinor(int tonic) { return Key{static_cast<PitchClass>(tonic), Mode::Minor, MinorScaleType::Natural}; }
Key melodicMinor(int tonic) { return Key{static_cast<PitchClass>(tonic), Mode::Minor, MinorScaleType::Melodic}; }

// Degrees are 1-based, so the rows with 0, 8 or -1 expect an empty name rather than a note.
struct ScaleCase {
    Key key;
    int degree;
    std::optional<bool> preferFlats;
    std::optional<bool> simplify;
    std::string expected;
};

// Tonic 6 with flats is Gb major, whose fourth degree is Cb. It becomes B only with simplify true.
// A melodic minor raises degree 7, which is why tonic 8 gets F## and tonic 9 gets G#.
TEST(ScaleNoteNameTest, NamesDegreesFromTheTonicLetter) {
    std::vector<ScaleCase> const cases{
        {major(0), 0, kNone, kNone, ""},
        {major(0), 8, kNone, kNone, ""},
        {major(0), -1, kNone, kNone, ""},
        {major(3), 4, kNone, kNone, "Ab"},
        {major(6), 4, kFlats, kNone, "Cb"},
        {major(6), 4, kFlats, true, "B"},
        {major(6), 4, kFlats, false, "Cb"},  // only a present true simplifies
        {naturalMinor(3), 2, kSharps, kNone, "E#"},
        {naturalMinor(3), 7, kSharps, kNone, "C#"},
        {major(1), 1, kNone, kNone, "Db"},  // the key prefers flats
        {major(1), 1, kSharps, kNone, "C#"},
        {major(6), 7, kNone, kNone, "E#"},  // F# major by the key's own preference
        {major(6), 1, kNone, kNone, "F#"},
        {melodicMinor(9), 6, kNone, kNone, "F#"},
        {melodicMinor(9), 7, kNone, kNone, "G#"},
        {naturalMinor(9), 7, kNone, kNone, "G"},
        {melodicMinor(8), 7, kNone, kNone, "F##"},
        {melodicMinor(8), 7, kNone, true, "G"},
        // A major key ignores the minor scale type.
        {Key{0, Mode::Major, MinorScaleType::Melodic}, 6, kNone, kNone, "A"},
    };
    // The rows have no names, so the streamed tonic and degree identify a failing case.
    for (auto const& c : cases) {
        EXPECT_EQ(scaleNoteName(c.key, c.degree, c.preferFlats, c.simplify), c.expected)
            << "tonic " << int(c.key.tonic) << " degree " << c.degree;
    }
}

TEST(ScaleNoteNameTest, EveryDegreeOfEveryKeyIsALetterWithOneKindOfAccidental) {
    for (int tonic = 0; tonic < 12; ++tonic) {
        for (Key const& key : {major(tonic), naturalMinor(tonic), melodicMinor(tonic)}) {
            for (auto pref : {kNone, kFlats, kSharps}) {
                // Only valid degrees 1 to 7 are looped here; the empty-name cases are pinned in
                // the table test above.
                for (int degree = 1; degree <= 7; ++degree) {
                    std::string const name = scaleNoteName(key, degree, pref);
                    // ASSERT stops this iteration before name[0] could read an empty string.
                    ASSERT_FALSE(name.empty());
                    EXPECT_NE(std::string("ABCDEFG").find(name[0]), std::string::npos) << name;
                    std::string const rest = name.substr(1);
                    // The accidentals after the letter must be all sharps or all flats. An empty
                    // remainder passes both checks, and a mixed run such as "#b" fails.
                    EXPECT_TRUE(rest.find_first_not_of('#') == std::string::npos ||
                                rest.find_first_not_of('b') == std::string::npos)
                        << name;
                    // Degree d must name the same pitch as scale()[d - 1], which ties the spelling
                    // to the key's own scale.
                    EXPECT_EQ(parsePitchClass(name), key.scale()[static_cast<std::size_t>(degree - 1)]) << name;
                }
            }
        }
    }
}

// Same shape as ScaleCase, but it takes a pitch class 0 to 11 instead of a degree.
struct ChromaticCase {
    Key key;
    int pc;
    std::optional<bool> preferFlats;
    std::optional<bool> simplify;
    std::string expected;
};

// A tone inside the key keeps its degree's spelling against the preference: F major asked for
// sharps still names 10 as Bb. Tones outside the key follow the preference, or the key's own
// choice when there is none.
TEST(ChromaticNoteNameTest, ScaleTonesKeepTheirDegreeAndOthersFollowThePreference) {
    std::vector<ChromaticCase> const cases{
        {major(0), 1, kNone, kNone, "C#"},
        {major(0), 1, kSharps, kNone, "C#"},
        {major(0), 1, kFlats, kNone, "Db"},
        {major(0), 10, kNone, kNone, "A#"},
        {major(0), 10, kFlats, kNone, "Bb"},
        {major(5), 10, kSharps, kNone, "Bb"},  // a scale tone keeps its degree's name
        {major(2), 1, kFlats, kNone, "C#"},
        {major(2), 3, kFlats, kNone, "Eb"},
        {major(1), 0, kSharps, kNone, "B#"},  // C# major
        {major(1), 5, kSharps, kNone, "E#"},
        {melodicMinor(8), 7, kNone, kNone, "F##"},
        {melodicMinor(8), 7, kNone, true, "G"},
        {melodicMinor(8), 7, kNone, false, "F##"},
        {major(6), 11, kFlats, kNone, "Cb"},
        {major(6), 11, kFlats, true, "B"},
    };
    // The streamed tonic and pitch class identify the failing row.
    for (auto const& c : cases) {
        EXPECT_EQ(chromaticNoteName(c.key, static_cast<PitchClass>(c.pc), c.preferFlats, c.simplify), c.expected)
            << "tonic " << int(c.key.tonic) << " pc " << c.pc;
    }
}

// Every pitch class must get some name under every key and preference, even where the key's
// letters force double accidentals.
TEST(ChromaticNoteNameTest, EveryPitchClassOfEveryKeyIsNamedCorrectly) {
    for (int tonic = 0; tonic < 12; ++tonic) {
        for (Key const& key : {major(tonic), naturalMinor(tonic), melodicMinor(tonic)}) {
            for (auto pref : {kNone, kFlats, kSharps}) {
                for (int pc = 0; pc < 12; ++pc) {
                    std::string const name = chromaticNoteName(key, static_cast<PitchClass>(pc), pref);
                    ASSERT_FALSE(name.empty());
                    // A letter plus at most two accidentals is at most three characters.
                    EXPECT_LE(name.size(), 3u) << name;  // never more than two accidentals
                    // Whatever the spelling, the name must parse back to the pitch class that was
                    // asked for.
                    EXPECT_EQ(parsePitchClass(name), pc) << name;
                }
            }
        }
    }
}

// With no preference given, C major fills the five black keys with sharps and F major fills them
// with flats.
TEST(ChromaticNoteNamesTest, ListsAllTwelveWithTheKeysPreference) {
    std::array<std::string, 12> const cMajor{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    std::array<std::string, 12> const fMajor{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    EXPECT_EQ(chromaticNoteNames(major(0)), cMajor);
    EXPECT_EQ(chromaticNoteNames(major(5)), fMajor);
}

// The chord is given as its root pitch class and quality text, with the third ChordLike member
// left empty in every row.
struct ChordToneCase {
    Key key;
    ChordLike chord;
    int tone;
    std::optional<bool> preferFlats;
    std::optional<bool> simplify;
    std::string expected;
};

// Tones are spelled by interval above the root's letter. Over C, a dim quality makes tone 9 a
// diminished seventh, Bbb, while "6" makes it a major sixth, A. With root Db, tone 10 under dim7
// is likewise Cbb.
TEST(ChordToneNoteNameTest, SpellsByIntervalAboveTheRootLetter) {
    std::vector<ChordToneCase> const cases{
        {major(0), {0, "dim7", {}}, 9, kNone, kNone, "Bbb"},
        {major(0), {0, "dim7", {}}, 9, kNone, true, "A"},
        {major(0), {0, "dim", {}}, 9, kNone, kNone, "Bbb"},  // any quality text beginning with "dim"
        {major(0), {0, "\u00B07", {}}, 9, kNone, kNone, "A"},  // the text as given, not a canonical form
        {major(0), {0, "6", {}}, 9, kNone, kNone, "A"},
        {major(0), {0, "m", {}}, 3, kNone, kNone, "Eb"},
        {major(0), {0, "maj", {}}, 6, kNone, kNone, "Gb"},  // not a chord tone: by its interval
        {major(0), {0, "aug", {}}, 8, kNone, kNone, "G#"},
        {major(0), {0, "7#9", {}}, 3, kNone, kNone, "D#"},  // 15 as listed: a raised ninth
        {major(0), {0, "9", {}}, 2, kNone, kNone, "D"},
        {major(0), {0, "7", {}}, 10, kNone, kNone, "Bb"},
        {major(6), {6, "maj", {}}, 10, kNone, kNone, "A#"},
        {major(6), {6, "maj", {}}, 10, kFlats, kNone, "Bb"},
        {major(0), {2, "7", {}}, 6, kNone, kNone, "F#"},
        {major(5), {10, "maj7", {}}, 9, kNone, kNone, "A"},
        {major(0), {1, "dim7", {}}, 10, kFlats, kNone, "Cbb"},  // root Db
    };
    // The streamed root, quality and tone identify the failing row.
    for (auto const& c : cases) {
        EXPECT_EQ(chordToneNoteName(c.key, c.chord, static_cast<PitchClass>(c.tone), c.preferFlats, c.simplify),
                  c.expected)
            << "root " << int(c.chord.root) << " " << c.chord.quality << " tone " << c.tone;
    }
}

}  // namespace
}  // namespace tonquill
