/*
 * Builds the kenny-barron open plan from the semantic contract of the chord's quality. The helpers
 * pick the low support tones: a required altered fifth, or else a plain fifth, plus a ninth-kind
 * colour tone. buildKennyBarronPlan counts notes as it collects the required upper tensions. It
 * declines past six counted notes and drops the plain fifth at six. It then places third and
 * seventh an octave up.
 */
#include "tonquill/voicing/kenny_barron_plan.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "tonquill/theory/voicing_semantic_contract.hpp"
#include "tonquill/voicing/chord_tones.hpp"

namespace tonquill {
namespace {

using Records = std::vector<ChordToneRecord>;

bool isNinthKind(ToneSemantic semantic) {
    return semantic == ToneSemantic::flat9 || semantic == ToneSemantic::ninth ||
           semantic == ToneSemantic::sharp9;
}

bool isUpperTension(ToneSemantic semantic) {
    return semantic == ToneSemantic::eleventh || semantic == ToneSemantic::sharp11 ||
           semantic == ToneSemantic::flat13 || semantic == ToneSemantic::thirteenth;
}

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
    ChordToneRecord const* anyNinth = nullptr;
    for (auto const& record : records) {
        if (record.category != kToneCategoryTension || !isNinthKind(record.semantic)) continue;
        // A required flat9, ninth or sharp9 wins. Otherwise the first optional one is taken, so
        // the colour may be unrequired.
        if (record.required) return &record;
        if (anyNinth == nullptr) anyNinth = &record;
    }
    return anyNinth;
}

}  // namespace

std::optional<HarmonicPlan> buildKennyBarronPlan(Chord const& chord) {
    Records const records = toneRecordsFromContract(deriveVoicingSemanticContract(chord.quality));
    if (records.empty()) return std::nullopt;
    ChordToneRecord const* root = firstRequiredTone(records, kToneCategoryRoot);
    ChordToneRecord const* third = firstRequiredTone(records, kToneCategoryThird);
    ChordToneRecord const* seventh = firstRequiredTone(records, kToneCategorySeventh);
    if (seventh == nullptr || root == nullptr || third == nullptr) return std::nullopt;

    ChordToneRecord const* altered = alteredFifth(records);
    // The plain fifth is looked up only when there is no altered fifth, since either one takes the
    // support-low slot.
    ChordToneRecord const* plain = altered == nullptr ? plainFifth(records) : nullptr;
    ChordToneRecord const* colour = colourTone(records);

    // At most six counted tones fit, so the upper tensions live in a fixed buffer; the records
    // ascend by interval, so they are collected already in ascending order.
    std::array<ChordToneRecord const*, 4> uppers{};
    std::size_t upperCount = 0;
    // Root, third and seventh are always counted. The plain fifth is left out of the count because
    // it is the tone dropped to stay within six.
    std::size_t count = 3 + (altered != nullptr ? 1 : 0) + (colour != nullptr ? 1 : 0);
    for (auto const& record : records) {
        if (record.category != kToneCategoryTension || !record.required ||
            !isUpperTension(record.semantic)) {
            continue;
        }
        if (colour != nullptr && record.interval == colour->interval) continue;
        // count starts at 3 or more, so at most three uppers are stored before the next one
        // reaches 7. That keeps the four-slot buffer in range.
        if (++count >= 7) return std::nullopt;
        uppers[upperCount++] = &record;
    }
    // At six counted tones there is no room for the plain fifth. For example, root, third,
    // seventh, a colour and two uppers reach 6, so the fifth is dropped.
    bool const usePlain = altered == nullptr && plain != nullptr && count != 6;

    HarmonicPlan plan;
    plan.name = "kenny-barron";
    plan.style = VoicingStyle::KennyBarron;
    plan.priority = 60.0;
    plan.tensionOnTop = false;
    plan.twoHanded = true;
    // count + 1 leaves room for the plain fifth when it is used.
    plan.tones.reserve(count + 1);
    plan.tones.push_back(makePlanTone(StyleLaneRole::Bass, root->semantic, root->interval, true, true));
    if (altered != nullptr) {
        plan.tones.push_back(
            makePlanTone(StyleLaneRole::SupportLow, altered->semantic, altered->interval, true, true));
    } else if (usePlain) {
        plan.tones.push_back(
            makePlanTone(StyleLaneRole::SupportLow, plain->semantic, plain->interval, false, true));
    }
    if (colour != nullptr) {
        plan.tones.push_back(
            makePlanTone(StyleLaneRole::SupportLow, colour->semantic, colour->interval, colour->required, true));
    }
    plan.tones.push_back(
        makePlanTone(StyleLaneRole::GuidePrimary, third->semantic, octaveAboveSaturating(third->interval), true, false));
    for (std::size_t i = 0; i < upperCount; ++i) {
        // The first upper tension takes the colour lane and later ones take the inner lane.
        // Tensions keep their own intervals, so a thirteenth at 21 sits between third 16 and
        // seventh 22.
        StyleLaneRole const lane = i == 0 ? StyleLaneRole::Color : StyleLaneRole::Inner;
        plan.tones.push_back(makePlanTone(lane, uppers[i]->semantic, uppers[i]->interval, true, false));
    }
    plan.tones.push_back(makePlanTone(StyleLaneRole::GuideSecondary, seventh->semantic,
                                  octaveAboveSaturating(seventh->interval), true, false));
    // Worked example: root 0, third 4, optional fifth 7, seventh 10 and a required ninth 14 give
    // count 4 and tones 0, 7, 14, 16, 22.
    sortPlanTones(plan.tones);
    return plan;
}

}  // namespace tonquill
