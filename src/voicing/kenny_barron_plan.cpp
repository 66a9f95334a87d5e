/*
 * Builds the kenny-barron plan from a chord's semantic contract: the root in the bass, a fifth and
 * a ninth-kind colour low in support, the third and seventh an octave up as guide tones, and the
 * required upper tensions between them. A required root, third and seventh are needed. No plan is
 * made when the counted tones would reach seven, and a plain fifth is left out when six are
 * already counted. The tones are sorted before the plan is returned.
 */
#include "voicing/kenny_barron_plan.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "theory/voicing_semantic_contract.hpp"
#include "voicing/chord_tones.hpp"

namespace tonquill {
namespace {

using Records = std::vector<ChordToneRecord>;

ChordToneRecord const* firstRequired(Records const& records, std::uint8_t category) {
    for (auto const& record : records) {
        if (record.category == category && record.required) return &record;
    }
    return nullptr;
}

bool isNinthKind(ToneSemantic semantic) {
    return semantic == ToneSemantic::flat9 || semantic == ToneSemantic::ninth ||
           semantic == ToneSemantic::sharp9;
}

bool isUpperTension(ToneSemantic semantic) {
    return semantic == ToneSemantic::eleventh || semantic == ToneSemantic::sharp11 ||
           semantic == ToneSemantic::flat13 || semantic == ToneSemantic::thirteenth;
}

// The first required fifth that is not perfect; it always enters the plan, required and anchored.
ChordToneRecord const* alteredFifth(Records const& records) {
    for (auto const& record : records) {
        if (record.category == kToneCategoryFifth && record.required &&
            record.semantic != ToneSemantic::perfect5) {
            return &record;
        }
    }
    return nullptr;
}

// Any other fifth first, whatever its flag; else the last perfect fifth.
ChordToneRecord const* plainFifth(Records const& records) {
    ChordToneRecord const* lastPerfect = nullptr;
    for (auto const& record : records) {
        if (record.category != kToneCategoryFifth) continue;
        if (record.semantic != ToneSemantic::perfect5) return &record;
        lastPerfect = &record;
    }
    return lastPerfect;
}

ChordToneRecord const* colourTone(Records const& records) {
    // A required ninth-kind tension wins; otherwise the first ninth-kind one, required or not.
    ChordToneRecord const* anyNinth = nullptr;
    for (auto const& record : records) {
        if (record.category != kToneCategoryTension || !isNinthKind(record.semantic)) continue;
        if (record.required) return &record;
        if (anyNinth == nullptr) anyNinth = &record;
    }
    return anyNinth;
}

// An octave above without signed overflow for absurd intervals.
std::int32_t octaveAbove(std::int32_t interval) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    return interval > kMax - 12 ? kMax : interval + 12;
}

PlanTone planTone(StyleLaneRole lane, ChordToneRecord const& record, std::int32_t semitone,
                  bool required, bool anchored) {
    PlanTone tone;
    tone.lane = lane;
    tone.semantic = record.semantic;
    tone.semitone = semitone;
    tone.required = required;
    tone.anchored = anchored;
    return tone;
}

}  // namespace

std::optional<HarmonicPlan> buildKennyBarronPlan(Chord const& chord) {
    Records const records = toneRecordsFromContract(deriveVoicingSemanticContract(chord.quality));
    // An empty contract gives no plan.
    if (records.empty()) return std::nullopt;
    ChordToneRecord const* root = firstRequired(records, kToneCategoryRoot);
    ChordToneRecord const* third = firstRequired(records, kToneCategoryThird);
    ChordToneRecord const* seventh = firstRequired(records, kToneCategorySeventh);
    if (seventh == nullptr || root == nullptr || third == nullptr) return std::nullopt;

    ChordToneRecord const* altered = alteredFifth(records);
    // A plain fifth is looked for only when there is no altered fifth.
    ChordToneRecord const* plain = altered == nullptr ? plainFifth(records) : nullptr;
    ChordToneRecord const* colour = colourTone(records);

    // At most six counted tones fit, so the upper tensions live in a fixed buffer; the records
    // ascend by interval, so they are collected already in ascending order.
    std::array<ChordToneRecord const*, 4> uppers{};
    // Counting starts at three, so at most three upper tensions are accepted before a fourth would
    // make seven and end the build; the four slots never overflow.
    std::size_t upperCount = 0;
    // Root, third and seventh, plus the altered fifth and the colour tone when present.
    std::size_t count = 3 + (altered != nullptr ? 1 : 0) + (colour != nullptr ? 1 : 0);
    for (auto const& record : records) {
        if (record.category != kToneCategoryTension || !record.required ||
            !isUpperTension(record.semantic)) {
            continue;
        }
        // An upper tension at the colour's interval is skipped, so that interval is not voiced
        // twice.
        if (colour != nullptr && record.interval == colour->interval) continue;
        // With an altered fifth and a colour the count starts at 5: one upper tension makes 6, a
        // second makes 7 and the chord gets no plan.
        if (++count >= 7) return std::nullopt;
        uppers[upperCount++] = &record;
    }
    // count is at most 6 here, so the plain fifth fits only below six; a colour and two upper
    // tensions already reach six and drop it.
    bool const usePlain = altered == nullptr && plain != nullptr && count != 6;

    HarmonicPlan plan;
    plan.name = "kenny-barron";
    plan.style = VoicingStyle::KennyBarron;
    plan.priority = 60.0;
    plan.tensionOnTop = false;
    plan.twoHanded = true;
    plan.tones.reserve(count + 1);
    plan.tones.push_back(planTone(StyleLaneRole::Bass, *root, root->interval, true, true));
    if (altered != nullptr) {
        plan.tones.push_back(
            planTone(StyleLaneRole::SupportLow, *altered, altered->interval, true, true));
    } else if (usePlain) {
        plan.tones.push_back(
            planTone(StyleLaneRole::SupportLow, *plain, plain->interval, false, true));
    }
    if (colour != nullptr) {
        plan.tones.push_back(
            planTone(StyleLaneRole::SupportLow, *colour, colour->interval, colour->required, true));
    }
    plan.tones.push_back(
        planTone(StyleLaneRole::GuidePrimary, *third, octaveAbove(third->interval), true, false));
    for (std::size_t i = 0; i < upperCount; ++i) {
        // The first upper tension takes the Color lane; any later ones take Inner.
        StyleLaneRole const lane = i == 0 ? StyleLaneRole::Color : StyleLaneRole::Inner;
        plan.tones.push_back(planTone(lane, *uppers[i], uppers[i]->interval, true, false));
    }
    // The seventh is placed an octave up, like the third, so both guide tones sit above the low
    // support.
    plan.tones.push_back(planTone(StyleLaneRole::GuideSecondary, *seventh,
                                  octaveAbove(seventh->interval), true, false));
    sortPlanTones(plan.tones);
    return plan;
}

}  // namespace tonquill
