// Size limits and the beat tolerance of the performance plan, its trigger rows and its walkers;
// used by every part of the performance library and by the session that checks plans.
#pragma once

#include <cstddef>

namespace tonquill {

inline constexpr std::size_t kMaxTriggerRows = 128;   // rows of a plan, rests included
inline constexpr std::size_t kMaxTriggerPages = 8;    // gesture pages of a row and of a step
inline constexpr std::size_t kMaxTriggerSteps = 16;   // distinct hit times of a row's cycle
inline constexpr std::size_t kMaxTriggerNotes = 16;   // notes of a page, a step and a hit
inline constexpr double kBeatEpsilon = 0.0001;        // tolerance of every beat comparison

// Longest phrase (sum of slot durations) a phrase walk accepts: 128 slots of the longest slot an
// edit may set (4096 beats). It only bounds the loop over cycles; what a walk may emit is bounded
// before it starts (the renderer's hit limit, the player's template limit). Plans themselves
// hold any duration a stored document carries, so every saved project still opens.
inline constexpr double kMaxPhraseLengthBeats = 128.0 * 4096.0;

}  // namespace tonquill
