// The size bound of a rendered phrase.
// Checked by the phrase renderer.
#pragma once

#include <cstddef>

namespace tonquill {

// Notes of one list of a rendered phrase (about 40 MB). A compiled plan within the longest
// phrase a walk accepts stays below 300,000 notes; only a hand-made plan reaches this.
inline constexpr std::size_t kMaxRenderedPhraseNotes = std::size_t{1} << 20;

// Hits a phrase's rows may ask for (rhythm steps times the cycles their slots hold, plus one
// per plain chord). A compiled plan within the longest phrase a walk accepts stays below
// 21,000; the bound is checked before any walk, so silent hits cannot stretch the time either.
inline constexpr double kMaxRenderedPhraseHits = 262144.0;

}  // namespace tonquill
