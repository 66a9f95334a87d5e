#include "tonquill/performance/trigger_program.hpp"

#include "tonquill/performance/hit_expansion.hpp"

namespace tonquill {

std::unique_ptr<TriggerProgram> makeEmptyTriggerProgram() { return std::make_unique<TriggerProgram>(); }

void stripTriggerRhythm(TriggerProgram& program) noexcept {
    program.rhythmEnabled = false;
    for (auto& row : program.rows) {
        row.rhythmic = 0;
        row.stepCount = 0;
    }
}

bool visitRhythmicPerformancePhrase(TriggerProgram const& program, TriggerRow const* fixedRow,
                                    std::int32_t velocity, std::int32_t pageOverride, std::int64_t phraseIndex,
                                    void* context, PerformanceNoteVisitor visitor) noexcept {
    // A negative velocity becomes a huge unsigned one, which the walk refuses like any above 127.
    return visitRhythmicPhrase(program.rows.data(), program.rows.size(), nullptr, false, program.retriggerOnBlock,
                               fixedRow, static_cast<std::uint32_t>(velocity), pageOverride, phraseIndex, context,
                               visitor, program.phraseLengthBeats);
}

bool visitRhythmicPreviewPhrase(TriggerProgram const& program, TriggerRow const& row, double phraseLengthBeats,
                                std::int32_t velocity, std::int32_t pageOverride, std::int64_t phraseIndex,
                                void* context, PerformanceNoteVisitor visitor) noexcept {
    return visitRhythmicPhrase(&row, 1, nullptr, true, program.retriggerOnBlock, &row,
                               static_cast<std::uint32_t>(velocity), pageOverride, phraseIndex, context, visitor,
                               phraseLengthBeats);
}

}  // namespace tonquill
