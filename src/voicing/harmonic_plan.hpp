// Harmonic plans: one way of voicing a chord in a style, as tones in lanes at semitones above
// the root, and planShape, which stacks the lanes into concrete offsets. Made by the plan builders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "voicing/chord_tones.hpp"
#include "voicing/voicing_style.hpp"

namespace tonquill {

struct PlanTone {
    StyleLaneRole lane = StyleLaneRole::Bass;
    ToneSemantic semantic = ToneSemantic::root;
    std::int32_t semitone = 0;
    bool required = false;
    bool anchored = false;
    std::vector<int> alternatives;
};

struct HarmonicPlan {
    std::string name;
    VoicingStyle style = VoicingStyle::Closed;
    std::vector<PlanTone> tones;
    double priority = 0.0;
    bool tensionOnTop = false;
    bool twoHanded = false;
};

// Ascending semitone, then ascending lane.
bool planToneLess(PlanTone const& a, PlanTone const& b);
void sortPlanTones(std::vector<PlanTone>& tones);
std::vector<int> planShape(HarmonicPlan const& plan);

}  // namespace tonquill
