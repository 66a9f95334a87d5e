// The fixed-size rows of a performance plan: gesture pages, rhythm steps and the timing curve.
// Built by row compilation, copied byte for byte into trigger programs, read by every walker.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "tonquill/performance/performance_limits.hpp"

namespace tonquill {

// Strum spread in beats as a function of the trigger velocity: levels at velocity 1, at the mid
// point and at velocity 127, segment bends in percent, mid point in percent of the range.
// A curve whose start is not positive means no spread.
struct TriggerTimingCurve {
    double start = 0.0;
    double mid = 0.0;
    double end = 0.0;
    double firstBend = 0.0;
    double secondBend = 0.0;
    std::uint8_t midPosition = 50;
};

// One strum order of a set of notes; the three arrays are index-aligned, entries from
// noteCount on are zero. Pitches are distinct and 0-127.
struct TriggerGesturePage {
    std::array<std::uint8_t, kMaxTriggerNotes> pitch{};
    std::array<double, kMaxTriggerNotes> offsetMultiplier{};    // onset in units of the spread
    std::array<double, kMaxTriggerNotes> velocityMultiplier{};  // factor on the hit velocity
    std::uint8_t noteCount = 0;
};

// One hit time of a row's rhythm cycle with every note that starts there.
struct TriggerRhythmStep {
    double beat = 0.0;  // onset inside the cycle, after shift and swing
    std::array<std::uint8_t, kMaxTriggerNotes> pitch{};
    std::array<double, kMaxTriggerNotes> duration{};       // beats
    std::array<double, kMaxTriggerNotes> velocityScale{};  // event velocity / 100
    std::array<TriggerGesturePage, kMaxTriggerPages> pages{};
    std::uint8_t noteCount = 0;
    std::uint8_t pageCount = 0;  // the row's page count
};

// One progression slot of a plan. A default row is a rest row of 4 beats.
struct TriggerRow {
    std::uint8_t chord = 0;         // 1 chord slot, 0 rest
    std::uint8_t rhythmic = 0;      // 1 when rhythm steps were compiled and the pattern is not "none"
    std::uint8_t gateStep = 0;      // advanced attack with gate "step"
    std::uint8_t globalFollow = 0;  // advanced attack following the global page counter
    std::array<TriggerGesturePage, kMaxTriggerPages> pages{};
    TriggerTimingCurve timing;
    std::array<TriggerRhythmStep, kMaxTriggerSteps> steps{};  // ascending beat
    std::uint8_t pageCount = 0;
    std::uint8_t stepCount = 0;
    double rhythmCycleBeats = 4.0;
    double slotDurationBeats = 4.0;
    std::uint8_t velocity = 100;
};

// Trigger programs copy rows as raw bytes and the live player reads them without allocating.
static_assert(std::is_trivially_copyable_v<TriggerTimingCurve>);
static_assert(std::is_trivially_copyable_v<TriggerGesturePage>);
static_assert(std::is_trivially_copyable_v<TriggerRhythmStep>);
static_assert(std::is_trivially_copyable_v<TriggerRow>);
static_assert(std::is_standard_layout_v<TriggerRow>);

}  // namespace tonquill
