#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tonquill/generation/corpus/roman.hpp"

namespace tonquill {
namespace {

struct RomanCase {
    char const* chord;
    PitchClass tonic;
    Mode mode;
    char const* rootSpelling;
    char const* token;
};

TEST(CorpusRoman, TokensOfChordsInKeys) {
    RomanCase const cases[] = {
        {"G7", 0, Mode::Major, "C", "V7"},
        {"Am", 0, Mode::Major, "C", "vi"},
        {"C/C", 0, Mode::Major, "C", "I"},         // a bass equal to the root is ignored
        {"C/E", 0, Mode::Major, "C", "I/III"},     // bass named as a chord: E major is III
        {"Dm7/C", 0, Mode::Major, "C", "iim7/I"},  // the bass's own numeral, never the chord's slash
        {"Bb", 0, Mode::Major, "C", "♭VII"},
        {"Eb/Bb", 3, Mode::Major, "Eb", "I/V"},
        {"Fm/Ab", 5, Mode::Minor, "F", "i/III"},
    };
    for (auto const& c : cases) {
        auto const chord = Chord::parse(c.chord);
        ASSERT_TRUE(chord) << c.chord;
        Key const key{c.tonic, c.mode, MinorScaleType::Natural};
        EXPECT_EQ(corpusRomanForChord(*chord, key, c.rootSpelling), c.token) << c.chord;
    }
}

// A slash bass that is a chord tone sits on that tone's letter counted from the root's, so the
// raised seventh of a minor key is never the tonic lowered; a major-type chord a semitone above the
// tonic is the flat second, and a root a semitone below it the seventh degree.
TEST(CorpusRoman, BassesOnTheirChordLettersAndRootsNextToTheTonic) {
    RomanCase const cases[] = {
        {"E/G#", 9, Mode::Minor, "A", "V/♯VII"},
        {"F#7/A#", 11, Mode::Minor, "B", "V7/♯VII"},
        {"G7/B", 0, Mode::Minor, "C", "V7/♯VII"},
        {"B7/D#", 4, Mode::Minor, "E", "V7/♯VII"},
        {"C7/Bb", 0, Mode::Major, "C", "I7/♭VII"},
        {"C7/A#", 0, Mode::Major, "C", "I7/♭VII"},  // a chord tone written off its letter files the same
        {"Fm/Ab", 0, Mode::Major, "C", "iv/♭VI"},
        {"Cm/Eb", 0, Mode::Major, "C", "i/♭III"},
        {"Eb/Bb", 0, Mode::Major, "C", "♭III/♭VII"},
        {"Bdim7/Ab", 0, Mode::Major, "C", "vii°7/♭VI"},
        {"Am/G#", 9, Mode::Minor, "A", "i/♯VII"},  // not a chord tone: the leading tone keeps its letter
        {"Bb7#11", 9, Mode::Minor, "A", "♭II7#11"},
        {"A#7#11", 9, Mode::Minor, "A", "♭II7#11"},
        {"C#maj7", 0, Mode::Major, "C", "♭IImaj7"},
        {"C#dim7", 0, Mode::Major, "C", "♯i°7"},  // the passing diminished chord keeps its sharp
        {"Cbmaj7", 0, Mode::Major, "C", "VIImaj7"},
        {"Ab", 9, Mode::Minor, "A", "♯VII"},
        {"C#/G#", 4, Mode::Major, "E", "VI/III"},
        {"Db/Ab", 4, Mode::Major, "E", "VI/III"},  // the bass letter follows the root's numeral, not its spelling
    };
    for (auto const& c : cases) {
        auto const chord = Chord::parse(c.chord);
        ASSERT_TRUE(chord) << c.chord;
        Key const key{c.tonic, c.mode, MinorScaleType::Natural};
        EXPECT_EQ(corpusRomanForChord(*chord, key, c.rootSpelling), c.token) << c.chord;
    }
}

TEST(CorpusRoman, UnnameableKeyLetsTheRomanErrorThrough) {
    auto const chord = Chord::parse("C/E");
    ASSERT_TRUE(chord);
    try {
        (void)corpusRomanForChord(*chord, Key{}, "H");
        FAIL() << "expected an exception";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "Could not derive Roman numeral from chord symbol and key");
    }
}

}  // namespace
}  // namespace tonquill
