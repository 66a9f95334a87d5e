// The compiled, playback-ready performance of one revision: one trigger row per slot. Built by
// PerformancePlanCompiler::compileRows; read by the renderers, the trigger program and the session.
#pragma once

#include <vector>

#include "tonquill/performance/trigger_row.hpp"

namespace tonquill {

struct ResolvedPerformancePlan {
    std::vector<TriggerRow> rows;   // one per progression slot, at most kMaxTriggerRows
    double phraseLengthBeats = 0.0; // sum of every slot's duration, rests included
    bool rhythmEnabled = false;     // whether rhythm steps were compiled
    bool retriggerOnBlock = false;  // rhythm restarts at each slot
    bool legato = false;            // same-pitch notes are tied across slot boundaries
};

}  // namespace tonquill
