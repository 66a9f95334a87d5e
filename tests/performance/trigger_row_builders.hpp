// Hand-made documents of chord/rest slots and plan rows for the renderer, label and player
// tests, so they do not depend on row compilation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tonquill/document/project_document.hpp"
#include "tonquill/performance/trigger_row.hpp"

namespace tonquill::testing {

// A slot text of "" is a chord with an empty text; "-" is a rest.
inline ProjectDocument documentOfSlots(std::vector<std::string> const& texts) {
    auto progression = std::make_shared<ProgressionSection>();
    for (auto const& text : texts) {
        DocumentSlot slot;
        if (text == "-") {
            slot.isRest = true;
            slot.type = "rest";
        } else {
            slot.chord.original = text;
        }
        progression->slots.push_back(slot);
    }
    ProjectDocument document;
    document.schemaVersion = 15;
    document.progression = progression;
    return document;
}

inline TriggerGesturePage gesturePage(std::initializer_list<std::uint8_t> pitches,
                                      std::initializer_list<double> offsets = {}) {
    TriggerGesturePage page;
    std::size_t i = 0;
    for (auto pitch : pitches) {
        page.pitch[i] = pitch;
        page.velocityMultiplier[i] = 1.0;
        ++i;
    }
    page.noteCount = static_cast<std::uint8_t>(pitches.size());
    i = 0;
    for (double offset : offsets) page.offsetMultiplier[i++] = offset;
    return page;
}

// A plain chord row: every page holds the same pitches, no spread.
inline TriggerRow chordRow(std::initializer_list<std::uint8_t> pitches, double duration = 4.0,
                           std::uint8_t pageCount = 1, std::uint8_t velocity = 100) {
    TriggerRow row;
    row.chord = 1;
    row.pageCount = pageCount;
    for (std::size_t p = 0; p < pageCount; ++p) row.pages[p] = gesturePage(pitches);
    row.slotDurationBeats = duration;
    row.velocity = velocity;
    return row;
}

inline TriggerRow restRow(double duration = 4.0) {
    TriggerRow row;
    row.slotDurationBeats = duration;
    return row;
}

// One rhythm step of `pitches`, each note `length` beats at full velocity scale.
inline TriggerRhythmStep rhythmStep(double beat, std::initializer_list<std::uint8_t> pitches, double length,
                                    std::uint8_t pageCount = 1) {
    TriggerRhythmStep step;
    step.beat = beat;
    std::size_t i = 0;
    for (auto pitch : pitches) {
        step.pitch[i] = pitch;
        step.duration[i] = length;
        step.velocityScale[i] = 1.0;
        ++i;
    }
    step.noteCount = static_cast<std::uint8_t>(pitches.size());
    step.pageCount = pageCount;
    for (std::size_t p = 0; p < pageCount; ++p) step.pages[p] = gesturePage(pitches);
    return step;
}

// A rhythm row whose cycle holds `steps` evenly spaced steps of one `pitches` chord.
inline TriggerRow rhythmRow(std::initializer_list<std::uint8_t> pitches, std::size_t steps, double cycle,
                            double duration, double noteLength) {
    TriggerRow row = chordRow(pitches, duration);
    row.rhythmic = 1;
    row.rhythmCycleBeats = cycle;
    row.stepCount = static_cast<std::uint8_t>(steps);
    for (std::size_t k = 0; k < steps; ++k) {
        row.steps[k] = rhythmStep(cycle * static_cast<double>(k) / static_cast<double>(steps), pitches, noteLength);
    }
    return row;
}

}  // namespace tonquill::testing
