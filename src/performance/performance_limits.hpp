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

// Longest phrase (sum of slot durations) a plan may hold and a phrase walk accepts: 1024 bars
// of 4/4. A rhythm hit lands at most every sixteenth, so this keeps a rendered phrase within
// 4096 x 4 hits x 16 notes whatever durations a document carries.
inline constexpr double kMaxPhraseLengthBeats = 4096.0;

}  // namespace tonquill
