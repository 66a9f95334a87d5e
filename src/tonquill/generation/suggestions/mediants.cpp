// Chromatic mediants: major or minor chords a third away from the last chord, outside the key.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tonquill/generation/suggestions/building.hpp"
#include "tonquill/generation/suggestions/generators.hpp"
#include "tonquill/theory/quality_family.hpp"

namespace tonquill {

namespace {

// One mediant move: semitones are counted upward from the source root, label is the text shown on
// the suggestion, and preferFlats is passed unchanged to makeSuggestion.
struct MediantRelation {
    int semitones;
    char const* label;
    std::optional<bool> preferFlats;
};

// Roots a minor or major third above, then a major or minor third below written as 8 and 9
// semitones up; from C (0), +8 gives 8, the major third below. Only the two upward-by-3 and 8
// moves ask for flats.
std::array<MediantRelation, 4> const kRelations{{
    {3, "m3 ↑", true},
    {4, "M3 ↑", std::nullopt},
    {8, "M3 ↓", true},
    {9, "m3 ↓", std::nullopt},
}};

// Seven colours per family; the major or minor list is chosen by the source chord's family, not by
// the mediant's position.
constexpr std::array<char const*, 7> kMajorQualities{"", "add9", "6", "maj7", "maj9", "maj13", "maj7#11"};
constexpr std::array<char const*, 7> kMinorQualities{"m", "madd9", "m6", "m7", "m9", "m11", "m13"};

// The family whose mediants the chord gets: Major (dominants and suspended chords included), Minor,
// or Other for none.
QualityFamily mediantFamilyOf(std::string_view q) {
    // Diminished symbols are tested first because "m7b5" would otherwise reach the "m" prefix test
    // below and read as Minor.
    if (q == "ø" || q == "dim" || q == "dim7" || q == "m7b5") return QualityFamily::Other;
    // The empty symbol is the plain major triad; "maj" has to be tested before the "m" prefix,
    // since "maj7" also starts with "m".
    if (q.empty() || q.starts_with("maj")) return QualityFamily::Major;
    for (std::string_view major : {"6", "7", "9", "69", "11", "add9", "13"}) {
        if (q == major) return QualityFamily::Major;
    }
    if (q.find("sus") != std::string_view::npos) return QualityFamily::Major;
    // Any remaining "m"-prefixed text ("m7", "m9") or "-" is minor; other text, such as "aug",
    // gets no mediants.
    if (q == "-" || q.starts_with("m")) return QualityFamily::Minor;
    return QualityFamily::Other;
}

}  // namespace

// The source is the last previous chord (its root and family); with no previous chords, the key's
// tonic with a family from the key's mode.
std::vector<ChordSuggestion> generateChromaticMediants(SuggestionContext const& context) {
    PitchClass root = context.key.tonic;
    QualityFamily family = context.key.mode == Mode::Major ? QualityFamily::Major : QualityFamily::Minor;
    if (!context.previousChords.empty()) {
        Chord const& last = context.previousChords.back();
        root = last.root;
        family = mediantFamilyOf(last.quality.symbol);
    }
    std::vector<ChordSuggestion> out;
    if (family == QualityFamily::Other) return out;
    auto const& qualities = family == QualityFamily::Major ? kMajorQualities : kMinorQualities;
    for (auto const& relation : kRelations) {
        // For example, root A (9) with the "m3 ↓" relation: (9 + 9) % 12 = 6, F#, a minor third
        // below A.
        auto const mediantRoot = static_cast<PitchClass>((root + relation.semitones) % 12);
        for (char const* quality : qualities) {
            auto suggestion = makeSuggestion(mediantRoot, quality, SuggestionCategory::ChromaticMediant,
                                             relation.label, context, std::nullopt, {}, {},
                                             relation_kind::kChromaticMediant, relation.preferFlats);
            // makeSuggestion may return nothing; in-key results are dropped, so at most 4 × 7 = 28
            // out-of-key chords come back.
            if (suggestion && !suggestion->isDiatonic) out.push_back(std::move(*suggestion));
        }
    }
    return out;
}

}  // namespace tonquill
