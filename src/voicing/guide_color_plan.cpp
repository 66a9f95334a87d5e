/*
 * Builds the simple guide-color plan for chords whose semantic contract requires a root, third and
 * seventh and requires no tension or fifth: the root in the bass, the third and seventh as the two
 * guide tones, and the third again an octave up on top. Any other chord gets no plan.
 */
#include "voicing/guide_color_plan.hpp"

#include <cstdint>
#include <limits>
#include <vector>

#include "theory/voicing_semantic_contract.hpp"
#include "voicing/chord_tones.hpp"

namespace tonquill {
namespace {

// Records of the category that are not required are passed over; the first required one is
// returned.
ChordToneRecord const* firstRequired(std::vector<ChordToneRecord> const& records,
                                     std::uint8_t category) {
    for (auto const& record : records) {
        if (record.category == category && record.required) return &record;
    }
    return nullptr;
}

// An octave above without signed overflow for absurd intervals.
std::int32_t octaveAbove(std::int32_t interval) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // An interval of 4 gives 16; anything above the maximum less 12 clamps to the maximum.
    return interval > kMax - 12 ? kMax : interval + 12;
}

PlanTone planTone(StyleLaneRole lane, ToneSemantic semantic, int semitone, bool required,
                  bool anchored) {
    PlanTone tone;
    tone.lane = lane;
    tone.semantic = semantic;
    tone.semitone = semitone;
    tone.required = required;
    tone.anchored = anchored;
    return tone;
}

}  // namespace

std::optional<HarmonicPlan> buildGuideColorSimplePlan(Chord const& chord) {
    auto const records = toneRecordsFromContract(deriveVoicingSemanticContract(chord.quality));
    ChordToneRecord const* root = firstRequired(records, kToneCategoryRoot);
    ChordToneRecord const* third = firstRequired(records, kToneCategoryThird);
    ChordToneRecord const* seventh = firstRequired(records, kToneCategorySeventh);
    // All three required tones must exist, or the chord has no simple plan.
    if (seventh == nullptr || root == nullptr || third == nullptr) return std::nullopt;
    // Tensions and altered fifths belong to the descriptor plans; the perfect fifth is never
    // required.
    if (firstRequired(records, kToneCategoryTension) != nullptr ||
        firstRequired(records, kToneCategoryFifth) != nullptr) {
        return std::nullopt;
    }

    HarmonicPlan plan;
    plan.name = "guide-color-simple";
    plan.style = VoicingStyle::GuideColor;
    plan.priority = 59.0;
    plan.tensionOnTop = true;
    plan.twoHanded = true;
    plan.tones.reserve(4);
    plan.tones.push_back(planTone(StyleLaneRole::Bass, root->semantic, root->interval, true, true));
    plan.tones.push_back(
        planTone(StyleLaneRole::GuidePrimary, third->semantic, third->interval, true, false));
    plan.tones.push_back(
        planTone(StyleLaneRole::GuideSecondary, seventh->semantic, seventh->interval, true, false));
    // The top doubling is anchored but not required.
    plan.tones.push_back(
        planTone(StyleLaneRole::Top, third->semantic, octaveAbove(third->interval), false, true));
    // For a third at 4 and a seventh at 11 the tones come out at 0, 4, 11 and 16.
    sortPlanTones(plan.tones);
    return plan;
}

}  // namespace tonquill
