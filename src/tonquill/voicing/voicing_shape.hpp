// Voicing shapes: the semitone offsets above the root that a style plays for a chord, and the
// per-style voice policy constants. Called by the voicing value before octave placement.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tonquill/voicing/style_definition.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

inline constexpr char kNoDescriptorPlanMessage[] = "No descriptor-based voicing plan available for style";

// Offsets ascending, without duplicates. Throws std::runtime_error(kNoDescriptorPlanMessage)
// when split, guide-color, kenny-barron or an unknown style gets no plan.
std::vector<int> deriveVoicingShape(VoicingStyle style, std::vector<int> const& intervals);
// The same through a small per-thread memo (a shape depends on nothing else, and a progression
// repeats few qualities); valid until the thread's next call.
std::span<int const> memoizedVoicingShape(VoicingStyle style, std::vector<int> const& intervals);
// Empties the calling thread's memo (the voice-leading caches are cleared apart, and a fresh
// session does not reach it): for measuring a thread that has voiced nothing yet.
void clearVoicingShapeMemo();
// Shapes the calling thread's memo holds.
std::size_t voicingShapeMemoSize();

// The policy of the style's row (StyleVoicePolicy, style_definition.hpp); a value outside the
// styles gives the fallback policy.
StyleVoicePolicy styleVoicePolicy(VoicingStyle style);

}  // namespace tonquill
