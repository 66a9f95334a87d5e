/*
 * Checks the per-style definition table that the voicing helpers read from. The first test reads
 * the bass gap, the slash-bass floor and the inversion choice through each helper, for every style
 * and for two out-of-range values. The second checks that row i sits at enum position i and that
 * out-of-range values share one fallback row. The third checks the masks built from the style
 * bits.
 */
#include "tonquill/voicing/style_definition.hpp"

#include <gtest/gtest.h>

#include "tonquill/voicing/voicing_midi_list.hpp"
#include "voicing_test_support.hpp"

namespace tonquill {
namespace {

using S = VoicingStyle;
using test_support::chordOf;

// What every per-style place answers, read through its own entry point, for each style and for
// values outside the styles (the row for any other value).
TEST(StyleDefinitionTable, EveryPlaceAnswersFromTheRowOfItsStyle) {
    // The two inversion flags are kept apart because the answer can depend on chord size: Split
    // and GuideColor invert the triad by pitch class but not the seventh chord.
    struct Row {
        S style;
        int bassGap;
        int slashBassFloor;
        bool invertsTriadsByPitchClass;
        bool invertsSeventhsByPitchClass;
    };
    // The last two rows expect the fallback answers, which here match Closed's.
    Row const rows[] = {
        {S::Closed, 3, 0, false, false},
        {S::Shell, 3, 0, false, false},
        {S::Anthem, 5, 48, true, true},
        {S::Split, 5, 48, true, false},
        {S::GuideColor, 3, 0, true, false},
        {S::KennyBarron, 3, 0, true, false},
        {static_cast<S>(kVoicingStyleCount), 3, 0, false, false},
        {static_cast<S>(255), 3, 0, false, false},
    };
    Chord const triad = chordOf("C");
    Chord const seventh = chordOf("Cmaj7");
    for (Row const& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.style));
        EXPECT_EQ(detail::bassGap(row.style), row.bassGap);
        EXPECT_EQ(detail::slashBassFloor(row.style), row.slashBassFloor);
        EXPECT_EQ(detail::usesPitchClassInversions(triad, row.style), row.invertsTriadsByPitchClass);
        EXPECT_EQ(detail::usesPitchClassInversions(seventh, row.style), row.invertsSeventhsByPitchClass);
    }
}

// Comparing addresses rather than values shows that styleDefinition returns a reference into the
// same table that styleDefinitions exposes.
TEST(StyleDefinitionTable, RowsFollowTheEnumAndOutOfRangeValuesShareOneRow) {
    ASSERT_EQ(styleDefinitions().size(), kVoicingStyleCount);
    for (std::size_t i = 0; i < kVoicingStyleCount; ++i) {
        auto const style = static_cast<S>(i);
        EXPECT_EQ(&styleDefinition(style), &styleDefinitions()[i]);
        EXPECT_EQ(styleDefinitions()[i].style, style);
    }
    // The count and 255 must both reach this one object.
    StyleDefinition const& other = styleDefinition(static_cast<S>(kVoicingStyleCount));
    EXPECT_EQ(&styleDefinition(static_cast<S>(255)), &other);
    EXPECT_FALSE(other.offered);
    EXPECT_EQ(other.plans.templates, StyleTemplates::ClosedCoreOnly);
    EXPECT_EQ(other.voiceLead.nonRootBassWeight, 0.0);
}

// The masks of the style-selective solver rules, gathered from the rows that name each rule.
TEST(StyleDefinitionTable, RuleMasksHoldTheBitsOfTheStylesNamingThem) {
    // The shown values fit bit i for enum position i (KennyBarron, sixth, is 0x20), so a mask is
    // the OR of its styles' bits: 0x04 | 0x08 | 0x20 gives 0x2C.
    EXPECT_EQ(styleRuleMask(StyleSelectiveRule::ClosedTopGap), 0x01);
    EXPECT_EQ(styleRuleMask(StyleSelectiveRule::LowInterval), 0x2C);  // anthem, split, kenny-barron
    EXPECT_EQ(styleRuleMask(StyleSelectiveRule::SplitFifth), 0x08);
    EXPECT_EQ(styleRuleMask(StyleSelectiveRule::LowTension), 0x04);
    EXPECT_EQ(voicingStyleBit(S::KennyBarron), 0x20);
}

}  // namespace
}  // namespace tonquill
