// Voicer-port options the way automatic voice leading derives them from a segment's anchor voicing.
// Shared by the voicer-port tests and benchmarks.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "voicing/voicer_port_options.hpp"
#include "voicing/voicing_style.hpp"

namespace tonquill::test_support {

// `distinctPitchClasses` is the largest pitch-class count of the segment's chords.
inline VoicerPortOptions autoVoiceLeadingOptions(std::vector<int> const& anchor, VoicingStyle style,
                                                 int distinctPitchClasses, bool allowBassChanges = true) {
    // The span assumes the anchor is sorted ascending; an empty anchor gives span 0.
    int const n = static_cast<int>(anchor.size());
    int const span = anchor.empty() ? 0 : anchor.back() - anchor.front();
    // Closed adds no note beyond the anchor's; every other style may add one. Anthem pads the top
    // by two semitones, every other style by four.
    int const extraNotes = style == VoicingStyle::Closed ? 0 : 1;
    int const topPadding = style == VoicingStyle::Anthem ? 2 : 4;
    double nonRootBass = 0.0;
    // A value outside these six cases keeps the non-root bass weight at 0.0.
    switch (style) {
        case VoicingStyle::Closed: nonRootBass = -1.5; break;
        case VoicingStyle::Shell: nonRootBass = -2.5; break;
        case VoicingStyle::Anthem: nonRootBass = -5.0; break;
        case VoicingStyle::Split: nonRootBass = -7.0; break;
        case VoicingStyle::GuideColor: nonRootBass = -2.5; break;
        case VoicingStyle::KennyBarron: nonRootBass = -4.0; break;
    }

    VoicerPortOptions o;
    o.lowestOctave = -2;
    o.highestOctave = 1;
    o.allowBassChanges = allowBassChanges;
    o.allowDoubling = true;
    // For example, a four-note Shell anchor over chords with at most three pitch classes gets
    // maxNotes min(max(5, 3), 12) = 5 and minNotes 4. The whole anchor size counts here; nothing
    // pins it to nine.
    o.maxNotes = std::min(std::max(n + extraNotes, distinctPitchClasses), 12);
    o.minNotes = std::min(std::max(n, 1), o.maxNotes);
    // Span bounds apply from five notes or an 18-semitone span, with a margin of 8. Span 10 over
    // five notes gives 2..18, and span 5 gives max(5, 8) - 8 = 0..13.
    bool const spanLimited = n >= 5 || span >= 18;
    o.minSpan = spanLimited ? std::max(span, 8) - 8 : 0;
    o.maxSpan = spanLimited ? span + 8 : 127;
    // An empty anchor falls back to top 72, middle 60 and bottom 48.
    o.top = anchor.empty() ? 72 : anchor.back() + topPadding;
    double mean = 60.0;
    if (!anchor.empty()) {
        double sum = 0.0;
        for (int note : anchor) sum += note;
        mean = sum / n;
    }
    // lround rounds halves away from zero, so a mean of 63.5 becomes 64.
    o.middle = static_cast<int>(std::lround(mean));
    o.bottom = anchor.empty() ? 48 : anchor.front() - 5;
    // The target is the anchor size, capped by maxNotes, and 1 for an empty anchor.
    o.targetNotes = n >= 1 ? std::min(o.maxNotes, n) : 1;
    o.middleScale = 2.0;
    o.bottomScale = 1.5;
    o.topScale = 1.0;
    o.style = style;
    o.staticTopRule = {-3.0, 0xFF};
    o.staticBassRule = {-12.0, 0xFF};
    o.bassOctaveJumpRule = {-1000.0, 0xFF};
    o.closedTopGapRule = {-5.0, 0x01};
    o.closedTopGapLimit = 5;
    o.lowIntervalRule = {-25.0, 0x2C};
    o.lowIntervalMin = 5;
    o.splitFifthRule = {-18.0, 0x08};
    o.splitFifthCeiling = 62;
    o.lowClusterRule = style == VoicingStyle::GuideColor ? VoicerPortRule{-22.0, 0x10} : VoicerPortRule{-18.0, 0x01};
    o.lowClusterMinGap = style == VoicingStyle::GuideColor ? 5 : 3;
    o.lowClusterCeiling = 60;
    o.lowTensionRule = {-8.0, 0x04};
    o.lowTensionVoices = 2;
    o.nonRootBassRule = {nonRootBass, 0xFF};
    o.bassIntervalRule = {-4.0, 0xFF};
    o.bassFifthFactor = 1.0;
    o.bassSeventhFactor = 4.0;
    o.bassOtherFactor = 4.0;
    o.highNonRootBassRule = {-5.0, 0xFF};
    o.nonRootBassHeadroom = 7;
    o.lowRootBassRule = {-6.0, 0xFF};
    o.wideSpanRule = {-1.0, 0x00};
    o.wideSpanLimit = 13;
    o.topGapRule = {-2.0, 0x00};
    o.topGapLimit = 5;
    o.featureWeights.fill({1.0, 0x00});
    return o;
}

}  // namespace tonquill::test_support
