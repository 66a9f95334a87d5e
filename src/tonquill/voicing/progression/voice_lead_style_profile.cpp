/*
 * Turns a voicing style's table row into a StyleProfile, then derives the solver's options for a
 * segment from the anchor's ascending MIDI notes and the segment's chords. The profile drives each
 * derived number: note-count bounds, the span window, register targets and scales, and the scoring
 * rules. Register arithmetic runs in 64 bits and is clamped back to int32.
 */
#include "tonquill/voicing/progression/voice_lead_style_profile.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "tonquill/voicing/progression/auto_voice_leading.hpp"
#include "tonquill/voicing/style_definition.hpp"

namespace tonquill {

namespace {

// Clamps a 64-bit result into the int32 range, so sums such as last + topPadding cannot wrap.
std::int32_t saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Mean rounded to the nearest integer, halves away from zero, without floating point.
std::int64_t roundedMean(std::vector<int> const& values) {
    std::int64_t sum = 0;
    for (int const v : values) sum += v;  // |v| < 2^31 and far fewer than 2^32 entries
    auto const count = static_cast<std::int64_t>(values.size());
    // Division truncates toward zero, so the remainder carries the sum's sign. For {48, 52, 55}
    // the sum is 155, the quotient 51 and the remainder 2; since 4 >= 3 the mean rounds to 52. A
    // sum of -7 over 2 gives -3 with remainder -1 and rounds to -4. Callers pass a non-empty list,
    // because the caller checks for an empty anchor first.
    std::int64_t quotient = sum / count;
    std::int64_t const remainder = sum % count;
    if (2 * (remainder < 0 ? -remainder : remainder) >= count) quotient += remainder < 0 ? -1 : 1;
    return quotient;
}

}  // namespace

StyleProfile styleProfileFor(VoicingStyle style) {
    StyleVoiceLead const& row = styleDefinition(style).voiceLead;
    StyleProfile profile;
    profile.extraNotes = row.extraNotes;
    profile.topPadding = row.topPadding;
    profile.nonRootBassRule.weight = row.nonRootBassWeight;
    // Without the low-cluster flag the profile keeps Closed's default rule, weight and gap.
    if (row.lowCluster) {
        profile.lowClusterRule = {row.lowClusterWeight, voicingStyleBit(style)};
        profile.lowClusterMinGap = row.lowClusterMinGap;
    }
    return profile;
}

VoicerPortOptions voiceLeadSegmentOptions(std::vector<int> const& anchorMidi, std::vector<Chord> const& chords,
                                          VoicingStyle style, bool allowBassChanges) {
    StyleProfile const p = styleProfileFor(style);
    auto const n = static_cast<std::int64_t>(anchorMidi.size());
    std::int64_t const first = anchorMidi.empty() ? 0 : anchorMidi.front();
    std::int64_t const last = anchorMidi.empty() ? 0 : anchorMidi.back();
    std::int64_t const span = last - first;
    std::int64_t d = 0;
    // d is the largest distinct pitch-class count of any chord, so maxNotes can grow to hold the
    // fullest chord, up to maxNotesCap.
    for (Chord const& chord : chords) d = std::max<std::int64_t>(d, detail::distinctChordPitchClassCount(chord));

    VoicerPortOptions o;
    o.lowestOctave = -2;
    o.highestOctave = 1;
    o.allowBassChanges = allowBassChanges;
    o.allowDoubling = true;
    std::int64_t const maxNotes = std::min<std::int64_t>(std::max(n + p.extraNotes, d), p.maxNotesCap);
    o.maxNotes = saturate(maxNotes);
    // minNotes is at least 1 but never above maxNotes, so the bounds stay ordered even for an
    // empty anchor.
    o.minNotes = saturate(std::min(std::max<std::int64_t>(n, 1), maxNotes));
    // Large or wide anchors get a window around their own span: with margin 8, span 20 gives
    // 12..28, and span 5 over five notes gives 0..13. Other anchors get the full 0..127.
    if (n >= p.spanNoteThreshold || span >= p.spanThreshold) {
        o.minSpan = saturate(std::max<std::int64_t>(span, p.spanMargin) - p.spanMargin);
        o.maxSpan = saturate(span + p.spanMargin);
    } else {
        o.minSpan = 0;
        o.maxSpan = 127;
    }
    // An anchor without notes keeps the starting register window.
    o.top = anchorMidi.empty() ? 72 : saturate(last + p.topPadding);
    o.middle = anchorMidi.empty() ? 60 : saturate(roundedMean(anchorMidi));
    o.bottom = anchorMidi.empty() ? 48 : saturate(first - p.bottomPadding);
    o.targetNotes = n >= 1 ? saturate(std::min(maxNotes, n)) : 1;
    o.middleScale = p.middleScale;
    o.bottomScale = p.bottomScale;
    o.topScale = 1.0;
    o.style = style;
    assignVoicerPortRules(o, p);
    return o;
}

}  // namespace tonquill
