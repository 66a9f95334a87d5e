/*
 * Tests the voicing-style text functions: parsing an id or alias into a style, the id, name and
 * description of each style (out-of-range values included), the round trip from id back to style,
 * the fixed offering order, and which styles apply for a given number of intervals. Parsing is
 * exact, so case, spaces, other separators and an embedded null all reject the text.
 */
#include "tonquill/voicing/voicing_style.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tonquill {
namespace {

// One parse input with the style it must yield, or nullopt when the text must be rejected.
struct ParseCase {
    std::string text;
    std::optional<VoicingStyle> expected;
};

TEST(VoicingStyleTest, ParsesIdsAndAliasesExactly) {
    // Aliases map onto existing styles: "pop" to Anthem, "drop24" and "drop2-4" to Split. The last
    // row is built with length 7, so it carries a trailing null character, and a parser that
    // stopped at the first null would wrongly accept it.
    ParseCase const cases[] = {
        {"closed", VoicingStyle::Closed},
        {"shell", VoicingStyle::Shell},
        {"anthem", VoicingStyle::Anthem},
        {"pop", VoicingStyle::Anthem},
        {"split", VoicingStyle::Split},
        {"drop24", VoicingStyle::Split},
        {"drop2-4", VoicingStyle::Split},
        {"guide-color", VoicingStyle::GuideColor},
        {"kenny-barron", VoicingStyle::KennyBarron},
        // Names, other cases, blanks and near-misses are not ids.
        {"Closed", std::nullopt},
        {"Open", std::nullopt},
        {"CLOSED", std::nullopt},
        {" closed", std::nullopt},
        {"closed ", std::nullopt},
        {"drop 24", std::nullopt},
        {"drop2 4", std::nullopt},
        {"guide_color", std::nullopt},
        {"", std::nullopt},
        {std::string("closed\0", 7), std::nullopt},
    };
    for (ParseCase const& c : cases) {
        // The streamed text names the failing input, which the loop alone would not show.
        EXPECT_EQ(parseVoicingStyle(c.text), c.expected) << "text '" << c.text << "'";
    }
}

struct TextCase {
    VoicingStyle style;
    std::string_view id;
    std::string_view name;
    std::string_view description;
};

// Values at or past kVoicingStyleCount (the count itself, 9, 255) fall back to the Closed texts.
// KennyBarron shows the name "Open", unlike its id.
TEST(VoicingStyleTest, TextsOfEveryStyleAndOutOfRangeValues) {
    TextCase const cases[] = {
        {VoicingStyle::Closed, "closed", "Closed", "Tight voicing within one octave"},
        {VoicingStyle::Shell, "shell", "Shell", "Root, 3rd, 7th only (jazz shell voicing)"},
        {VoicingStyle::Anthem, "anthem", "Anthem", "Full two-hand voicing with doublings"},
        {VoicingStyle::Split, "split", "Split", "Root+5th low register, guides high"},
        {VoicingStyle::GuideColor, "guide-color", "Guide+Color", "Root + guide tones + available color tones"},
        {VoicingStyle::KennyBarron, "kenny-barron", "Open", "Two-handed open voicing"},
        {static_cast<VoicingStyle>(kVoicingStyleCount), "closed", "Closed", "Tight voicing within one octave"},
        {static_cast<VoicingStyle>(9), "closed", "Closed", "Tight voicing within one octave"},
        {static_cast<VoicingStyle>(255), "closed", "Closed", "Tight voicing within one octave"},
    };
    for (TextCase const& c : cases) {
        // Prints the numeric style, so a failing out-of-range row can be told apart from the
        // Closed row it mimics.
        SCOPED_TRACE(static_cast<int>(c.style));
        EXPECT_EQ(voicingStyleId(c.style), c.id);
        EXPECT_EQ(voicingStyleName(c.style), c.name);
        EXPECT_EQ(voicingStyleDescription(c.style), c.description);
    }
}

TEST(VoicingStyleTest, IdsRoundTripThroughParse) {
    // Walks the underlying values 0 to count-1, so a style added to the enum is covered with no
    // edit here.
    for (std::size_t value = 0; value < kVoicingStyleCount; ++value) {
        auto const style = static_cast<VoicingStyle>(value);
        EXPECT_EQ(parseVoicingStyle(voicingStyleId(style)), style);
    }
}

// Shell is left out of the order, and the last entry, KennyBarron, shows as "Open".
TEST(VoicingStyleTest, OrderOffersFiveStylesWithoutShell) {
    std::vector<VoicingStyle> const expected{VoicingStyle::Closed, VoicingStyle::Anthem, VoicingStyle::Split,
                                             VoicingStyle::GuideColor, VoicingStyle::KennyBarron};
    EXPECT_EQ(voicingStyleOrder(), expected);
    // One process-wide list.
    EXPECT_EQ(&voicingStyleOrder(), &voicingStyleOrder());
    EXPECT_EQ(voicingStyleName(voicingStyleOrder().back()), "Open");
}

// Only the size of the list counts; values such as 99, -4 or repeated 7s are ignored. Empty gives
// two styles, one or two intervals give four (no Split), three or more give all five.
TEST(VoicingStyleTest, RelevantStylesDependOnlyOnTheCount) {
    using S = VoicingStyle;
    std::vector<S> const two{S::Closed, S::KennyBarron};
    std::vector<S> const four{S::Closed, S::Anthem, S::GuideColor, S::KennyBarron};
    std::vector<S> const five{S::Closed, S::Anthem, S::Split, S::GuideColor, S::KennyBarron};
    struct Case {
        std::vector<int> intervals;
        std::vector<S> expected;
    };
    Case const cases[] = {
        {{}, two},
        {{0}, four},
        {{0, 7}, four},
        {{99, -4}, four},
        {{0, 4, 7}, five},
        {{7, 7, 7}, five},
        {{0, 4, 7, 10, 14, 17, 21}, five},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(relevantVoicingStyles(c.intervals), c.expected) << "size " << c.intervals.size();
    }
}

}  // namespace
}  // namespace tonquill
