// The input of one hit expansion and the notes it yields, passed to a plain visitor; shared by
// the phrase renderer, the live trigger player and the gesture preview.
#pragma once

#include <cstdint>
#include <type_traits>

#include "tonquill/performance/trigger_row.hpp"

namespace tonquill {

// One trigger of a gesture page. The pointed-to arrays hold noteCount index-aligned entries.
struct PerformanceHitSpec {
    TriggerRow const* row = nullptr;           // its gateStep and timing are read
    TriggerGesturePage const* page = nullptr;  // the page chosen for the hit
    std::uint8_t const* pitches = nullptr;
    double const* durations = nullptr;       // note lengths in beats
    double const* velocityScales = nullptr;
    std::uint64_t noteCount = 0;             // 1-16, equal to the page's noteCount
    std::int32_t velocity = 0;               // 1-127
    double hitStart = 0.0;                   // beats
    double hitEnd = 0.0;                     // end of the window the notes may fill
    std::uint64_t hitOrdinal = 0;
    std::uint64_t slotIndex = 0;
};

// One expanded note.
struct PerformanceNoteSpan {
    double start = 0.0;
    double end = 0.0;
    double hitStart = 0.0;
    std::uint64_t hitOrdinal = 0;
    std::uint64_t noteIndex = 0;  // index of the note inside its hit
    std::uint64_t slotIndex = 0;
    std::uint8_t pitch = 0;
    std::uint8_t velocity = 0;  // 1-127
};

// Called once per note in order; false stops the expansion, which then reports failure.
// The live path must not throw, so visitors are noexcept.
using PerformanceNoteVisitor = bool (*)(void* context, PerformanceNoteSpan const& span) noexcept;

static_assert(std::is_trivially_copyable_v<PerformanceHitSpec>);
static_assert(std::is_trivially_copyable_v<PerformanceNoteSpan>);

}  // namespace tonquill
