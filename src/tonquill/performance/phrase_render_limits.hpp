// The size bound of a rendered phrase.
// Checked by the phrase renderer.
#pragma once

#include <cstddef>

namespace tonquill {

// Notes of one rendered phrase, main and bass lists together. A note takes at most about 95
// bytes in a reply's clip JSON, so no phrase, preview or clip-payload reply passes about 16 MB;
// a clip of more notes is not one a user could mean (it is refused with "Performance phrase
// exceeds the note limit" before anything is serialised).
inline constexpr std::size_t kMaxRenderedPhraseNotes = 160000;

// Hits a phrase's rows may ask for (rhythm steps times the cycles their slots hold, plus one
// per plain chord). A compiled plan within the longest phrase a walk accepts stays below
// 21,000; the bound is checked before any walk, so silent hits cannot stretch the time either.
inline constexpr double kMaxRenderedPhraseHits = 262144.0;

}  // namespace tonquill
