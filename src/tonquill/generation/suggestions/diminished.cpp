// Diminished approach chords: a semitone below or above each target, and common-tone diminished
// sevenths around the last chord.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "tonquill/generation/suggestions/building.hpp"
#include "tonquill/generation/suggestions/generators.hpp"
#include "tonquill/generation/suggestions/targets.hpp"

namespace tonquill {

namespace {

// Each approach root is tried with all three qualities.
constexpr std::array<char const*, 3> kDiminishedQualities{"dim", "dim7", "m7b5"};
// The three diminished-seventh pitch-class sets; each pitch class belongs to exactly one of them.
constexpr std::array<std::array<PitchClass, 4>, 3> kDiminishedSevenths{{{0, 3, 6, 9}, {1, 4, 7, 10}, {2, 5, 8, 11}}};

// Every candidate carries the target's root, Roman label and quality so later dedupe and merge
// passes can tell targets apart. Qualities that fail to build are skipped.
void appendApproaches(std::vector<ChordSuggestion>& out, SuggestionContext const& context, PitchClass root,
                      std::string const& label, std::uint8_t kind, bool preferFlats, SuggestionTarget const& target,
                      std::string const& targetRoman) {
    for (char const* quality : kDiminishedQualities) {
        auto suggestion = makeSuggestion(root, quality, SuggestionCategory::DiminishedApproach, label, context,
                                         target.root, targetRoman, target.quality, kind, preferFlats);
        if (suggestion) out.push_back(std::move(*suggestion));
    }
}

}  // namespace

std::vector<ChordSuggestion> generateDiminishedApproach(SuggestionContext const& context) {
    std::vector<ChordSuggestion> out;
    std::set<PitchClass> seenRoots;
    for (auto const& target : suggestionTargets(context, 1, false)) {
        // Only the first target on each root gets approaches, even when later targets share the
        // root with another quality.
        if (!seenRoots.insert(target.root).second) continue;
        auto const rendered = renderSuggestionSymbol(target.root, target.quality, context, std::nullopt);
        if (!rendered) continue;
        std::string const name = rootNameOfSymbol(rendered->displaySymbol);
        std::string const roman = romanForChord(rendered->displaySymbol, context);
        // Example: target D (2) gives C# (1) from below, labelled "↑ D" and spelled with sharps.
        // The call after this one gives Eb (3) from above, labelled "↓ D" and spelled with flats.
        appendApproaches(out, context, static_cast<PitchClass>((target.root + 11) % 12), "↑ " + name,
                         relation_kind::kApproachFromBelow, false, target, roman);
        appendApproaches(out, context, static_cast<PitchClass>((target.root + 1) % 12), "↓ " + name,
                         relation_kind::kApproachFromAbove, true, target, roman);
    }

    if (context.previousChords.empty()) return out;
    Chord const& last = context.previousChords.back();
    auto const lastTones = last.pitchClasses();
    // Example: a C major triad {0,4,7} shares 4 and 7 with {1,4,7,10}, giving C#dim7 labelled "CT
    // on C". The other two sets share at most one tone, so they are skipped.
    for (auto const& set : kDiminishedSevenths) {
        auto const shared = std::count_if(set.begin(), set.end(), [&lastTones](PitchClass pc) {
            return std::find(lastTones.begin(), lastTones.end(), pc) != lastTones.end();
        });
        if (shared < 2) continue;
        auto const rendered = renderSuggestionSymbol(last.root, last.quality.symbol, context, std::nullopt);
        if (!rendered) continue;
        // The root is the set's lowest pitch class, and no target is attached.
        auto suggestion = makeSuggestion(set[0], "dim7", SuggestionCategory::DiminishedApproach,
                                         "CT on " + rootNameOfSymbol(rendered->displaySymbol), context, std::nullopt,
                                         {}, {}, relation_kind::kCommonToneDiminished, std::nullopt);
        if (suggestion) out.push_back(std::move(*suggestion));
    }
    return out;
}

}  // namespace tonquill
