/*
 * Tests moving chords between the major, natural minor and melodic minor keys on tonic C. move
 * parses a symbol and builds a ParallelModeContext whose analysis key is the new key, named "C".
 * transformChordToParallelMode then rewrites root, quality and bass in place and returns the roman
 * numeral, and expectMoves compares all four results for each symbol. The remaining tests cover
 * the helpers those moves rest on: chord-tone roles by interval, and the rules for keeping or
 * rebuilding a quality.
 */
#include "tonquill/core/parallel_mode.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tonquill/core/parallel_mode_quality.hpp"
#include "tonquill/core/parallel_mode_roles.hpp"

namespace tonquill {
namespace {

constexpr Key kCMajor{0, Mode::Major, MinorScaleType::Natural};
constexpr Key kCMinor{0, Mode::Minor, MinorScaleType::Natural};
constexpr Key kCMelodic{0, Mode::Minor, MinorScaleType::Melodic};

// These are the output slots: the transform writes root, quality and bass through references, and
// the numeral comes from its return value.
struct Moved {
    PitchClass root;
    std::string quality;
    std::optional<PitchClass> bass;
    std::optional<std::string> numeral;
};

Moved move(Key oldKey, Key newKey, std::string const& symbol) {
    ParallelModeContext const context{oldKey, newKey, RomanAnalysisKey{newKey, "C"}};
    Chord const chord = *Chord::parse(symbol);
    // Root, quality and bass start as parsed, and the transform overwrites them in place.
    Moved moved{chord.root, chord.quality.symbol, chord.bass, std::nullopt};
    moved.numeral = transformChordToParallelMode(context, chord, moved.root, moved.quality, moved.bass);
    return moved;
}

struct TransformCase {
    char const* chord;
    PitchClass root;
    char const* quality;
    std::optional<PitchClass> bass;
    char const* numeral;
};

void expectMoves(Key oldKey, Key newKey, std::initializer_list<TransformCase> cases) {
    for (auto const& c : cases) {
        Moved const moved = move(oldKey, newKey, c.chord);
        EXPECT_EQ(moved.root, c.root) << c.chord;
        EXPECT_EQ(moved.quality, c.quality) << c.chord;
        EXPECT_EQ(moved.bass, c.bass) << c.chord;
        EXPECT_EQ(moved.numeral, std::optional<std::string>(c.numeral)) << c.chord;
    }
}

// Diatonic minor chords move to the major key's chord on the same degree; for example Eb (pitch
// class 3) becomes E minor (4) as iii. A slash bass keeps its chord-tone role: in Eb/Bb the bass
// is the fifth, and the fifth of E minor is B, 11. Bb and Db stay as borrowed ♭VII and ♭II with
// quality "maj".
TEST(ParallelMode, NaturalMinorToMajor) {
    expectMoves(kCMinor, kCMajor,
                {
                    {"Cm", 0, "", std::nullopt, "I"},
                    {"Ddim", 2, "m", std::nullopt, "ii"},
                    {"Eb", 4, "m", std::nullopt, "iii"},
                    {"Fm", 5, "", std::nullopt, "IV"},
                    {"G", 7, "", std::nullopt, "V"},
                    {"Gm", 7, "", std::nullopt, "V"},
                    {"Ab", 9, "m", std::nullopt, "vi"},
                    {"Bb", 10, "maj", std::nullopt, "\u266DVII"},
                    {"Db", 1, "maj", std::nullopt, "\u266DII"},
                    {"Cm7", 0, "maj7", std::nullopt, "Imaj7"},
                    {"Fm9", 5, "maj9", std::nullopt, "IVmaj9"},
                    {"G7b9", 7, "7b9", std::nullopt, "V7b9"},
                    {"Eb7", 4, "7", std::nullopt, "III7"},
                    {"Ebsus4", 4, "sus4", std::nullopt, "IIIsus4"},
                    {"Bb7", 10, "7", std::nullopt, "\u266DVII7"},
                    {"Eb/G", 4, "m", 7, "iii"},
                    {"Eb/Bb", 4, "m", 11, "iii"},
                    {"Ab/C", 9, "m", 0, "vi"},
                    {"Cm/Bb", 0, "", 11, "I"},
                });
}

// From major to minor, Dm becomes Ddim as ii° and Em becomes Eb major as III. From melodic minor
// to major, Eb+ becomes E minor, Am7b5 becomes Am7, and Bdim stays as vii°.
TEST(ParallelMode, MajorToNaturalMinorAndMelodicToMajor) {
    expectMoves(kCMajor, kCMinor,
                {
                    {"C", 0, "m", std::nullopt, "i"},
                    {"Dm", 2, "dim", std::nullopt, "ii\u00B0"},
                    {"Em", 3, "", std::nullopt, "III"},
                    {"G", 7, "", std::nullopt, "V"},
                    {"Am", 8, "", std::nullopt, "VI"},
                    {"Bdim", 10, "", std::nullopt, "VII"},
                });
    expectMoves(kCMelodic, kCMajor,
                {
                    {"Cm", 0, "", std::nullopt, "I"},
                    {"Eb+", 4, "m", std::nullopt, "iii"},
                    {"Am7b5", 9, "m7", std::nullopt, "vim7"},
                    {"Bdim", 11, "dim", std::nullopt, "vii\u00B0"},
                });
}

// Intervals above an octave fold back onto the triad and seventh roles: 15 is a third in 7#9, 18
// and 20 are fifths, 21 is the dim7 seventh, and -12 is the root. Sixths, added tones and a plain
// ninth get no role.
TEST(ParallelMode, ChordToneRolesFoldTensions) {
    struct RoleCase {
        int interval;
        char const* quality;
        std::optional<ChordToneRole> role;
    };
    RoleCase const cases[] = {
        {0, "maj", ChordToneRole::Root},     {3, "m", ChordToneRole::Third},     {4, "7", ChordToneRole::Third},
        {6, "dim", ChordToneRole::Fifth},    {8, "aug", ChordToneRole::Fifth},   {10, "7", ChordToneRole::Seventh},
        {11, "maj7", ChordToneRole::Seventh}, {9, "dim7", ChordToneRole::Seventh}, {9, "6", std::nullopt},
        {2, "add9", std::nullopt},           {5, "sus4", std::nullopt},          {15, "7#9", ChordToneRole::Third},
        {18, "7#11", ChordToneRole::Fifth},  {20, "7b13", ChordToneRole::Fifth}, {21, "dim7", ChordToneRole::Seventh},
        {14, "9", std::nullopt},             {-12, "maj", ChordToneRole::Root},
    };
    for (auto const& c : cases) EXPECT_EQ(chordToneRoleForInterval(c.interval, c.quality), c.role) << c.interval;
    // D plus a minor seventh, 2 + 10 = 12, gives pitch class 0; sus2 has no third, and an unknown
    // quality gives nothing.
    EXPECT_EQ(pitchClassOfChordToneRole(2, "m7", ChordToneRole::Seventh), PitchClass{0});
    EXPECT_EQ(pitchClassOfChordToneRole(2, "sus2", ChordToneRole::Third), std::nullopt);
    EXPECT_EQ(pitchClassOfChordToneRole(2, "nonsense", ChordToneRole::Root), std::nullopt);
    // G is the third of Eb, so the slash bass of Eb/G has the Third role.
    EXPECT_EQ(chordToneRoleOfPitchClass(*Chord::parse("Eb/G"), 7), ChordToneRole::Third);
}

TEST(ParallelMode, QualityRulesKeepWhatTheUserAdded) {
    EXPECT_TRUE(hasAlteredExtension("7alt"));
    EXPECT_TRUE(hasAlteredExtension("m7b5"));
    EXPECT_FALSE(hasAlteredExtension("13"));
    ChordQuality const seventh = *ChordQuality::fromSymbol("7");
    // A dominant seventh on degree 7 is kept when moving from natural minor into major, but not
    // from melodic minor, and an m7 on that degree is not kept.
    EXPECT_TRUE(keepsSubtonicChord(seventh, Mode::Minor, MinorScaleType::Natural, Mode::Major, 7));
    EXPECT_FALSE(keepsSubtonicChord(seventh, Mode::Minor, MinorScaleType::Melodic, Mode::Major, 7));
    EXPECT_FALSE(keepsSubtonicChord(*ChordQuality::fromSymbol("m7"), Mode::Minor, MinorScaleType::Natural,
                                    Mode::Major, 7));
    struct QualityCase {
        char const* quality;
        Key oldKey;
        Key newKey;
        int degree;
        char const* rebuilt;
    };
    QualityCase const cases[] = {
        {"m6", kCMinor, kCMajor, 1, "6"},         // sixth chords compare with the triad
        {"madd9", kCMinor, kCMajor, 4, "add9"},
        {"m11", kCMinor, kCMajor, 1, "maj11"},    // the eleventh moves onto the new seventh chord
        {"7#9", kCMajor, kCMinor, 5, "7#9"},      // dominant stays dominant with its alterations
        {"7b9", kCMinor, kCMajor, 3, "7b9"},      // not the old mode's own chord on 3
        {"sus2", kCMinor, kCMajor, 1, "sus2"},
        {"q", kCMinor, kCMajor, 1, "q"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(rebuildParallelQuality(c.quality, c.oldKey, c.newKey, c.degree), c.rebuilt) << c.quality;
    }
}

}  // namespace
}  // namespace tonquill
