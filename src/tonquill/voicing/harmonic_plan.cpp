/*
 * Builds plan tones and turns a plan's lanes into an ascending set of semitone offsets. planShape
 * works on a copy of the tones. It lifts every upper-lane tone above the highest low-lane tone,
 * then lifts top and doubling tones above the highest body tone. It may drop a high top colour an
 * octave, and finally sorts the semitones and removes duplicates. The four lane predicates share a
 * single placement switch, placeOf.
 */
#include "tonquill/voicing/harmonic_plan.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "tonquill/voicing/style_definition.hpp"

namespace tonquill {
namespace {

std::uint32_t laneValue(StyleLaneRole lane) { return static_cast<std::uint32_t>(lane); }

// Where a lane sits in the stack. Every lane is named, so a new one fails to build until placed;
// a value outside the lanes is none of these.
enum class LanePlace { Low, Body, Top, Doubling, None };

LanePlace placeOf(StyleLaneRole lane) {
    switch (lane) {
        case StyleLaneRole::Bass:
        case StyleLaneRole::SupportLow: return LanePlace::Low;
        case StyleLaneRole::GuidePrimary:
        case StyleLaneRole::GuideSecondary:
        case StyleLaneRole::Inner:
        case StyleLaneRole::Color: return LanePlace::Body;
        case StyleLaneRole::Top: return LanePlace::Top;
        case StyleLaneRole::Doubling: return LanePlace::Doubling;
    }
    // Reached only for a value outside the enumerators. Such a tone belongs to no group, so it is
    // never lifted, but its semitone still enters the shape.
    return LanePlace::None;
}

bool isLowLane(StyleLaneRole lane) { return placeOf(lane) == LanePlace::Low; }
bool isUpperLane(StyleLaneRole lane) {
    LanePlace const place = placeOf(lane);
    // Doublings count as upper and as body, so both lifting passes can move them.
    return place == LanePlace::Body || place == LanePlace::Top || place == LanePlace::Doubling;
}
bool isBodyLane(StyleLaneRole lane) {
    LanePlace const place = placeOf(lane);
    return place == LanePlace::Body || place == LanePlace::Doubling;
}
bool isTopOrDoubling(StyleLaneRole lane) {
    LanePlace const place = placeOf(lane);
    return place == LanePlace::Top || place == LanePlace::Doubling;
}

// The smallest octave transposition of value that lies strictly above floor (at least one octave
// up). Worked in 64 bits so far-apart values cannot overflow.
std::int32_t liftAbove(std::int32_t value, std::int32_t floor) {
    std::int64_t const gap = static_cast<std::int64_t>(floor) - value;
    // Callers pass value <= floor, so the gap is never negative. Value 4 under floor 10: gap 6,
    // one octave, 16. Under floor 16: gap 12, two octaves, 28, because 16 itself is not strictly
    // above.
    std::int64_t const octaves = gap / 12 + 1;
    return static_cast<std::int32_t>(value + octaves * 12);
}

}  // namespace

PlanTone makePlanTone(StyleLaneRole lane, ToneSemantic semantic, std::int32_t semitone, bool required,
                      bool anchored) {
    PlanTone tone;
    tone.lane = lane;
    tone.semantic = semantic;
    tone.semitone = semitone;
    tone.required = required;
    tone.anchored = anchored;
    return tone;
}

std::int32_t octaveAboveSaturating(std::int32_t interval) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    return interval > kMax - 12 ? kMax : interval + 12;
}

bool planToneLess(PlanTone const& a, PlanTone const& b) {
    if (a.semitone != b.semitone) return a.semitone < b.semitone;
    // Ties on semitone fall back to the lane's enum value, so Bass sorts before Doubling.
    return laneValue(a.lane) < laneValue(b.lane);
}

void sortPlanTones(std::vector<PlanTone>& tones) {
    std::sort(tones.begin(), tones.end(), planToneLess);
}

std::vector<int> planShape(HarmonicPlan const& plan) {
    if (plan.tones.empty()) return {};
    std::vector<PlanTone> tones = plan.tones;

    std::optional<std::int32_t> low;
    for (PlanTone const& tone : tones) {
        // low is the highest bass or support-low semitone, so every upper tone must clear the
        // whole low group.
        if (isLowLane(tone.lane) && (!low || tone.semitone > *low)) low = tone.semitone;
    }
    if (low) {
        for (PlanTone& tone : tones) {
            if (isUpperLane(tone.lane) && tone.semitone <= *low) tone.semitone = liftAbove(tone.semitone, *low);
        }
    }

    // body starts at low, so when there are no body lanes, top and doubling tones must still clear
    // the low group.
    std::optional<std::int32_t> body = low;
    for (PlanTone const& tone : tones) {
        if (isBodyLane(tone.lane) && (!body || tone.semitone > *body)) body = tone.semitone;
    }
    if (body) {
        for (PlanTone& tone : tones) {
            if (isTopOrDoubling(tone.lane) && tone.semitone <= *body) {
                tone.semitone = liftAbove(tone.semitone, *body);
            }
        }
    }

    // Open voicings keep a lifted colour tone on top within reach of the hand.
    if (styleDefinition(plan.style).lowersHighTopColor) {
        for (PlanTone& tone : tones) {
            // This runs after lifting, so it also catches colours the passes pushed up: a top
            // ninth lifted from 14 to 26 comes back to 14.
            if (tone.lane == StyleLaneRole::Top && isColorSemantic(tone.semantic) && tone.semitone >= 20) {
                tone.semitone -= 12;
            }
        }
    }

    std::vector<int> shape;
    shape.reserve(tones.size());
    for (PlanTone const& tone : tones) shape.push_back(tone.semitone);
    std::sort(shape.begin(), shape.end());
    // Lane identity is lost here, so two lanes on one semitone give a single offset.
    shape.erase(std::unique(shape.begin(), shape.end()), shape.end());
    return shape;
}

}  // namespace tonquill
