// The session's rendering forwards over a kept revision: phrase, duration preview, lowering.
#include <cmath>
#include <stdexcept>

#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/session/document_session.hpp"

namespace tonquill {

// Renders from the document, settings and plan stored with the given revision, so a newer publish
// does not change the result.
RenderedPerformancePhrase DocumentSession::render(std::uint64_t revision, BassDisposition disposition) const {
    auto const resolved = require(revision);
    return PerformancePlanCompiler{}.renderPhrase(*resolved->document, *resolved->settings, *resolved->plan,
                                                  disposition);
}

RenderedPerformancePhrase DocumentSession::renderDurationPreview(std::uint64_t revision,
                                                                 SlotDurationPreviewEdits const& edits,
                                                                 BassDisposition disposition) const {
    // Starts from every slot's stored duration in slot order and overrides one entry per edit,
    // leaving the document untouched. Example: durations [1, 2, 1] and an edit of the second slot
    // to 0.5 give [1, 0.5, 1].
    auto const resolved = require(revision);
    auto const& slots = resolved->document->progression->slots;
    std::vector<double> durations;
    durations.reserve(slots.size());
    for (auto const& slot : slots) durations.push_back(slot.duration);
    for (auto const& [slotId, duration] : edits) {
        // The negated test also rejects NaN, so zero, negatives, NaN and infinities all throw.
        if (!std::isfinite(duration) || !(duration > 0.0)) {
            throw std::runtime_error("Preview slot duration is invalid");
        }
        std::size_t i = 0;
        while (i < slots.size() && !(slots[i].id && *slots[i].id == slotId)) ++i;
        if (i == slots.size()) throw std::runtime_error("Preview references an unknown slot ID");
        durations[i] = duration;
    }
    return PerformancePlanCompiler{}.renderPhrasePreview(*resolved->document, *resolved->settings, *resolved->plan,
                                                         durations, disposition);
}

std::unique_ptr<TriggerProgram> DocumentSession::lowerTriggerProgram(std::uint64_t revision,
                                                                     std::uint64_t generation, bool useRhythm) const {
    auto const resolved = require(revision);
    LoweredTriggerProgram lowered = PerformancePlanCompiler{}.lowerTriggerProgram(*resolved->plan, generation);
    // Rhythm is stripped only when a program was produced; a null program is returned as null.
    if (!useRhythm && lowered.program) stripTriggerRhythm(*lowered.program);
    return std::move(lowered.program);
}

}  // namespace tonquill
