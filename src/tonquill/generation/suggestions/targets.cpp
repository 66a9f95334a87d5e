/*
 * Lists the chords a dominant or diminished suggestion may lead to: the next chord first, flagged
 * as such, then the diatonic triads from firstDegree to 7 whose quality text contains no "dim".
 */
#include "tonquill/generation/suggestions/targets.hpp"

#include "tonquill/generation/suggestions/building.hpp"
#include "tonquill/theory/diatonic_chords.hpp"

namespace tonquill {

std::vector<SuggestionTarget> suggestionTargets(SuggestionContext const& context, int firstDegree, bool withRoman) {
    std::vector<SuggestionTarget> targets;
    if (context.nextChord) {
        // The next chord keeps its own quality symbol and is never skipped, even if it is
        // diminished.
        SuggestionTarget next{context.nextChord->root, context.nextChord->quality.symbol, {}, true};
        if (withRoman) next.roman = romanForChord(context.nextChord->text, context);
        targets.push_back(std::move(next));
    }
    auto const analysisKey = suggestionAnalysisKey(context);
    for (int degree = firstDegree; degree <= 7; ++degree) {
        auto triad = context.key.diatonicChord(degree, false);
        if (triad.quality.find("dim") != std::string::npos) continue;
        SuggestionTarget target{triad.root, triad.quality, {}, false};
        if (withRoman) {
            auto const rootName = spellRootByLetter(analysisKey, degree);
            // When Romans are requested, a degree whose root cannot be spelled on its letter is
            // dropped entirely rather than added without a Roman.
            if (!rootName) continue;
            target.roman = romanForChord(*rootName + triad.quality, context);
        }
        targets.push_back(std::move(target));
    }
    return targets;
}

}  // namespace tonquill
