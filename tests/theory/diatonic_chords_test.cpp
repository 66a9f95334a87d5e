/*
 * Tests how a Key yields chords on its scale degrees: diatonicChord builds one chord for a degree
 * 1–7 as a triad or seventh, and diatonicChords builds all seven at a chosen extension. Roots are
 * the tonic plus the scale steps mod 12, and qualities are plain strings in which the empty string
 * is a major triad and "+" is augmented. For minor keys the scale-type argument to diatonicChords
 * replaces the one stored in the key, while major keys ignore it.
 */
#include "tonquill/theory/diatonic_chords.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonquill {
namespace {

// Tonics are pitch classes with C as 0 and A as 9; the scale type given to a major key plays no
// part.
Key const kCMajor{0, Mode::Major, MinorScaleType::Natural};
Key const kAMinor{9, Mode::Minor, MinorScaleType::Natural};
Key const kAMelodic{9, Mode::Minor, MinorScaleType::Melodic};

struct SingleCase {
    Key key;
    int degree;
    bool seventh;
    int root;
    std::string quality;
};

TEST(DiatonicChordTest, SingleChordsFollowKeyScaleAndTable) {
    // In A natural minor the fifth degree comes back as a major triad or a dominant 7 on 4, and
    // melodic minor gives an augmented third degree and a diminished triad on 8. The tonic-11 row
    // wraps: 11 + 5 = 16, and 16 mod 12 = 4. roman is left empty by this call.
    std::vector<SingleCase> const cases{
        {kCMajor, 5, true, 7, "7"},
        {kCMajor, 7, false, 11, "dim"},
        {kCMajor, 1, false, 0, ""},
        {kCMajor, 2, false, 2, "m"},
        {kCMajor, 7, true, 11, "m7b5"},
        {kAMinor, 5, false, 4, ""},
        {kAMinor, 5, true, 4, "7"},
        {kAMinor, 7, false, 7, ""},
        {kAMinor, 2, true, 11, "m7b5"},
        {kAMelodic, 3, false, 0, "+"},
        {kAMelodic, 7, false, 8, "dim"},
        {kAMelodic, 1, true, 9, "mM7"},
        {Key{11, Mode::Major, MinorScaleType::Natural}, 4, false, 4, ""},  // wraps past 12
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "tonic " << int(c.key.tonic) << " degree " << c.degree);
        DiatonicChord const chord = c.key.diatonicChord(c.degree, c.seventh);
        EXPECT_EQ(chord.root, c.root);
        EXPECT_EQ(chord.quality, c.quality);
        EXPECT_EQ(chord.degree, c.degree);
        EXPECT_TRUE(chord.roman.empty());
    }
}

// Any degree outside 1–7, whether negative or large, falls back to the tonic with an empty
// quality, yet the requested degree is echoed back unchanged.
TEST(DiatonicChordTest, DegreeOutsideScaleGivesTonicAndKeepsDegree) {
    for (int degree : {0, 8, -3, 1000}) {
        for (bool seventh : {false, true}) {
            DiatonicChord const chord = kAMinor.diatonicChord(degree, seventh);
            EXPECT_EQ(chord.root, 9);
            EXPECT_EQ(chord.quality, "");
            EXPECT_EQ(chord.degree, degree);
            EXPECT_EQ(chord.roman, "");
        }
    }
}

std::vector<std::string> qualities(std::vector<DiatonicChord> const& chords) {
    std::vector<std::string> out;
    for (auto const& chord : chords) out.push_back(chord.quality);
    return out;
}

std::vector<int> roots(std::vector<DiatonicChord> const& chords) {
    std::vector<int> out;
    for (auto const& chord : chords) out.push_back(chord.root);
    return out;
}

// A minor key asked for melodic chords gets them even though it stores natural, and the reverse
// also holds; roots 9, 11, 0, 2, 4, 6, 8 show the raised sixth and seventh of A melodic.
TEST(DiatonicChordsTest, ScaleTypeArgumentOverridesKeyForMinorKeys) {
    auto const chords = diatonicChords(kAMinor, MinorScaleType::Melodic, 9);
    EXPECT_EQ(qualities(chords),
              (std::vector<std::string>{"mM9", "m9", "maj9#5", "9", "9", "m9b5", "m9b5"}));
    EXPECT_EQ(roots(chords), (std::vector<int>{9, 11, 0, 2, 4, 6, 8}));
    // Degrees are numbered from 1, not from the vector index.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(chords[static_cast<std::size_t>(i)].degree, i + 1);

    auto const natural = diatonicChords(kAMelodic, MinorScaleType::Natural, 7);
    EXPECT_EQ(qualities(natural),
              (std::vector<std::string>{"m7", "m7b5", "maj7", "m7", "7", "maj7", "7"}));
    EXPECT_EQ(roots(natural), (std::vector<int>{9, 11, 0, 2, 4, 5, 7}));
}

// A major key keeps its own scale whatever type is passed.
TEST(DiatonicChordsTest, MajorKeyIgnoresScaleType) {
    auto const chords = diatonicChords(kCMajor, MinorScaleType::Melodic, 9);
    EXPECT_EQ(qualities(chords), (std::vector<std::string>{"maj9", "m9", "m9", "maj9", "9", "m9", "m9b5"}));
    EXPECT_EQ(roots(chords), (std::vector<int>{0, 2, 4, 5, 7, 9, 11}));
}

// Only 3 and 9 choose their own levels; 7 and every other value tried (5, 0, -1, 11) give
// sevenths, and leaving the argument out gives triads.
TEST(DiatonicChordsTest, ExtensionChoosesTableLevel) {
    std::vector<std::string> const sevenths{"maj7", "m7", "m7", "maj7", "7", "m7", "m7b5"};
    for (int extension : {7, 5, 0, -1, 11}) {
        EXPECT_EQ(qualities(diatonicChords(kCMajor, MinorScaleType::Natural, extension)), sevenths)
            << extension;
    }
    std::vector<std::string> const triads{"", "m", "m", "", "", "m", "dim"};
    EXPECT_EQ(qualities(diatonicChords(kCMajor, MinorScaleType::Natural, 3)), triads);
    EXPECT_EQ(qualities(diatonicChords(kCMajor, MinorScaleType::Natural)), triads);
    EXPECT_EQ(qualities(diatonicChords(kAMinor, MinorScaleType::Melodic)),
              (std::vector<std::string>{"m", "m", "+", "", "", "dim", "dim"}));
    EXPECT_EQ(qualities(diatonicChords(kAMinor, MinorScaleType::Natural)),
              (std::vector<std::string>{"m", "dim", "", "m", "", "", ""}));
}

}  // namespace
}  // namespace tonquill
