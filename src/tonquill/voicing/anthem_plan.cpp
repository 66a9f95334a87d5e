/*
 * Builds the anthem voicing plan from a voicing contract. One scan picks the first required root,
 * third and seventh, splits fifths into required and plain, and counts required tensions. The plan
 * then stacks the bass root an octave down, the third, a required fifth, the seventh and the
 * tensions, with the highest tension on top. Doublings are offered in order of preference and
 * added until six tones stand, skipping semitones already present. A plan short of the contract's
 * tone count plus two is rejected.
 */
#include "tonquill/voicing/anthem_plan.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tonquill {
namespace {

// A contract semantic outside the named roles reads as the root.
ToneSemantic recordSemantic(ToneSemantic semantic) {
    // Values 1-17 are the named semantics other than root; 0 and anything out of that range record
    // as root.
    auto const value = static_cast<unsigned>(semantic);
    return value >= 1 && value <= 17 ? semantic : ToneSemantic::root;
}

// Linear scan over the plan's tones.
bool semitonePresent(std::vector<PlanTone> const& tones, std::int32_t semitone) {
    for (PlanTone const& tone : tones) {
        if (tone.semitone == semitone) return true;
    }
    return false;
}

// Six tones is both the cap for doublings and the most the final size check ever demands.
constexpr std::size_t kFullSize = 6;

}  // namespace

