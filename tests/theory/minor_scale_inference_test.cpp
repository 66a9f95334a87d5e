/*
 * Checks inferMinorScaleType, which chooses natural or melodic for a minor key from the chords
 * played. A major key keeps its own type, and an empty list returns the requested type. A melodic
 * request stays melodic; otherwise chords on particular degrees of the key vote for one type or
 * the other.
 */
#include "tonquill/theory/minor_scale_inference.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonquill {
namespace {

constexpr PitchClass C = 0, D = 2, E = 4, F = 5, Fs = 6, G = 7, Gs = 8, A = 9, B = 11;

Key const kANatural{A, Mode::Minor, MinorScaleType::Natural};
Key const kAMelodic{A, Mode::Minor, MinorScaleType::Melodic};

ChordLike chord(PitchClass root, std::string quality) { return ChordLike{root, std::move(quality), {}}; }

struct InferenceCase {
    char const* name;
    Key key;
    std::vector<ChordLike> chords;
    MinorScaleType requested;
    MinorScaleType expected;
};

constexpr auto kNat = MinorScaleType::Natural;
constexpr auto kMel = MinorScaleType::Melodic;

// Melodic evidence is a minor-major tonic, a dominant on four, a minor two, and diminished or
// half-diminished chords on six or raised seven. A major seventh on six and empty text on flat
// seven count for natural, and a tie stays natural. Fifth and third degrees, "maj" text, roots off
// the scale or beyond 11, and slash basses add nothing. In a melodic key the lowered six and seven
// are not degrees, so they cannot vote.
TEST(InferMinorScaleTypeTest, WeighsEvidenceByDegree) {
    std::vector<InferenceCase> const cases{
        {"major key keeps its own type", Key{C, Mode::Major, kMel}, {chord(A, "m")}, kNat, kMel},
        {"major key ignores melodic evidence", Key{C, Mode::Major, kNat}, {chord(C, "mM7")}, kNat, kNat},
        {"empty list gives requested", kANatural, {}, kMel, kMel},
        {"tonic minor-major", kANatural, {chord(A, "mM7")}, kNat, kMel},
        {"tonic minor-major alias", kANatural, {chord(A, "mMaj9")}, kNat, kMel},
        {"minor tonic and major sixth", kANatural, {chord(A, "m"), chord(F, "maj7")}, kNat, kNat},
        {"dominant on four", kANatural, {chord(D, "7")}, kNat, kMel},
        {"dominant four against major six ties", kANatural, {chord(D, "7"), chord(F, "maj7")}, kNat, kNat},
        {"minor two", kANatural, {chord(B, "m7")}, kNat, kMel},
        {"half-diminished raised six", kANatural, {chord(Fs, "m7b5")}, kNat, kMel},
        {"diminished on the scale's own six", kANatural, {chord(F, "dim")}, kNat, kMel},
        {"raised seven diminished", kANatural, {chord(Gs, "dim")}, kNat, kMel},
        {"flat seven empty text", kANatural, {chord(G, ""), chord(Gs, "dim")}, kNat, kMel},
        {"flat seven empty text counts", kANatural, {chord(G, ""), chord(B, "m"), chord(A, "m")},
         kNat, kNat},  // 2 against 1 + 1
        {"canonical maj adds nothing", kANatural, {chord(G, "maj"), chord(F, "maj"), chord(B, "m")},
         kNat, kMel},
        {"fifth degree says nothing", kANatural, {chord(E, "7")}, kNat, kNat},
        {"third degree says nothing", kANatural, {chord(C, "+")}, kNat, kNat},
        {"rootless pitch class adds nothing", kANatural, {chord(1, "mM7")}, kNat, kNat},
        {"out-of-range root adds nothing", kANatural, {chord(200, "mM7")}, kNat, kNat},
        {"melodic requested never goes back", kANatural, {chord(A, "m"), chord(F, "maj7")}, kMel, kMel},
        {"melodic key: lowered six and seven find no degree", kAMelodic,
         {chord(G, ""), chord(F, ""), chord(B, "m")}, kNat, kMel},
        {"melodic key: lowered degrees alone", kAMelodic, {chord(G, ""), chord(F, "")}, kNat, kNat},
        {"melodic key: own raised six", kAMelodic, {chord(Fs, "m7b5")}, kNat, kMel},
        {"slash bass plays no part", kANatural, {ChordLike{A, "mM7", PitchClass{E}}}, kNat, kMel},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(inferMinorScaleType(c.key, c.chords, c.requested), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tonquill
