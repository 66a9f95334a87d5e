// Plan templates: fixed slot lists per style, filled from a chord-tone analysis into a
// HarmonicPlan. Called by the plan selection (last stage) and the style layer planner.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tonquill/voicing/chord_tones.hpp"
#include "tonquill/voicing/harmonic_plan.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

// Which kind of chord tone a slot asks for; each kind stands for an ordered candidate list.
// Values above kToneRequestSeventhSixthOrFifth have no candidates.
using ToneRequestKind = std::uint32_t;

inline constexpr ToneRequestKind kToneRequestRoot = 0;
inline constexpr ToneRequestKind kToneRequestThirdOrSuspension = 1;
inline constexpr ToneRequestKind kToneRequestThird = 2;
inline constexpr ToneRequestKind kToneRequestSuspension = 3;
inline constexpr ToneRequestKind kToneRequestSeventh = 4;
inline constexpr ToneRequestKind kToneRequestSixth = 5;
inline constexpr ToneRequestKind kToneRequestFifth = 6;
inline constexpr ToneRequestKind kToneRequestNinth = 7;
inline constexpr ToneRequestKind kToneRequestAlteredNinth = 8;
inline constexpr ToneRequestKind kToneRequestEleventh = 9;
inline constexpr ToneRequestKind kToneRequestSharpEleventh = 10;
inline constexpr ToneRequestKind kToneRequestThirteenth = 11;
inline constexpr ToneRequestKind kToneRequestFlatThirteenth = 12;
inline constexpr ToneRequestKind kToneRequestAnyColor = 13;
inline constexpr ToneRequestKind kToneRequestUpper = 14;
inline constexpr ToneRequestKind kToneRequestRootAbove = 15;
inline constexpr ToneRequestKind kToneRequestSeventhSixthOrFifth = 16;

struct PlanTemplateSlot {
    StyleLaneRole lane = StyleLaneRole::Bass;
    std::vector<ToneRequestKind> kinds;  // in order of preference
    std::int32_t octaveOffset = 0;
    bool required = false;       // an unfilled required slot makes the whole plan fail
    bool shareSemitone = false;  // may take a semitone an earlier slot already took
    bool anchored = true;
    friend bool operator==(PlanTemplateSlot const&, PlanTemplateSlot const&) = default;
};

struct PlanTemplate {
    std::string_view name;  // static text
    double priority = 0.0;
    bool tensionOnTop = false;
    bool twoHanded = false;
    std::vector<PlanTemplateSlot> slots;  // filled in this order
    friend bool operator==(PlanTemplate const&, PlanTemplate const&) = default;
};

// The style's templates in offering order; a style value outside the enumeration gets closed-core.
std::vector<PlanTemplate> planTemplatesForStyle(VoicingStyle style);
PlanTemplate closedCoreTemplate();

// A plan without tones means a required slot found nothing; callers drop it.
HarmonicPlan buildTemplatePlan(PlanTemplate const& planTemplate, VoicingStyle style,
                               ChordToneAnalysis const& analysis);

// Where an interval sits in a plan with the given octave offset (folded into -12..36 unless
// the interval is the octave itself).
std::int32_t placePlanSemitone(std::int32_t interval, std::int32_t octaveOffset);

}  // namespace tonquill
