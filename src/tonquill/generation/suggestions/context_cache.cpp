/*
 * Collects everything the scorer needs from the context chords in one pass at construction, so it
 * is not recomputed for each candidate. That covers the mean tone and interval counts, the best
 * root-motion score into each of the 12 roots, and the quality symbols played on each root. The
 * two corpus tokens are different: previousToken and nextToken derive them on first use and store
 * them in mutable optionals. The cache holds a reference to the context, so the context must
 * outlive it.
 */
#include "tonquill/generation/suggestions/context_cache.hpp"

#include <algorithm>

#include "tonquill/generation/corpus/roman.hpp"
#include "tonquill/generation/suggestions/score_terms.hpp"

namespace tonquill {

SuggestionContextCache::SuggestionContextCache(SuggestionContext const& context) : m_context(context) {
    double tones = 0.0;
    double intervals = 0.0;
    std::size_t count = 0;
    auto const add = [&](Chord const& chord) {
        tones += static_cast<double>(chordPitchClassList(chord).size());
        intervals += static_cast<double>(chord.quality.intervals.size());
        ++count;
    };
    // Previous chords feed both the averages and the played-quality lists, while the next chord
    // below only feeds the averages.
    for (auto const& chord : context.previousChords) {
        add(chord);
        auto& played = m_playedQualities[chord.root % 12];
        if (std::find(played.begin(), played.end(), chord.quality.symbol) == played.end()) {
            played.push_back(chord.quality.symbol);
        }
    }
    if (context.nextChord) add(*context.nextChord);
    // With no context chords at all the 4.0 defaults stay, so there is no division by zero.
    if (count > 0) {
        m_averageToneCount = tones / static_cast<double>(count);
        m_averageIntervalCount = intervals / static_cast<double>(count);
    }

    std::array<bool, 12> previousRoots{};
    for (auto const& chord : context.previousChords) previousRoots[chord.root % 12] = true;
    for (PitchClass root = 0; root < 12; ++root) {
        double best = 0.0;
        bool any = false;
        for (PitchClass from = 0; from < 12; ++from) {
            if (!previousRoots[from]) continue;
            double const motion = rootMotionScore(from, root);
            // The first previous root seeds best directly, so a negative motion score is kept
            // instead of losing to the 0.0 start. With no previous chords every root stays at 0.
            best = any ? std::max(best, motion) : motion;
            any = true;
        }
        m_bestRootMotion[root] = best;
    }
}

bool SuggestionContextCache::playedBefore(PitchClass root, std::string const& qualitySymbol) const {
    auto const& played = m_playedQualities[root % 12];
    return std::find(played.begin(), played.end(), qualitySymbol) != played.end();
}

std::string const& SuggestionContextCache::previousToken() const {
    // An empty optional means not derived yet. If corpusRomanForChord throws, the optional stays
    // empty and the next call retries.
    if (!m_previousToken) {
        m_previousToken =
            corpusRomanForChord(m_context.previousChords.back(), m_context.key, m_context.keyRootSpelling);
    }
    return *m_previousToken;
}

std::string const& SuggestionContextCache::nextToken() const {
    if (!m_nextToken) {
        m_nextToken = corpusRomanForChord(*m_context.nextChord, m_context.key, m_context.keyRootSpelling);
    }
    return *m_nextToken;
}

}  // namespace tonquill
