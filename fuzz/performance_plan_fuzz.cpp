// Fuzzes row compilation and the phrase walk with arbitrary slots, rhythm sections and voicings
// ({"slots": [...], "rhythm": {...}, "voicings": [[...]...], "rhythmEnabled": bool}): every
// accepted plan must keep the row invariants, and walking it must end within the phrase bound.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/document_slot.hpp"
#include "tonquill/document/json_read.hpp"
#include "tonquill/document/project_document.hpp"
#include "tonquill/document/rhythm_section.hpp"
#include "tonquill/performance/hit_expansion.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"

namespace {

using namespace tonquill;

// Each page must hold noteCount notes, between 1 and kMaxTriggerNotes, with distinct pitches no
// higher than 127. The duplicate check is quadratic in the note count.
void checkPage(TriggerGesturePage const& page, std::size_t noteCount) {
    if (page.noteCount != noteCount || noteCount == 0 || noteCount > kMaxTriggerNotes) std::abort();
    for (std::size_t i = 0; i < noteCount; ++i) {
        if (page.pitch[i] > 127) std::abort();
        for (std::size_t j = 0; j < i; ++j) {
            if (page.pitch[j] == page.pitch[i]) std::abort();
        }
    }
}

void checkPlan(ResolvedPerformancePlan const& plan, std::size_t slotCount) {
    // Each slot gives exactly one row. The negated comparison also aborts when phraseLengthBeats
    // is NaN.
    if (plan.rows.size() != slotCount || !(plan.phraseLengthBeats <= kMaxPhraseLengthBeats)) std::abort();
    for (TriggerRow const& row : plan.rows) {
        // A row with chord 0 must be empty, with no pages and no steps.
        if (row.chord == 0) {
            if (row.pageCount != 0 || row.stepCount != 0) std::abort();
            continue;
        }
        if (row.pageCount < 1 || row.pageCount > kMaxTriggerPages || row.stepCount > kMaxTriggerSteps) std::abort();
        // Every page of a row must have the note count of its first page.
        for (std::size_t p = 0; p < row.pageCount; ++p) checkPage(row.pages[p], row.pages[0].noteCount);
        for (std::size_t k = 0; k < row.stepCount; ++k) {
            TriggerRhythmStep const& step = row.steps[k];
            // Step beats must rise by more than kBeatEpsilon each time; the negated comparison
            // also aborts on NaN.
            if (k > 0 && !(step.beat > row.steps[k - 1].beat + kBeatEpsilon)) std::abort();
            // Each step has as many pages as its row, and those pages are checked against the
            // step's own note count.
            if (step.pageCount != row.pageCount) std::abort();
            for (std::size_t p = 0; p < step.pageCount; ++p) checkPage(step.pages[p], step.noteCount);
        }
    }
}

// Called for each note the walk reports. It aborts unless velocity is 1 to 127 and the span has
// positive length, counts the note into the size_t behind context, and always returns true.
bool countNote(void* context, PerformanceNoteSpan const& span) noexcept {
    if (span.velocity < 1 || span.velocity > 127 || !(span.end > span.start)) std::abort();
    ++*static_cast<std::size_t*>(context);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // Starts from the initial document, so only the progression and the rhythm come from the
    // input.
    ProjectDocument document = makeInitialProjectDocument();
    ResolvedVoicings voicings;
    bool rhythmEnabled = true;
    // at throws when slots, rhythm or voicings is missing, and any json exception ends the run
    // quietly.
    try {
        nlohmann::json const input = nlohmann::json::parse(data, data + size);
        auto progression = std::make_shared<ProgressionSection>();
        for (nlohmann::json const& slot : input.at("slots")) progression->slots.push_back(documentSlotFromJson(slot));
        document.progression = std::move(progression);
        document.rhythm = rhythmSectionFromJson(input.at("rhythm"));
        for (nlohmann::json const& notes : input.at("voicings")) {
            ResolvedVoicingEntry entry;
            for (nlohmann::json const& note : notes) entry.notes.push_back(readJsonInt32(note));
            voicings.entries.push_back(std::move(entry));
        }
        // rhythmEnabled is true when the key is absent.
        rhythmEnabled = input.value("rhythmEnabled", true);
    } catch (nlohmann::json::exception const&) {
        return 0;
    } catch (std::runtime_error const&) {
        return 0;  // the slot reader's own messages
    }

    ResolvedPerformancePlan plan;
    try {
        // A runtime_error from the compiler counts as a refused plan, not a broken property.
        plan = PerformancePlanCompiler{}.compileRows(document, {"fifths", true, true}, voicings, rhythmEnabled);
    } catch (std::runtime_error const&) {
        return 0;
    }
    checkPlan(plan, document.progression->slots.size());
    // An empty plan, or one whose phrase is no longer than kBeatEpsilon, has nothing to walk.
    if (plan.rows.empty() || !(plan.phraseLengthBeats > kBeatEpsilon)) return 0;
    std::size_t notes = 0;
    // Each note reaches countNote with notes as its context, and the walk is given the plan's
    // phrase length.
    visitRhythmicPhrase(plan.rows.data(), plan.rows.size(), nullptr, false, plan.retriggerOnBlock, nullptr, 0, -1, 0,
                        &notes, countNote, plan.phraseLengthBeats);
    return 0;
}
