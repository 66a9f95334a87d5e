// Harmonic plans: one way of voicing a chord in a style, as tones in lanes at semitones above
// the root, and planShape, which stacks the lanes into concrete offsets. Made by the plan builders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tonquill/voicing/chord_tones.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

struct PlanTone {
    StyleLaneRole lane = StyleLaneRole::Bass;
    ToneSemantic semantic = ToneSemantic::root;
    std::int32_t semitone = 0;
    bool required = false;
    bool anchored = false;
    std::vector<int> alternatives;  // kinds of the template slot that made the tone, else empty
    friend bool operator==(PlanTone const&, PlanTone const&) = default;
};

struct HarmonicPlan {
    std::string name;
    VoicingStyle style = VoicingStyle::Closed;
    std::vector<PlanTone> tones;
    double priority = 0.0;
    bool tensionOnTop = false;
    bool twoHanded = false;
    friend bool operator==(HarmonicPlan const&, HarmonicPlan const&) = default;
};

// Ascending semitone, then ascending lane.
// A plan tone without template alternatives, as the builders make them.
PlanTone makePlanTone(StyleLaneRole lane, ToneSemantic semantic, std::int32_t semitone, bool required,
                      bool anchored);
// interval + 12, held at the int32 maximum for absurd intervals.
std::int32_t octaveAboveSaturating(std::int32_t interval);

bool planToneLess(PlanTone const& a, PlanTone const& b);
void sortPlanTones(std::vector<PlanTone>& tones);
// Stacks low lanes, body, top and doublings in register order; ascending, no duplicates.
std::vector<int> planShape(HarmonicPlan const& plan);

}  // namespace tonquill
