// Chromatic mediants: major or minor chords a third away from the last chord, outside the key.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tonquill/generation/suggestions/building.hpp"
#include "tonquill/generation/suggestions/generators.hpp"

namespace tonquill {

namespace {

enum class MediantFamily { None, Major, Minor };

struct MediantRelation {
    int semitones;
    char const* label;
    std::optional<bool> preferFlats;
};

std::array<MediantRelation, 4> const kRelations{{
    {3, "m3 ↑", true},
    {4, "M3 ↑", std::nullopt},
    {8, "M3 ↓", true},
    {9, "m3 ↓", std::nullopt},
}};

constexpr std::array<char const*, 7> kMajorQualities{"", "add9", "6", "maj7", "maj9", "maj13", "maj7#11"};
constexpr std::array<char const*, 7> kMinorQualities{"m", "madd9", "m6", "m7", "m9", "m11", "m13"};

MediantFamily familyOf(std::string_view q) {
    if (q == "ø" || q == "dim" || q == "dim7" || q == "m7b5") return MediantFamily::None;
    if (q.empty() || q.starts_with("maj")) return MediantFamily::Major;
    for (std::string_view major : {"6", "7", "9", "69", "11", "add9", "13"}) {
        if (q == major) return MediantFamily::Major;
    }
    if (q.find("sus") != std::string_view::npos) return MediantFamily::Major;
    if (q == "-" || q.starts_with("m")) return MediantFamily::Minor;
    return MediantFamily::None;
}

}  // namespace

std::vector<ChordSuggestion> generateChromaticMediants(SuggestionContext const& context) {
    PitchClass root = context.key.tonic;
    MediantFamily family = context.key.mode == Mode::Major ? MediantFamily::Major : MediantFamily::Minor;
    if (!context.previousChords.empty()) {
        Chord const& last = context.previousChords.back();
        root = last.root;
        family = familyOf(last.quality.symbol);
    }
    std::vector<ChordSuggestion> out;
    if (family == MediantFamily::None) return out;
    auto const& qualities = family == MediantFamily::Major ? kMajorQualities : kMinorQualities;
    for (auto const& relation : kRelations) {
        auto const mediantRoot = static_cast<PitchClass>((root + relation.semitones) % 12);
        for (char const* quality : qualities) {
            auto suggestion = makeSuggestion(mediantRoot, quality, SuggestionCategory::ChromaticMediant,
                                             relation.label, context, std::nullopt, {}, {},
                                             relation_kind::kChromaticMediant, relation.preferFlats);
            if (suggestion && !suggestion->isDiatonic) out.push_back(std::move(*suggestion));
        }
    }
    return out;
}

}  // namespace tonquill
