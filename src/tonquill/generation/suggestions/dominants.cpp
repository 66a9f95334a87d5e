// Secondary dominants and tritone substitutes: dominant-family chords a fifth above, or a semitone
// above, each target.
#include <array>
#include <set>
#include <string_view>
#include <utility>

#include "tonquill/generation/suggestions/building.hpp"
#include "tonquill/generation/suggestions/generators.hpp"
#include "tonquill/generation/suggestions/targets.hpp"
#include "tonquill/theory/roman_numeral_parse.hpp"

namespace tonquill {

namespace {

// The 18 dominant-family qualities tried at every dominant root.
constexpr std::array<char const*, 18> kSecondaryDominantQualities{
    "7",    "9",    "13",   "7sus4", "9sus4", "13sus4", "7b9",   "7#9",    "7#5",
    "7b13", "13b9", "7#11", "9#11",  "13#11", "7#5b9",  "7b9b13", "7#9b13", "7alt"};

// Parameters that separate the two generators. Example: offset 7 turns target D (2) into A (9),
// and offset 1 turns target C (0) into Db (1).
struct DominantFlavour {
    SuggestionCategory category;
    std::uint8_t relationKind;
    int rootOffset;  // above the target
    std::string_view labelPrefix;
    int firstDegree;
    bool skipTonicTargets;
};

std::vector<ChordSuggestion> dominantsForTargets(SuggestionContext const& context, DominantFlavour const& flavour) {
    std::vector<ChordSuggestion> out;
    // A root and quality pair is built once across all targets. When two targets share a dominant
    // root, the first target's label and relation win.
    std::set<std::pair<PitchClass, std::string_view>> seen;
    for (auto const& target : suggestionTargets(context, flavour.firstDegree, true)) {
        if (flavour.skipTonicTargets && target.root == context.key.tonic) continue;
        auto const root = static_cast<PitchClass>((target.root + flavour.rootOffset) % 12);
        // Tritone substitutes always prefer flats. Secondary dominants follow the next chord's
        // Roman token when that chord is the target, and otherwise leave spelling open.
        std::optional<bool> preferFlats = true;
        if (flavour.category == SuggestionCategory::SecondaryDominant) {
            preferFlats = target.isNextChord ? romanTokenSpellingPreference(target.roman) : std::nullopt;
        }
        // Example: a target Roman "ii7" gives the label "V of ii".
        std::string const label = std::string(flavour.labelPrefix) + normalizeRomanDisplay(target.roman);
        for (char const* quality : kSecondaryDominantQualities) {
            if (!seen.emplace(root, quality).second) continue;
            auto suggestion = makeSuggestion(root, quality, flavour.category, label, context, target.root,
                                             target.roman, target.quality, flavour.relationKind, preferFlats);
            if (suggestion) out.push_back(std::move(*suggestion));
        }
    }
    return out;
}

}  // namespace

std::vector<ChordSuggestion> generateSecondaryDominants(SuggestionContext const& context) {
    // Targets start at degree 2, and tonic targets are skipped.
    return dominantsForTargets(context, {SuggestionCategory::SecondaryDominant, relation_kind::kSecondaryDominant,
                                         7, "V of ", 2, true});
}

std::vector<ChordSuggestion> generateTritoneSubs(SuggestionContext const& context) {
    // Targets start at degree 1, including the tonic.
    return dominantsForTargets(context,
                               {SuggestionCategory::TritoneSub, relation_kind::kTritoneSub, 1, "→ ", 1, false});
}

}  // namespace tonquill
