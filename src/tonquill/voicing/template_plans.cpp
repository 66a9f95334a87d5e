#include "tonquill/voicing/template_plans.hpp"

#include <array>
#include <cstddef>
#include <limits>
#include <string>

namespace tonquill {
namespace {

// Candidate intervals of the chord-dependent kinds, in order of preference.
struct CandidateList {
    std::array<std::int32_t, 9> intervals;
    std::size_t count;
};

constexpr std::array<CandidateList, 17> kCandidates{{
    {{0}, 1},                                   // root (unconditional)
    {{5, 4, 3, 2}, 4},                          // third or suspension, fourth first
    {{4, 3}, 2},                                // third
    {{5, 2}, 2},                                // suspension
    {{11, 10}, 2},                              // seventh
    {{9}, 1},                                   // sixth
    {{7, 6, 8}, 3},                             // fifth
    {{14, 13, 15, 2}, 4},                       // ninth
    {{13, 15}, 2},                              // altered ninth
    {{18, 17, 5}, 3},                           // eleventh
    {{18}, 1},                                  // sharp eleventh
    {{21, 9}, 2},                               // thirteenth
    {{20, 8}, 2},                               // flat thirteenth
    {{18, 21, 20, 14, 13, 15, 17, 9, 5}, 9},    // any colour tone
    {{}, 0},                                    // upper tones: read from the chord
    {{12}, 1},                                  // root an octave up (unconditional)
    {{10, 11, 9, 7, 6, 8}, 6},                  // seventh, sixth or fifth
}};

bool isUnconditional(ToneRequestKind kind) {
    return kind == kToneRequestRoot || kind == kToneRequestRootAbove;
}

bool hasInterval(ChordToneAnalysis const& analysis, std::int32_t interval) {
    for (AnalyzedTone const& tone : analysis.tones) {
        if (tone.interval == interval) return true;
    }
    return false;
}

bool semitoneTaken(std::vector<PlanTone> const& tones, std::int32_t semitone) {
    for (PlanTone const& tone : tones) {
        if (tone.semitone == semitone) return true;
    }
    return false;
}

// Tries the candidates of one kind in order; appends the tone of the first accepted one.
// Every made tone took its semitone, so the plan's tones are the taken set.
bool fillFromKind(PlanTemplateSlot const& slot, ToneRequestKind kind, ChordToneAnalysis const& analysis,
                  std::vector<PlanTone>& tones) {
    auto tryCandidate = [&](std::int32_t interval) {
        std::int32_t const semitone = placePlanSemitone(interval, slot.octaveOffset);
        if (!slot.shareSemitone && semitoneTaken(tones, semitone)) return false;
        PlanTone tone;
        tone.lane = slot.lane;
        bool const octaveRoot = kind == kToneRequestRootAbove || interval == 12;
        tone.semantic = octaveRoot ? ToneSemantic::root : analyzedToneSemantic(interval);
        tone.semitone = semitone;
        tone.required = slot.required;
        tone.anchored = slot.anchored;
        tone.alternatives.assign(slot.kinds.begin(), slot.kinds.end());
        tones.push_back(std::move(tone));
        return true;
    };

    if (kind == kToneRequestUpper) {
        for (auto it = analysis.tones.rbegin(); it != analysis.tones.rend(); ++it) {
            if (it->interval >= 9 && tryCandidate(it->interval)) return true;
        }
        return false;
    }
    if (kind >= kCandidates.size()) return false;
    CandidateList const& list = kCandidates[kind];
    bool const unconditional = isUnconditional(kind);
    for (std::size_t i = 0; i < list.count; ++i) {
        std::int32_t const interval = list.intervals[i];
        if (!unconditional && !hasInterval(analysis, interval)) continue;
        if (tryCandidate(interval)) return true;
    }
    return false;
}

}  // namespace

HarmonicPlan buildTemplatePlan(PlanTemplate const& planTemplate, VoicingStyle style,
                               ChordToneAnalysis const& analysis) {
    HarmonicPlan plan;
    plan.name = std::string(planTemplate.name);
    plan.style = style;
    plan.priority = planTemplate.priority;
    plan.tensionOnTop = planTemplate.tensionOnTop;
    plan.twoHanded = planTemplate.twoHanded;
    plan.tones.reserve(planTemplate.slots.size());

    for (PlanTemplateSlot const& slot : planTemplate.slots) {
        bool filled = false;
        for (ToneRequestKind kind : slot.kinds) {
            if (fillFromKind(slot, kind, analysis, plan.tones)) {
                filled = true;
                break;
            }
        }
        if (!filled && slot.required) {
            plan.tones.clear();
            return plan;
        }
    }
    sortPlanTones(plan.tones);
    return plan;
}

std::int32_t placePlanSemitone(std::int32_t interval, std::int32_t octaveOffset) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (interval == 12) {
        // The octave is never folded; only an offset at the very top of the range could leave int32.
        std::int64_t const raised = static_cast<std::int64_t>(octaveOffset) + 12;
        return static_cast<std::int32_t>(raised > kMax ? kMax : raised);
    }
    // Fold by whole octaves into -12..36, in one step so far-off values cost nothing extra.
    std::int64_t value = static_cast<std::int64_t>(interval) + octaveOffset;
    if (value < -12) {
        value += ((-12 - value + 11) / 12) * 12;
    } else if (value > 36) {
        value -= ((value - 36 + 11) / 12) * 12;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace tonquill
