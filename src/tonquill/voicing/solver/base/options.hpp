// The voicer port's input for one segment (options and style-masked rules) and its memory of one
// document between solves. Filled by automatic voice leading; read by enumeration, scoring and the solver.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

inline constexpr std::size_t kVoicerPortFeatureCount = 12;

// A scoring rule: weight per unit (0 switches it off) and the styles it applies to, bit (1 << style).
struct VoicerPortRule {
    double weight = 0.0;
    std::uint8_t styleMask = 0;
    friend bool operator==(VoicerPortRule const&, VoicerPortRule const&) = default;
};

// True when the style's bit (voicingStyleBit) is in the mask (weight not considered); a value of 8
// and up has no bit in a one-byte mask, so no mask selects it.
inline bool voicerPortMaskSelects(std::uint8_t styleMask, VoicingStyle style) {
    return static_cast<unsigned>(style) < 8 && (styleMask & voicingStyleBit(style)) != 0;
}

// A rule counts when its weight is not 0 and its mask selects the style.
inline bool voicerPortRuleActive(VoicerPortRule const& rule, VoicingStyle style) {
    return rule.weight != 0.0 && voicerPortMaskSelects(rule.styleMask, style);
}

// Whether a segment of the style takes exactly one note per pitch class, whatever its note counts
// ask (closed only; a value outside the styles does not).
inline bool voicerPortOneNotePerPitchClass(VoicingStyle style) { return style == VoicingStyle::Closed; }

// The solver's input for one segment. Fields are compared in declaration order; the caller fills all.
struct VoicerPortOptions {
    std::int32_t lowestOctave = 0;   // grid bases 60 + 12 * o, o in lowestOctave..highestOctave
    std::int32_t highestOctave = 0;
    bool allowBassChanges = false;   // lowest note may be any non-tension chord tone (no slash bass)
    bool allowDoubling = false;      // sizes max(minNotes, P)..maxNotes, extra notes double pitch classes
    std::int32_t minNotes = 0;
    std::int32_t maxNotes = 0;
    std::int32_t minSpan = 0;        // lowest to highest note, semitones
    std::int32_t maxSpan = 0;
    std::int32_t top = 0;            // MIDI ceiling of the target register
    std::int32_t middle = 0;         // MIDI centre, scored against the mean note
    std::int32_t bottom = 0;         // MIDI floor
    std::int32_t targetNotes = 0;
    double middleScale = 0.0;
    double bottomScale = 0.0;
    double topScale = 0.0;
    VoicingStyle style = VoicingStyle::Closed;  // closed forces one note per pitch class
    VoicerPortRule staticTopRule;
    VoicerPortRule staticBassRule;
    VoicerPortRule bassOctaveJumpRule;
    VoicerPortRule closedTopGapRule;
    std::int32_t closedTopGapLimit = 0;
    VoicerPortRule lowIntervalRule;
    std::int32_t lowIntervalMin = 0;
    VoicerPortRule splitFifthRule;
    std::int32_t splitFifthCeiling = 0;
    VoicerPortRule lowClusterRule;
    std::int32_t lowClusterMinGap = 0;
    std::int32_t lowClusterCeiling = 0;
    VoicerPortRule lowTensionRule;
    std::int32_t lowTensionVoices = 0;
    VoicerPortRule nonRootBassRule;
    VoicerPortRule bassIntervalRule;
    double bassFifthFactor = 0.0;
    double bassSeventhFactor = 0.0;
    double bassOtherFactor = 0.0;
    VoicerPortRule highNonRootBassRule;
    std::int32_t nonRootBassHeadroom = 0;
    VoicerPortRule lowRootBassRule;
    VoicerPortRule wideSpanRule;
    std::int32_t wideSpanLimit = 0;
    VoicerPortRule topGapRule;
    std::int32_t topGapLimit = 0;
    // Per-style scaling of the twelve built-in feature coefficients, in feature order.
    std::array<VoicerPortRule, kVoicerPortFeatureCount> featureWeights{};

    // Doubles compare with ==, so a NaN anywhere makes two options unequal.
    friend bool operator==(VoicerPortOptions const&, VoicerPortOptions const&) = default;
};

