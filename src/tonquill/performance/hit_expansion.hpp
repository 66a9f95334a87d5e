// Expanding a hit of a gesture page into timed notes and walking a phrase of rows for its rhythm
// hits. Allocation-free and non-throwing; used by the renderers, the live player and the preview.
#pragma once

#include <cstdint>

#include "tonquill/performance/performance_hit.hpp"
#include "tonquill/performance/trigger_row.hpp"

namespace tonquill {

struct TriggerProgram;

// The row's strum spread in beats at a trigger velocity (0 counts as 1, above 127 as 127).
double resolvePerformanceTimingSpread(TriggerRow const& row, std::int32_t velocity) noexcept;

// round(velocity x a x b), halves away from zero, clamped to 1-127 (NaN gives 1).
std::int32_t resolvePerformanceVelocity(std::int32_t velocity, double a, double b) noexcept;

// Visits the sounding notes of one hit in page order. False for an invalid spec or a refusing
// visitor; emitted tells whether any note reached the visitor.
bool visitPerformanceHit(PerformanceHitSpec const& spec, void* context, PerformanceNoteVisitor visitor,
                         bool& emitted) noexcept;

// Walks phrase phraseIndex of the rows (or, with fixedRow, plays that row in every slot) and
// expands every rhythm hit in it. velocity 0 takes each row's own; pageOverride -1 rotates pages.
// False for invalid arguments, a slot duration that is not finite and above the tolerance, a
// phrase longer than kMaxPhraseLengthBeats, a walk that stops advancing, or a refusing visitor.
bool visitRhythmicPhrase(TriggerRow const* rows, std::uint64_t rowCount, double const* durationOverrides,
                         bool wrap, bool retriggerOnBlock, TriggerRow const* fixedRow, std::uint32_t velocity,
                         std::int32_t pageOverride, std::int64_t phraseIndex, void* context,
                         PerformanceNoteVisitor visitor, double phraseLengthBeats) noexcept;

// The two program walks are defined beside TriggerProgram, which this half of the library never
// needs to see.
// visitRhythmicPhrase over a program's 128 rows, without wrap, with its retrigger flag and length.
bool visitRhythmicPerformancePhrase(TriggerProgram const& program, TriggerRow const* fixedRow,
                                    std::int32_t velocity, std::int32_t pageOverride, std::int64_t phraseIndex,
                                    void* context, PerformanceNoteVisitor visitor) noexcept;

// visitRhythmicPhrase repeating one row (wrap on) over the given phrase length.
bool visitRhythmicPreviewPhrase(TriggerProgram const& program, TriggerRow const& row, double phraseLengthBeats,
                                std::int32_t velocity, std::int32_t pageOverride, std::int64_t phraseIndex,
                                void* context, PerformanceNoteVisitor visitor) noexcept;

}  // namespace tonquill
