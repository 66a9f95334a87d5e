// Per-request aggregates of the suggestion context (sizes, root motions, chords played) and its corpus tokens.
// Built by the suggestions request; read by the corpus generator and the scorer.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/suggestions/types.hpp"

namespace tonquill {

class SuggestionContextCache {
public:
    // O(number of context chords); derives no corpus token yet.
    explicit SuggestionContextCache(SuggestionContext const& context);

    SuggestionContext const& context() const { return m_context; }
    // Mean distinct tone count of the previous chords and the next chord; 4.0 without any.
    double averageToneCount() const { return m_averageToneCount; }
    // Mean interval count of the same chords; 4.0 without any.
    double averageIntervalCount() const { return m_averageIntervalCount; }
    // Largest rootMotionScore(previous root, root) over the previous chords; 0 without any.
    double bestRootMotionFromPrevious(PitchClass root) const { return m_bestRootMotion[root % 12]; }
    // Whether some previous chord has this root and quality symbol.
    bool playedBefore(PitchClass root, std::string const& qualitySymbol) const;

    // corpusRomanForChord of the last previous / the next chord, derived on the first call only;
    // a derivation that throws throws again on the next call. Call only when the chord exists.
    std::string const& previousToken() const;
    std::string const& nextToken() const;

private:
    SuggestionContext const& m_context;
    double m_averageToneCount = 4.0;
    double m_averageIntervalCount = 4.0;
    std::array<double, 12> m_bestRootMotion{};
    std::array<std::vector<std::string>, 12> m_playedQualities;  // per root, each symbol once
    mutable std::optional<std::string> m_previousToken;
    mutable std::optional<std::string> m_nextToken;
};

}  // namespace tonquill