namespace detail {

// A rule as the scorer switches it on: its weight counts when it is active (voicerPortRuleActive).
struct RuleSwitch {
    bool active = false;
    double weight = 0.0;
};

inline RuleSwitch ruleSwitch(VoicerPortRule const& rule, VoicingStyle style) {
    return {voicerPortRuleActive(rule, style), rule.weight};
}

// The unary rules of one set of options, by the names unaryRuleTerms reads.
struct UnaryRuleSwitches {
    RuleSwitch lowInterval, splitFifth, lowCluster, lowTension, nonRootBass, bassInterval, highNonRootBass,
        lowRootBass, wideSpan, topGap;
};

inline UnaryRuleSwitches unaryRuleSwitches(VoicerPortOptions const& o) {
    auto const switchOf = [&](VoicerPortRule const& rule) { return ruleSwitch(rule, o.style); };
    return {switchOf(o.lowIntervalRule),     switchOf(o.splitFifthRule),  switchOf(o.lowClusterRule),
            switchOf(o.lowTensionRule),      switchOf(o.nonRootBassRule), switchOf(o.bassIntervalRule),
            switchOf(o.highNonRootBassRule), switchOf(o.lowRootBassRule), switchOf(o.wideSpanRule),
            switchOf(o.topGapRule)};
}

}  // namespace detail

// Sets the scoring rules of the options, with their limits and factors and the feature weights
// (staticTopRule .. featureWeights), from any source whose fields carry the same names, such as a
// style's profile. Beside the record, so a rule added to it is added here too.
template <typename RuleSource>
void assignVoicerPortRules(VoicerPortOptions& o, RuleSource const& p) {
    o.staticTopRule = p.staticTopRule;
    o.staticBassRule = p.staticBassRule;
    o.bassOctaveJumpRule = p.bassOctaveJumpRule;
    o.closedTopGapRule = p.closedTopGapRule;
    o.closedTopGapLimit = p.closedTopGapLimit;
    o.lowIntervalRule = p.lowIntervalRule;
    o.lowIntervalMin = p.lowIntervalMin;
    o.splitFifthRule = p.splitFifthRule;
    o.splitFifthCeiling = p.splitFifthCeiling;
    o.lowClusterRule = p.lowClusterRule;
    o.lowClusterMinGap = p.lowClusterMinGap;
    o.lowClusterCeiling = p.lowClusterCeiling;
    o.lowTensionRule = p.lowTensionRule;
    o.lowTensionVoices = p.lowTensionVoices;
    o.nonRootBassRule = p.nonRootBassRule;
    o.bassIntervalRule = p.bassIntervalRule;
    o.bassFifthFactor = p.bassFifthFactor;
    o.bassSeventhFactor = p.bassSeventhFactor;
    o.bassOtherFactor = p.bassOtherFactor;
    o.highNonRootBassRule = p.highNonRootBassRule;
    o.nonRootBassHeadroom = p.nonRootBassHeadroom;
    o.lowRootBassRule = p.lowRootBassRule;
    o.wideSpanRule = p.wideSpanRule;
    o.wideSpanLimit = p.wideSpanLimit;
    o.topGapRule = p.topGapRule;
    o.topGapLimit = p.topGapLimit;
    o.featureWeights = p.featureWeights;
}

// Fixed voicings of a run: empty, or one entry per chord (none = free chord).
using FixedVoicings = std::vector<std::optional<std::vector<int>>>;

// The solver's memory of one document. Owned by the document session; no lock: one solve at a time.
struct VoicerPortSessionState {
    bool valid = false;  // set by the first successful solve
    VoicerPortOptions options;
    std::vector<std::string> chordSymbols;  // Chord::symbol(true) per chord
    FixedVoicings fixedChords;    // one entry per chord
    std::vector<SharedCandidateList> candidates;  // after pruning
    std::vector<std::vector<double>> scores;
    std::vector<std::vector<std::int32_t>> backPointers;
    std::shared_ptr<VoicerPortCacheState> cache;  // null until first needed
};

// The session's caches, created with the default capacities when missing.
VoicerPortCacheState& voicerPortSessionCaches(VoicerPortSessionState& session);

// How many leading chords a solve can take over from the session: 0 unless the memory is valid and
// the options are equal; then the run of chords whose flat symbol and fixed voicing are unchanged.
std::size_t voicerPortReusablePrefix(VoicerPortSessionState const& session, std::vector<Chord> const& chords,
                                     VoicerPortOptions const& options, FixedVoicings const& fixedChords);

// Records a successful solve; the lists and rows are moved in and cover every chord. The cache is kept.
void updateVoicerPortSession(VoicerPortSessionState& session, std::vector<Chord> const& chords,
                             VoicerPortOptions const& options, FixedVoicings const& fixedChords,
                             std::vector<SharedCandidateList> candidates, std::vector<std::vector<double>> scores,
                             std::vector<std::vector<std::int32_t>> backPointers);

}  // namespace tonquill
