#include "tonquill/voicing/voicing_style.hpp"

#include <array>
#include <utility>

namespace tonquill {
namespace {

struct StyleText {
    std::string_view id;
    std::string_view name;
    std::string_view description;
};

constexpr std::array<StyleText, 6> kStyleTexts{{
    {"closed", "Closed", "Tight voicing within one octave"},
    {"shell", "Shell", "Root, 3rd, 7th only (jazz shell voicing)"},
    {"anthem", "Anthem", "Full two-hand voicing with doublings"},
    {"split", "Split", "Root+5th low register, guides high"},
    {"guide-color", "Guide+Color", "Root + guide tones + available color tones"},
    {"kenny-barron", "Open", "Two-handed open voicing"},
}};

// Unknown values read as closed.
StyleText const& textsOf(VoicingStyle style) {
    auto const index = static_cast<std::size_t>(style);
    return index < kStyleTexts.size() ? kStyleTexts[index] : kStyleTexts[0];
}

constexpr std::array<std::pair<std::string_view, VoicingStyle>, 9> kStyleWords{{
    {"closed", VoicingStyle::Closed},
    {"shell", VoicingStyle::Shell},
    {"anthem", VoicingStyle::Anthem},
    {"pop", VoicingStyle::Anthem},
    {"split", VoicingStyle::Split},
    {"drop24", VoicingStyle::Split},
    {"drop2-4", VoicingStyle::Split},
    {"guide-color", VoicingStyle::GuideColor},
    {"kenny-barron", VoicingStyle::KennyBarron},
}};

}  // namespace

std::optional<VoicingStyle> parseVoicingStyle(std::string_view text) {
    for (auto const& [word, style] : kStyleWords) {
        if (word == text) return style;
    }
    return std::nullopt;
}

std::string_view voicingStyleId(VoicingStyle style) { return textsOf(style).id; }

std::string_view voicingStyleName(VoicingStyle style) { return textsOf(style).name; }

std::string_view voicingStyleDescription(VoicingStyle style) { return textsOf(style).description; }

std::vector<VoicingStyle> const& voicingStyleOrder() {
    static std::vector<VoicingStyle> const order{VoicingStyle::Closed, VoicingStyle::Anthem,
                                                 VoicingStyle::Split, VoicingStyle::GuideColor,
                                                 VoicingStyle::KennyBarron};
    return order;
}

std::vector<VoicingStyle> relevantVoicingStyles(std::vector<int> const& intervals) {
    if (intervals.empty()) return {VoicingStyle::Closed, VoicingStyle::KennyBarron};
    if (intervals.size() <= 2) {
        return {VoicingStyle::Closed, VoicingStyle::Anthem, VoicingStyle::GuideColor,
                VoicingStyle::KennyBarron};
    }
    return {VoicingStyle::Closed, VoicingStyle::Anthem, VoicingStyle::Split,
            VoicingStyle::GuideColor, VoicingStyle::KennyBarron};
}

}  // namespace tonquill
