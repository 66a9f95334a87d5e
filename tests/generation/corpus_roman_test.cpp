#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "generation/corpus_roman.hpp"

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
