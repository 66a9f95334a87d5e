// The one table of voicing styles: per style its texts, offering, plan stages, shape, bass and
// inversion rules, voice-leading values and voice policy. Read by every place that differs by style.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

// Per-style constants offered with the library; nothing inside the engine reads them.
struct StyleVoicePolicy {
    std::array<std::int32_t, 17> limits{};
    std::array<double, 24> weights{};
    std::array<bool, 3> flags{};
    friend bool operator==(StyleVoicePolicy const&, StyleVoicePolicy const&) = default;
};

// Stage 1 of plan selection: a hand-built plan asked before the layer descriptors.
enum class StyleFirstPlan : std::uint8_t { None, AnthemVariants, GuideColorSimple, KennyBarron };
// Stage 2: the style's layer descriptor.
enum class StyleLayer : std::uint8_t { None, Anthem, Split, GuideColor, KennyBarron };
// Stage 3: the style's template list (closed-core alone for a value outside the styles).
enum class StyleTemplates : std::uint8_t { ClosedCoreOnly, Closed, Shell, Anthem, Split, GuideColor, KennyBarron };

struct StylePlanStages {
    StyleFirstPlan first;
    StyleLayer layer;
    StyleTemplates templates;
};

// Where the offsets of a chord come from: a stack of its own, or the first plan of the stages
// (anthem with a stack of its own when no plan fits).
enum class StyleShape : std::uint8_t { ClosedStack, ShellStack, Plans, PlansOrAnthemFallback };

// What a non-zero inversion rotates: the notes, or the pitch classes (always, or only for a
// three-note chord with a root).
enum class StyleInversion : std::uint8_t { Notes, PitchClasses, PitchClassesOfTriads };

// Automatic voice leading: the profile values that differ by style, and which style-selective
// solver rules act in the style's segments (a rule's mask holds the bit of every style naming it).
struct StyleVoiceLead {
    std::int32_t extraNotes;
    std::int32_t topPadding;
    double nonRootBassWeight;
    bool lowCluster;  // the low-cluster rule acts, with this weight and gap, in the style's own mask
    double lowClusterWeight;
    std::int32_t lowClusterMinGap;
    bool closedTopGap;
    bool lowInterval;
    bool splitFifth;
    bool lowTension;
};

struct StyleDefinition {
    VoicingStyle style;
    std::string_view id;
    std::string_view name;
    std::string_view description;
    std::array<std::string_view, 2> aliases;  // other texts that parse to the style; empty ones unused
    bool offered;                             // in voicingStyleOrder, in table order
    std::size_t offeredFromIntervals;         // relevant for chords with at least this many intervals
    StylePlanStages plans;
    StyleShape shape;
    bool rootAboveTriad;      // a three-note chord with a root gets the root again above the stack
    bool lowersHighTopColor;  // a colour tone on top at 20 semitones or more drops an octave
    std::int32_t bassGap;     // smallest distance a placed bass keeps below the other notes
    std::int32_t slashBassFloor;  // lowest target of a slash bass that is not a chord tone
    StyleInversion inversion;
    StyleVoiceLead voiceLead;
    StyleVoicePolicy policy;
};

// The row of a style. A value outside the enumerators gets the row for any other value: closed's
// texts, not offered, closed-core as its only plan, the smaller bass gap, inversion by notes, no
// non-root-bass weight and the fallback voice policy.
StyleDefinition const& styleDefinition(VoicingStyle style);

// The rows of the enumerators, in enum order.
std::span<StyleDefinition const, kVoicingStyleCount> styleDefinitions();

// The style-selective rules of automatic voice leading whose masks the table decides.
enum class StyleSelectiveRule : std::uint8_t { ClosedTopGap, LowInterval, SplitFifth, LowTension };

// Bit (1 << style) of every style whose row names the rule.
std::uint8_t styleRuleMask(StyleSelectiveRule rule);

}  // namespace tonquill
