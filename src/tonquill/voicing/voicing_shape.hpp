// Voicing shapes: the semitone offsets above the root that a style plays for a chord, and the
// per-style voice policy constants. Called by the voicing value before octave placement.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

inline constexpr char kNoDescriptorPlanMessage[] = "No descriptor-based voicing plan available for style";

// Offsets ascending, without duplicates. Throws std::runtime_error(kNoDescriptorPlanMessage)
// when split, guide-color, kenny-barron or an unknown style gets no plan.
std::vector<int> deriveVoicingShape(VoicingStyle style, std::vector<int> const& intervals);

// Per-style constants offered with the library; nothing inside the engine reads them.
struct StyleVoicePolicy {
    std::array<std::int32_t, 17> limits{};
    std::array<double, 24> weights{};
    std::array<bool, 3> flags{};
    friend bool operator==(StyleVoicePolicy const&, StyleVoicePolicy const&) = default;
};

// A value outside 0-5 gives the fallback column.
StyleVoicePolicy styleVoicePolicy(VoicingStyle style);

}  // namespace tonquill
