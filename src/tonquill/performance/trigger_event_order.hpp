// Order of a buffer of trigger events and its legato merge; allocation-free.
// Used by the trigger program player.
#pragma once

#include <cstddef>

#include "tonquill/performance/trigger_beat_event.hpp"

namespace tonquill {

// Sorts by beat; events within 0.0001 beat of a run's first event count as simultaneous and are
// ordered note-offs first, then by pitch, then by token.
void sortTriggerEvents(TriggerBeatEvent* events, std::size_t count) noexcept;

// On a buffer ordered by sortTriggerEvents: in each run of simultaneous events, every note-on
// consumes the first unconsumed note-off of its pitch and becomes a continuation; consumed
// note-offs are dropped and count shrinks to the events kept.
void mergeTriggerLegatoContinuations(TriggerBeatEvent* events, std::size_t& count) noexcept;

}  // namespace tonquill
