// Per-style constants of automatic voice leading and the voicer-port options they give a segment
// from its anchor's notes and its chords. Used by automatic voice leading.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/style_definition.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

// The register padding, scales, note-count and span limits of a style, then its scoring rules.
struct StyleProfile {
    std::int32_t topPadding = 4;
    std::int32_t bottomPadding = 5;
    double middleScale = 2.0;
    double bottomScale = 1.5;
    std::int32_t extraNotes = 1;
    std::int32_t maxNotesCap = 12;
    std::int32_t spanNoteThreshold = 5;
    std::int32_t spanThreshold = 18;
    std::int32_t spanMargin = 8;

    VoicerPortRule staticTopRule{-3.0, 0xFF};
    VoicerPortRule staticBassRule{-12.0, 0xFF};
    VoicerPortRule bassOctaveJumpRule{-1000.0, 0xFF};
    // Masks of the style-selective rules: the styles whose row in the style table names them.
    VoicerPortRule closedTopGapRule{-5.0, styleRuleMask(StyleSelectiveRule::ClosedTopGap)};
    std::int32_t closedTopGapLimit = 5;
    VoicerPortRule lowIntervalRule{-25.0, styleRuleMask(StyleSelectiveRule::LowInterval)};
    std::int32_t lowIntervalMin = 5;
    VoicerPortRule splitFifthRule{-18.0, styleRuleMask(StyleSelectiveRule::SplitFifth)};
    std::int32_t splitFifthCeiling = 62;
    // Closed's low-cluster rule; a style whose row names the rule gets its own weight, gap and bit.
    VoicerPortRule lowClusterRule{-18.0, voicingStyleBit(VoicingStyle::Closed)};
    std::int32_t lowClusterMinGap = 3;
    std::int32_t lowClusterCeiling = 60;
    VoicerPortRule lowTensionRule{-8.0, styleRuleMask(StyleSelectiveRule::LowTension)};
    std::int32_t lowTensionVoices = 2;
    VoicerPortRule nonRootBassRule{0.0, 0xFF};
    VoicerPortRule bassIntervalRule{-4.0, 0xFF};
    double bassFifthFactor = 1.0;
    double bassSeventhFactor = 4.0;
    double bassOtherFactor = 4.0;
    VoicerPortRule highNonRootBassRule{-5.0, 0xFF};
    std::int32_t nonRootBassHeadroom = 7;
    VoicerPortRule lowRootBassRule{-6.0, 0xFF};
    VoicerPortRule wideSpanRule{-1.0, 0x00};
    std::int32_t wideSpanLimit = 13;
    VoicerPortRule topGapRule{-2.0, 0x00};
    std::int32_t topGapLimit = 5;
    std::array<VoicerPortRule, kVoicerPortFeatureCount> featureWeights = [] {
        std::array<VoicerPortRule, kVoicerPortFeatureCount> weights{};
        weights.fill(VoicerPortRule{1.0, 0x00});
        return weights;
    }();
};

// The profile of a style, from its row of the style table; a value outside the styles gets no
// non-root-bass penalty.
StyleProfile styleProfileFor(VoicingStyle style);

// The options of a segment whose first anchor has these notes (ascending) and style. Register
// arithmetic is done wide and saturated, so any anchor notes give defined options.
//
//   voiceLeadSegmentOptions({48, 52, 55}, {C, F, G}, VoicingStyle::Closed, false)
//   -> minNotes 3, maxNotes 3, top 59, middle 52, bottom 43, minSpan 0, maxSpan 127
VoicerPortOptions voiceLeadSegmentOptions(std::vector<int> const& anchorMidi, std::vector<Chord> const& chords,
                                          VoicingStyle style, bool allowBassChanges);

}  // namespace tonquill
