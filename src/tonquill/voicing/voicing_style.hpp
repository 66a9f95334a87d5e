// Voicing styles: the enumeration, its ids, names and descriptions, aliases, the offered order
// and which styles suit a chord size. Read by the plan builders, the voicing value and requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tonquill {

enum class VoicingStyle : std::uint8_t {
    Closed = 0,
    Shell = 1,
    Anthem = 2,
    Split = 3,
    GuideColor = 4,
    KennyBarron = 5,
};

std::optional<VoicingStyle> parseVoicingStyle(std::string_view text);
std::string_view voicingStyleId(VoicingStyle style);
std::string_view voicingStyleName(VoicingStyle style);
std::string_view voicingStyleDescription(VoicingStyle style);
// closed, anthem, split, guide-color, kenny-barron (shell is valid but never offered).
std::vector<VoicingStyle> const& voicingStyleOrder();
std::vector<VoicingStyle> relevantVoicingStyles(std::vector<int> const& intervals);

}  // namespace tonquill
