// Dense hand-built trigger rows shared by the performance benchmarks: 16 rhythm steps of 16
// notes with 8 strummed pages, the densest row a compiled plan can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tonquill/document/project_document.hpp"
#include "tonquill/performance/resolved_performance_plan.hpp"

namespace tonquill::bench {

// Builds the trigger rows and plans the performance benchmarks run on by hand, without the
// compiler. densePage fills one gesture page, denseRhythmRow fills a rhythmic chord row whose
// steps each carry eight pages of their own, densePlan repeats that row for every slot, and
// chordDocument gives a matching progression. Callers must keep note counts within the page and
// step arrays and step counts within the row's step array.
inline TriggerGesturePage densePage(std::size_t notes, std::size_t rotation) {
    TriggerGesturePage page;
    page.noteCount = static_cast<std::uint8_t>(notes);
    for (std::size_t i = 0; i < notes; ++i) {
        // Pitches climb by three from 36, so 16 notes reach 36 + 45 = 81.
        page.pitch[i] = static_cast<std::uint8_t>(36 + 3 * i);
        // Offsets rotate with the page: with 16 notes and rotation 1, note 0 gets 1/16 and note 15
        // wraps to 0, so each page strums in a different order.
        page.offsetMultiplier[i] = static_cast<double>((i + rotation) % notes) / static_cast<double>(notes);
        // Velocity multipliers run from 0.7 up to 1.0 across 16 notes.
        page.velocityMultiplier[i] = 0.7 + 0.02 * static_cast<double>(i);
    }
    return page;
}

// noteLength 0.25 ties the last step of each slot to the first of the next under legato.
inline TriggerRow denseRhythmRow(std::size_t steps, std::size_t notes, double slotBeats, double noteLength) {
    TriggerRow row;
    row.chord = 1;
    row.rhythmic = 1;
    row.pageCount = 8;
    for (std::size_t p = 0; p < 8; ++p) row.pages[p] = densePage(notes, p);
    row.timing.start = row.timing.mid = row.timing.end = 0.002;
    row.stepCount = static_cast<std::uint8_t>(steps);
    row.rhythmCycleBeats = 4.0;
    row.slotDurationBeats = slotBeats;
    row.velocity = 100;
    for (std::size_t k = 0; k < steps; ++k) {
        TriggerRhythmStep& step = row.steps[k];
        // Steps split the 4-beat cycle evenly: with 16 steps, step k falls on beat k/4.
        step.beat = 4.0 * static_cast<double>(k) / static_cast<double>(steps);
        step.noteCount = static_cast<std::uint8_t>(notes);
        step.pageCount = 8;
        for (std::size_t i = 0; i < notes; ++i) {
            step.pitch[i] = static_cast<std::uint8_t>(36 + 3 * i);
            step.duration[i] = noteLength;
            step.velocityScale[i] = 0.8;
        }
        // Rotation adds the step index, so page 2 of step 3 rotates by 5 and neighbouring steps
        // differ.
        for (std::size_t p = 0; p < 8; ++p) step.pages[p] = densePage(notes, p + k);
    }
    return row;
}

inline ResolvedPerformancePlan densePlan(std::size_t slots, bool legato) {
    ResolvedPerformancePlan plan;
    // Every slot gets the same 16-step, 16-note row with 4-beat slots and 0.25-beat notes; 128
    // slots give a 512-beat phrase.
    plan.rows.assign(slots, denseRhythmRow(16, 16, 4.0, 0.25));
    plan.phraseLengthBeats = 4.0 * static_cast<double>(slots);
    plan.rhythmEnabled = true;
    plan.retriggerOnBlock = true;
    plan.legato = legato;
    return plan;
}

inline ProjectDocument chordDocument(std::size_t slots) {
    auto progression = std::make_shared<ProgressionSection>();
    for (std::size_t i = 0; i < slots; ++i) {
        DocumentSlot slot;
        // Odd slots get Dm9 and even slots G13.
        slot.chord.original = i % 2 ? "Dm9" : "G13";
        progression->slots.push_back(slot);
    }
    ProjectDocument document;
    // Only the schema version and progression are set; every other section keeps its default.
    document.schemaVersion = 15;
    document.progression = progression;
    return document;
}

}  // namespace tonquill::bench
