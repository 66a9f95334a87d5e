// The JSON form of trigger events as the bridge schedules them (tokens as decimal text).
// Used by the trigger transport router for start and horizon replies.
#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

#include "tonquill/performance/trigger_beat_event.hpp"

namespace tonquill {

// One object per event in buffer order: beat, token (decimal text), pitch, velocity (0 for a
// note-off), noteOn, continuation.
nlohmann::json triggerBeatEventsToJson(TriggerBeatEvent const* events, std::size_t count);

}  // namespace tonquill
