// PerformancePlanCompiler::lowerTriggerProgram: copies a plan's rows into a new trigger program.
#include <algorithm>

#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/performance/trigger_program.hpp"

namespace tonquill {

LoweredTriggerProgram PerformancePlanCompiler::lowerTriggerProgram(ResolvedPerformancePlan const& plan,
                                                                   std::uint64_t generation) const {
    LoweredTriggerProgram lowered{std::make_unique<TriggerProgram>(), {}};
    TriggerProgram& program = *lowered.program;
    program.schemaVersion = kTriggerProgramSchemaVersion;
    program.generation = generation;
    program.enabled = !plan.rows.empty();
    program.rhythmEnabled = plan.rhythmEnabled;
    program.retriggerOnBlock = plan.retriggerOnBlock;
    program.legato = plan.legato;
    program.phraseLengthBeats = plan.phraseLengthBeats;
    if (plan.rows.size() > kMaxTriggerRows) {
        lowered.error = "Resolved performance plan exceeds the trigger row limit";
        program.enabled = false;
        return lowered;
    }
    std::copy(plan.rows.begin(), plan.rows.end(), program.rows.begin());
    return lowered;
}

}  // namespace tonquill