std::optional<HarmonicPlan> buildAnthemPlan(VoicingSemanticContract const& contract, bool dense) {
    SemanticTone const* root = nullptr;
    SemanticTone const* third = nullptr;
    SemanticTone const* seventh = nullptr;
    SemanticTone const* requiredFifth = nullptr;
    SemanticTone const* plainFifth = nullptr;
    std::size_t tensionCount = 0;
    std::size_t requiredCount = 0;
    // Keeps the first matching tone per slot, so with an ascending contract each slot holds the
    // lowest tone of its category.
    auto firstOf = [](SemanticTone const*& slot, SemanticTone const& tone) {
        if (slot == nullptr) slot = &tone;
    };
    for (SemanticTone const& tone : contract.tones) {
        // Counts required tones other than the root; the dense variant reads this to decide on a
        // root doubling.
        if (tone.category != kToneCategoryRoot && tone.required) ++requiredCount;
        switch (tone.category) {
            case kToneCategoryRoot:
                if (tone.required) firstOf(root, tone);
                break;
            case kToneCategoryThird:
                if (tone.required) firstOf(third, tone);
                break;
            case kToneCategorySeventh:
                if (tone.required) firstOf(seventh, tone);
                break;
            case kToneCategoryFifth:
                // An optional fifth goes to the plain slot, which is used only as a doubling; a
                // required one, such as a flat5, becomes a chord tone.
                firstOf(tone.required ? requiredFifth : plainFifth, tone);
                break;
            case kToneCategoryTension:
                if (tone.required) ++tensionCount;
                break;
            default: break;
        }
    }
    // Without a root or a third there is nothing to build on. A power chord with intervals 0 and 7
    // has no third and yields no plan.
    if (root == nullptr || third == nullptr) return std::nullopt;
    // The bass sits an octave under the root and the top doubling an octave over the third; a
    // chord whose tones reach that close to the 32-bit limits cannot be placed.
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // This guard keeps the root->interval - 12 and third->interval + 12 below from overflowing.
    if (root->interval < kMin + 12 || third->interval > kMax - 12) return std::nullopt;

    HarmonicPlan plan;
    plan.name = dense ? "anthem-dense" : "anthem-full";
    plan.style = VoicingStyle::Anthem;
    plan.priority = 60.0;
    plan.tensionOnTop = true;
    plan.twoHanded = true;
    // Room for the four fixed lanes plus the tensions, but never less than six.
    plan.tones.reserve(std::max<std::size_t>(4 + tensionCount, kFullSize));

    ToneSemantic const thirdSemantic = recordSemantic(third->semantic);
    // The bass is the root an octave down. The fourth argument is true for contract tones and
    // false for the doublings offered later.
    plan.tones.push_back(
        makePlanTone(StyleLaneRole::Bass, recordSemantic(root->semantic), root->interval - 12, true, true));
    plan.tones.push_back(makePlanTone(StyleLaneRole::GuidePrimary, thirdSemantic, third->interval, true, false));
    if (requiredFifth != nullptr) {
        plan.tones.push_back(makePlanTone(StyleLaneRole::Inner, recordSemantic(requiredFifth->semantic),
                                      requiredFifth->interval, true, false));
    }
    if (seventh != nullptr) {
        plan.tones.push_back(makePlanTone(StyleLaneRole::GuideSecondary, recordSemantic(seventh->semantic),
                                      seventh->interval, true, false));
    }
    if (tensionCount > 0) {
        // Tensions are appended after the fixed lanes so the sort below touches only them.
        auto const firstTension = static_cast<std::ptrdiff_t>(plan.tones.size());
        for (SemanticTone const& tone : contract.tones) {
            if (tone.category == kToneCategoryTension && tone.required) {
                plan.tones.push_back(
                    makePlanTone(StyleLaneRole::Color, recordSemantic(tone.semantic), tone.interval, true, false));
            }
        }
        auto const begin = plan.tones.begin() + firstTension;
        auto const bySemitone = [](PlanTone const& a, PlanTone const& b) { return a.semitone < b.semitone; };
        // The contract lists tensions ascending already; sorting is only a safeguard.
        if (!std::is_sorted(begin, plan.tones.end(), bySemitone)) {
            std::stable_sort(begin, plan.tones.end(), bySemitone);
        }
        // After sorting, the last tension is the highest and takes the Top lane. Without tensions,
        // only the third doubling can take Top.
        plan.tones.back().lane = StyleLaneRole::Top;
    }

    // Doublings in order of preference; the two variants differ only in what they offer.
    std::array<PlanTone, 4> doublings;
    // Either variant makes at most four offers, matching the array size.
    std::size_t doublingCount = 0;
    auto offer = [&](StyleLaneRole lane, ToneSemantic semantic, std::int32_t semitone, bool anchored) {
        doublings[doublingCount++] = makePlanTone(lane, semantic, semitone, false, anchored);
    };
    if (!dense) {
        offer(StyleLaneRole::Inner, ToneSemantic::root, 0, true);
        if (plainFifth != nullptr) {
            offer(StyleLaneRole::Color, recordSemantic(plainFifth->semantic), plainFifth->interval, false);
        }
    } else {
        if (plainFifth != nullptr) {
            offer(StyleLaneRole::Inner, recordSemantic(plainFifth->semantic), plainFifth->interval, false);
        }
        // Dense plans double the root only when fewer than four non-root tones are required.
        if (requiredCount < 4) offer(StyleLaneRole::Inner, ToneSemantic::root, 0, true);
    }
    offer(StyleLaneRole::Color, ToneSemantic::root, 12, true);
    // Both variants end by offering the root and the third an octave up.
    offer(StyleLaneRole::Top, thirdSemantic, third->interval + 12, false);

    // Offers are taken in order; each is skipped when its semitone already sounds, and none is
    // added once six tones stand.
    for (std::size_t i = 0; i < doublingCount; ++i) {
        if (plan.tones.size() >= kFullSize) break;
        if (semitonePresent(plan.tones, doublings[i].semitone)) continue;
        plan.tones.push_back(doublings[i]);
    }

    // min(toneCount + 2, 6), written so a huge count cannot wrap.
    std::uint64_t const needed = contract.toneCount >= kFullSize - 2 ? kFullSize : contract.toneCount + 2;
    // A plan that ends short of the needed count is rejected rather than returned thin.
    if (plan.tones.size() < needed) return std::nullopt;
    // Final ordering of the tones is left to sortPlanTones.
    sortPlanTones(plan.tones);
    return plan;
}

std::optional<HarmonicPlan> buildAnthemPlan(Chord const& chord, bool dense) {
    // Only the chord's quality feeds the contract; its bass is not used here.
    return buildAnthemPlan(deriveVoicingSemanticContract(chord.quality), dense);
}

}  // namespace tonquill
