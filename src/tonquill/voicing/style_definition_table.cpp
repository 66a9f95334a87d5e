/*
 * Holds the fixed settings voicing code reads for each style, one constexpr row per VoicingStyle,
 * and answers lookups from that table. styleDefinition uses the enumerator's value as the array
 * index and falls back to kOtherStyle past the end. styleDefinitions exposes the whole table as a
 * fixed-size span. Compile-time checks keep row order, ids and aliases consistent. The per-rule
 * bit masks are folded from the rows' voice-lead flags at compile time, so flipping a flag in a
 * row changes what styleRuleMask answers with no other edit.
 */
#include "tonquill/voicing/style_definition.hpp"

#include <tuple>

namespace tonquill {
namespace {

// One row per style, in enum order. Adding a style: its enumerator, kVoicingStyleCount, and a row.
constexpr std::array<StyleDefinition, kVoicingStyleCount> kStyleDefinitions{{
    {
        .style = VoicingStyle::Closed,
        .id = "closed",
        .name = "Closed",
        .description = "Tight voicing within one octave",
        .aliases = {"", ""},
        .offered = true,
        .offeredFromIntervals = 0,
        .plans = {StyleFirstPlan::None, StyleLayer::None, StyleTemplates::Closed},
        .shape = StyleShape::ClosedStack,
        .rootAboveTriad = false,
        .lowersHighTopColor = false,
        .bassGap = 3,
        .slashBassFloor = 0,
        .inversion = StyleInversion::Notes,
        .voiceLead = {.extraNotes = 0, .topPadding = 4, .nonRootBassWeight = -1.5, .lowCluster = true,
                      .lowClusterWeight = -18.0, .lowClusterMinGap = 3, .closedTopGap = true,
                      .lowInterval = false, .splitFifth = false, .lowTension = false},
        .policy = {{{24, 58, 36, 96, 82, 7, 6, 5, 4, 4, 5, 6, 3, 2, 3, 5, 12}},
                   {{1.2, 0.9, 1.0, 0.6, 0.6, 0.6, 0.75, 0.5, 0.5, 0.2, 0.95, 4.5,
                     5.5, 3.0, 2.0, 0.75, 0.5, 4.0, 9.0, 0.5, 10.0, 3.0, 1.5, 0.6}},
                   {{false, false, true}}},
    },
    {
        .style = VoicingStyle::Shell,
        .id = "shell",
        .name = "Shell",
        .description = "Root, 3rd, 7th only (jazz shell voicing)",
        .aliases = {"", ""},
        .offered = false,
        .offeredFromIntervals = 0,
        .plans = {StyleFirstPlan::None, StyleLayer::None, StyleTemplates::Shell},
        .shape = StyleShape::ShellStack,
        .rootAboveTriad = false,
        .lowersHighTopColor = false,
        .bassGap = 3,
        .slashBassFloor = 0,
        .inversion = StyleInversion::Notes,
        .voiceLead = {.extraNotes = 1, .topPadding = 4, .nonRootBassWeight = -2.5, .lowCluster = false,
                      .lowClusterWeight = 0.0, .lowClusterMinGap = 0, .closedTopGap = false,
                      .lowInterval = false, .splitFifth = false, .lowTension = false},
        .policy = {{{24, 57, 36, 96, 81, 8, 7, 4, 4, 4, 5, 6, 3, 2, 3, 5, 14}},
                   {{1.2, 0.9, 1.0, 0.7, 0.6, 0.6, 0.75, 0.5, 0.4, 0.35, 0.8, 3.5,
                     4.5, 2.5, 1.5, 0.75, 0.5, 4.0, 9.0, 8.0, 10.0, 3.0, 1.5, 0.6}},
                   {{false, false, true}}},
    },
    {
        .style = VoicingStyle::Anthem,
        .id = "anthem",
        .name = "Anthem",
        .description = "Full two-hand voicing with doublings",
        .aliases = {"pop", ""},
        .offered = true,
        .offeredFromIntervals = 1,
        .plans = {StyleFirstPlan::AnthemVariants, StyleLayer::Anthem, StyleTemplates::Anthem},
        .shape = StyleShape::PlansOrAnthemFallback,
        .rootAboveTriad = false,
        .lowersHighTopColor = false,
        .bassGap = 5,
        .slashBassFloor = 48,
        .inversion = StyleInversion::PitchClasses,
        .voiceLead = {.extraNotes = 1, .topPadding = 2, .nonRootBassWeight = -5.0, .lowCluster = false,
                      .lowClusterWeight = 0.0, .lowClusterMinGap = 0, .closedTopGap = false,
                      .lowInterval = true, .splitFifth = false, .lowTension = true},
        .policy = {{{24, 52, 36, 96, 84, 10, 8, 6, 5, 5, 6, 8, 6, 2, 4, 5, 16}},
                   {{1.4, 0.9, 1.0, 0.6, 0.6, 0.6, 0.75, 0.5, 0.35, 0.3, 0.85, 3.0,
                     4.0, 2.25, 1.4, 0.75, 0.5, 4.0, 9.0, 6.0, 10.0, 3.0, 1.5, 0.6}},
                   {{true, false, true}}},
    },
    {
        .style = VoicingStyle::Split,
        .id = "split",
        .name = "Split",
        .description = "Root+5th low register, guides high",
        .aliases = {"drop24", "drop2-4"},
        .offered = true,
        .offeredFromIntervals = 3,
        .plans = {StyleFirstPlan::None, StyleLayer::Split, StyleTemplates::Split},
        .shape = StyleShape::Plans,
        .rootAboveTriad = true,
        .lowersHighTopColor = false,
        .bassGap = 5,
        .slashBassFloor = 48,
        .inversion = StyleInversion::PitchClassesOfTriads,
        .voiceLead = {.extraNotes = 1, .topPadding = 4, .nonRootBassWeight = -7.0, .lowCluster = false,
                      .lowClusterWeight = 0.0, .lowClusterMinGap = 0, .closedTopGap = false,
                      .lowInterval = true, .splitFifth = true, .lowTension = false},
        .policy = {{{24, 50, 36, 96, 84, 10, 9, 6, 5, 5, 6, 8, 6, 2, 5, 3, 17}},
                   {{1.2, 0.9, 1.0, 0.6, 0.6, 0.6, 0.75, 0.5, 0.4, 0.3, 0.85, 3.25,
                     4.0, 2.25, 1.5, 0.75, 0.5, 4.0, 9.0, 5.0, 10.0, 3.0, 1.5, 0.6}},
                   {{true, false, true}}},
    },
    {
        .style = VoicingStyle::GuideColor,
        .id = "guide-color",
        .name = "Guide+Color",
        .description = "Root + guide tones + available color tones",
        .aliases = {"", ""},
        .offered = true,
        .offeredFromIntervals = 1,
        .plans = {StyleFirstPlan::GuideColorSimple, StyleLayer::GuideColor, StyleTemplates::GuideColor},
        .shape = StyleShape::Plans,
        .rootAboveTriad = true,
        .lowersHighTopColor = false,
        .bassGap = 3,
        .slashBassFloor = 0,
        .inversion = StyleInversion::PitchClassesOfTriads,
        .voiceLead = {.extraNotes = 1, .topPadding = 4, .nonRootBassWeight = -2.5, .lowCluster = true,
                      .lowClusterWeight = -22.0, .lowClusterMinGap = 5, .closedTopGap = false,
                      .lowInterval = false, .splitFifth = false, .lowTension = false},
        .policy = {{{28, 58, 36, 96, 82, 9, 7, 5, 5, 5, 6, 7, 5, 2, 4, 5, 16}},
                   {{1.8, 0.9, 1.0, 0.6, 0.6, 0.6, 0.75, 0.5, 0.45, 0.4, 0.75, 3.5,
                     4.5, 2.0, 1.4, 0.75, 0.5, 4.0, 9.0, 1.0, 10.0, 3.0, 1.5, 0.6}},
                   {{true, true, true}}},
    },
    {
        .style = VoicingStyle::KennyBarron,
        .id = "kenny-barron",
        .name = "Open",
        .description = "Two-handed open voicing",
        .aliases = {"", ""},
        .offered = true,
        .offeredFromIntervals = 0,
        .plans = {StyleFirstPlan::KennyBarron, StyleLayer::KennyBarron, StyleTemplates::KennyBarron},
        .shape = StyleShape::Plans,
        .rootAboveTriad = true,
        .lowersHighTopColor = true,
        .bassGap = 3,
        .slashBassFloor = 0,
        .inversion = StyleInversion::PitchClassesOfTriads,
        .voiceLead = {.extraNotes = 1, .topPadding = 4, .nonRootBassWeight = -4.0, .lowCluster = false,
                      .lowClusterWeight = 0.0, .lowClusterMinGap = 0, .closedTopGap = false,
                      .lowInterval = true, .splitFifth = false, .lowTension = false},
        .policy = {{{28, 58, 36, 96, 83, 10, 7, 5, 5, 5, 7, 8, 6, 2, 5, 5, 17}},
                   {{1.7, 0.9, 1.1, 0.6, 0.6, 0.6, 0.75, 0.5, 0.45, 0.45, 0.7, 3.5,
                     4.5, 2.0, 1.3, 0.75, 0.5, 4.0, 9.0, 1.0, 10.0, 3.0, 1.5, 0.6}},
                   {{true, true, true}}},
    },
}};

// What any value outside the enumerators answers.
constexpr StyleDefinition kOtherStyle{
    .style = static_cast<VoicingStyle>(255),
    .id = "closed",
    .name = "Closed",
    .description = "Tight voicing within one octave",
    .aliases = {"", ""},
    .offered = false,
    .offeredFromIntervals = 0,
    .plans = {StyleFirstPlan::None, StyleLayer::None, StyleTemplates::ClosedCoreOnly},
    .shape = StyleShape::Plans,
    .rootAboveTriad = false,
    .lowersHighTopColor = false,
    .bassGap = 3,
    .slashBassFloor = 0,
    .inversion = StyleInversion::Notes,
    .voiceLead = {.extraNotes = 1, .topPadding = 4, .nonRootBassWeight = 0.0, .lowCluster = false,
                  .lowClusterWeight = 0.0, .lowClusterMinGap = 0, .closedTopGap = false, .lowInterval = false,
                  .splitFifth = false, .lowTension = false},
    .policy = {{{24, 60, 36, 96, 84, 10, 10, 6, 5, 5, 6, 8, 4, 2, 3, 5, 15}},
               {{1.2, 0.9, 1.0, 0.6, 0.6, 0.6, 0.75, 0.5, 0.4, 0.3, 0.9, 4.0,
                 5.0, 2.5, 1.8, 0.75, 0.5, 4.0, 9.0, 7.0, 10.0, 3.0, 1.5, 0.6}},
               {{false, false, true}}},
};

// Row i is enumerator i, with an id: a row left out (value-initialised) fails here.
constexpr bool rowsFollowTheEnum() {
    // Runs only at compile time, through the static_assert below. Row i must carry the enumerator
    // whose value is i, which is what lets styleDefinition index the array by the enum value
    // directly.
    for (std::size_t i = 0; i < kStyleDefinitions.size(); ++i) {
        // Both tests must hold for every row: the style test catches reordered rows, and the id
        // test catches a row whose id is empty.
        if (kStyleDefinitions[i].style != static_cast<VoicingStyle>(i) || kStyleDefinitions[i].id.empty()) {
            return false;
        }
    }
    return true;
}
// Turns any drift between the table and the enum into a build error rather than a wrong lookup at
// run time.
static_assert(rowsFollowTheEnum(), "kStyleDefinitions needs one row per VoicingStyle, in enum order");

// Every id and alias parses to one style only. Text 0 of a row is its id, 1 and 2 its aliases.
constexpr std::string_view textOf(std::size_t row, std::size_t which) {
    // Maps a (row, which) pair onto a row's texts. which must be 0, 1 or 2, because aliases[which
    // - 1] is read without a check.
    return which == 0 ? kStyleDefinitions[row].id : kStyleDefinitions[row].aliases[which - 1];
}

constexpr bool textsAreDistinct() {
    // Counts the id plus however many alias slots the aliases array declares, so widening that
    // array extends the check with no edit here. With the two alias slots the rows fill, it is 3.
    constexpr std::size_t kTexts = 1 + std::tuple_size_v<decltype(StyleDefinition::aliases)>;
    // Walks all texts as one flat index, a = row * kTexts + which. For example, a = 10 is row 3,
    // text 1: the Split row's first alias, "drop24".
    for (std::size_t a = 0; a < kStyleDefinitions.size() * kTexts; ++a) {
        std::string_view const first = textOf(a / kTexts, a % kTexts);
        // Empty texts are skipped; most alias slots are empty and would otherwise all match one
        // another.
        if (first.empty()) continue;
        // Only later texts are compared, so each pair is checked once. A text repeated inside one
        // row fails as well, as does an id equal to another row's alias.
        for (std::size_t b = a + 1; b < kStyleDefinitions.size() * kTexts; ++b) {
            if (textOf(b / kTexts, b % kTexts) == first) return false;
        }
    }
    return true;
}
// kOtherStyle shares the closed id and name but lies outside kStyleDefinitions, so this check does
// not see it.
static_assert(textsAreDistinct(), "a style id or alias names two styles");

// Folds the rows into one mask for a single bool member of StyleVoiceLead, passed as a pointer to
// member. The mask is the OR of voicingStyleBit over every row with that flag set. From the rows
// above, splitFifth yields only Split's bit, while lowInterval yields the bits of Anthem, Split
// and KennyBarron.
constexpr std::uint8_t maskOfRowsNaming(bool StyleVoiceLead::*rule) {
    std::uint8_t mask = 0;
    // kOtherStyle is not a row here, so a value outside the enum adds no bit to any mask.
    for (StyleDefinition const& row : kStyleDefinitions) {
        if (row.voiceLead.*rule) mask = static_cast<std::uint8_t>(mask | voicingStyleBit(row.style));
    }
    return mask;
}

// Evaluated once at compile time. The entry order is the order in which styleRuleMask's switch
// reads them by index, so a new rule needs an entry appended here and a matching case there.
constexpr std::array<std::uint8_t, 4> kRuleMasks{
    maskOfRowsNaming(&StyleVoiceLead::closedTopGap),
    maskOfRowsNaming(&StyleVoiceLead::lowInterval),
    maskOfRowsNaming(&StyleVoiceLead::splitFifth),
    maskOfRowsNaming(&StyleVoiceLead::lowTension),
};

}  // namespace

// Returns a reference into static constexpr storage that stays valid for the whole run.
StyleDefinition const& styleDefinition(VoicingStyle style) {
    // The enumerator value is the row index, which rowsFollowTheEnum enforces.
    auto const index = static_cast<std::size_t>(style);
    // Any value at or past the row count, such as the 255 stored in kOtherStyle, gets kOtherStyle.
    // That definition uses the Closed texts, is not offered, and uses ClosedCoreOnly templates
    // with the Plans shape.
    return index < kStyleDefinitions.size() ? kStyleDefinitions[index] : kOtherStyle;
}

// Iterating this span visits styles in enum order; its static extent is kVoicingStyleCount.
std::span<StyleDefinition const, kVoicingStyleCount> styleDefinitions() { return kStyleDefinitions; }

std::uint8_t styleRuleMask(StyleSelectiveRule rule) {
    // Each named rule maps to the kRuleMasks entry built from the StyleVoiceLead flag of the same
    // name.
    switch (rule) {
        case StyleSelectiveRule::ClosedTopGap: return kRuleMasks[0];
        case StyleSelectiveRule::LowInterval: return kRuleMasks[1];
        case StyleSelectiveRule::SplitFifth: return kRuleMasks[2];
        case StyleSelectiveRule::LowTension: return kRuleMasks[3];
    }
    // Reached only for a value outside the named rules, which answers as though no style used the
    // rule.
    return 0;
}

}  // namespace tonquill
