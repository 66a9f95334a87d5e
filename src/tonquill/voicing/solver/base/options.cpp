/*
 * Keeps the voicer port's per-document memory between solves. A solve asks
 * voicerPortReusablePrefix how many leading chords it can take over, then records its result with
 * updateVoicerPortSession; the session's cache pair is made lazily and survives every update.
 */
#include "tonquill/voicing/solver/base/options.hpp"

#include <algorithm>
#include <utility>

namespace tonquill {

VoicerPortCacheState& voicerPortSessionCaches(VoicerPortSessionState& session) {
    if (!session.cache) session.cache = std::make_shared<VoicerPortCacheState>();
    return *session.cache;
}

std::size_t voicerPortReusablePrefix(VoicerPortSessionState const& session, std::vector<Chord> const& chords,
                                     VoicerPortOptions const& options, FixedVoicings const& fixedChords) {
    // Any option change, including a NaN weight, makes every stored row unusable.
    if (!session.valid || !(options == session.options)) return 0;
    // A memory filled by hand may hold fewer rows than symbols; only complete chords are reused.
    std::size_t const stored = std::min({session.chordSymbols.size(), session.candidates.size(),
                                         session.scores.size(), session.backPointers.size()});
    std::size_t i = 0;
    for (; i < chords.size() && i < stored; ++i) {
        // A stored fixed-voicing record shorter than the other rows also ends the prefix.
        if (i >= session.fixedChords.size()) break;
        if (chords[i].symbol(true) != session.chordSymbols[i]) break;
        std::optional<std::vector<int>> const none;
        // An empty fixedChords means every chord is free, matching the all-none vector
        // updateVoicerPortSession stores in that case; e.g. three chords with no fixed voicings
        // compare none against none at each index.
        auto const& fixed = fixedChords.empty() ? none : (i < fixedChords.size() ? fixedChords[i] : none);
        if (fixed != session.fixedChords[i]) break;
    }
    return i;
}

void updateVoicerPortSession(VoicerPortSessionState& session, std::vector<Chord> const& chords,
                             VoicerPortOptions const& options, FixedVoicings const& fixedChords,
                             std::vector<SharedCandidateList> candidates, std::vector<std::vector<double>> scores,
                             std::vector<std::vector<std::int32_t>> backPointers) {
    // Everything that can throw happens before the first field changes.
    std::vector<std::string> symbols;
    symbols.reserve(chords.size());
    for (auto const& chord : chords) symbols.push_back(chord.symbol(true));
    // Stores one entry per chord even when the caller passed none, so the prefix check can compare
    // entry by entry.
    FixedVoicings fixed = fixedChords.empty() ? FixedVoicings(chords.size()) : fixedChords;

    session.valid = true;
    session.options = options;
    session.chordSymbols = std::move(symbols);
    session.fixedChords = std::move(fixed);
    session.candidates = std::move(candidates);
    session.scores = std::move(scores);
    session.backPointers = std::move(backPointers);
}

}  // namespace tonquill
