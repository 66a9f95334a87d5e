/*
 * Builds the guide-colour simple plan from the semantic contract of the chord's quality. The root
 * goes in the bass, the third and seventh become guide tones, and the third is doubled an octave
 * up on top. The tones come back sorted by semitone and lane, ready for planShape.
 */
#include "tonquill/voicing/guide_color_plan.hpp"

#include <cstdint>
#include <vector>

#include "tonquill/theory/voicing_semantic_contract.hpp"
#include "tonquill/voicing/chord_tones.hpp"

namespace tonquill {

std::optional<HarmonicPlan> buildGuideColorSimplePlan(Chord const& chord) {
    auto const records = toneRecordsFromContract(deriveVoicingSemanticContract(chord.quality));
    // The third category also holds suspensions and the seventh category holds sixths, so sus and
    // sixth chords can qualify.
    ChordToneRecord const* root = firstRequiredTone(records, kToneCategoryRoot);
    ChordToneRecord const* third = firstRequiredTone(records, kToneCategoryThird);
    ChordToneRecord const* seventh = firstRequiredTone(records, kToneCategorySeventh);
    if (seventh == nullptr || root == nullptr || third == nullptr) return std::nullopt;
    // Tensions and altered fifths belong to the descriptor plans; the perfect fifth is never
    // required.
    if (firstRequiredTone(records, kToneCategoryTension) != nullptr ||
        firstRequiredTone(records, kToneCategoryFifth) != nullptr) {
        return std::nullopt;
    }

    HarmonicPlan plan;
    plan.name = "guide-color-simple";
    plan.style = VoicingStyle::GuideColor;
    plan.priority = 59.0;
    plan.tensionOnTop = true;
    plan.twoHanded = true;
    plan.tones.reserve(4);
    plan.tones.push_back(makePlanTone(StyleLaneRole::Bass, root->semantic, root->interval, true, true));
    plan.tones.push_back(
        makePlanTone(StyleLaneRole::GuidePrimary, third->semantic, third->interval, true, false));
    plan.tones.push_back(
        makePlanTone(StyleLaneRole::GuideSecondary, seventh->semantic, seventh->interval, true, false));
    plan.tones.push_back(
        makePlanTone(StyleLaneRole::Top, third->semantic, octaveAboveSaturating(third->interval), false, true));
    sortPlanTones(plan.tones);
    return plan;
}

}  // namespace tonquill
