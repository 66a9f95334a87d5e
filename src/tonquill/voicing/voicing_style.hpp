// Voicing styles: the enumeration and its count, ids, names and descriptions, aliases, the offered
// order and which styles suit a chord size, all read from the style table (style_definition.hpp).
#pragma once

#include <cstddef>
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

// How many styles there are; the enumerators are 0 .. kVoicingStyleCount - 1. Adding one means a
// row in style_definition_table.cpp; the checks below and that table's stop the build until then.
inline constexpr std::size_t kVoicingStyleCount = 6;

// True for the enumerators. The switch names every one and has no default, so -Wswitch stops the
// build when an enumerator is added without a case here.
constexpr bool isVoicingStyleEnumerator(VoicingStyle style) {
    switch (style) {
        case VoicingStyle::Closed:
        case VoicingStyle::Shell:
        case VoicingStyle::Anthem:
        case VoicingStyle::Split:
        case VoicingStyle::GuideColor:
        case VoicingStyle::KennyBarron:
            return true;
    }
    return false;
}

namespace detail {
constexpr bool voicingStyleCountMatchesEnum() {
    for (std::size_t i = 0; i < kVoicingStyleCount; ++i) {
        if (!isVoicingStyleEnumerator(static_cast<VoicingStyle>(i))) return false;
    }
    return !isVoicingStyleEnumerator(static_cast<VoicingStyle>(kVoicingStyleCount));
}
}  // namespace detail
static_assert(detail::voicingStyleCountMatchesEnum(), "kVoicingStyleCount must name every VoicingStyle");

// The solver's rules select styles by bit (1 << style) of a one-byte mask.
static_assert(kVoicingStyleCount <= 8, "style masks hold one bit per style in a byte");
constexpr std::uint8_t voicingStyleBit(VoicingStyle style) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(style));
}

std::optional<VoicingStyle> parseVoicingStyle(std::string_view text);
std::string_view voicingStyleId(VoicingStyle style);
std::string_view voicingStyleName(VoicingStyle style);
std::string_view voicingStyleDescription(VoicingStyle style);
// closed, anthem, split, guide-color, kenny-barron (shell is valid but never offered).
std::vector<VoicingStyle> const& voicingStyleOrder();
std::vector<VoicingStyle> relevantVoicingStyles(std::vector<int> const& intervals);

}  // namespace tonquill
