// handleGenerateLocalProgression: the "generate_local_progression" request, from the checked request
// to "local_progression_result" or "local_progression_error". Called by the core dispatcher (route kind 2).
#pragma once

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"
#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/corpus/local_progression_corpus.hpp"
#include "tonquill/generation/local/recent_local_results.hpp"

namespace tonquill {

// The attempts per request; the last non-empty one is accepted even when remembered or off-mode.
inline constexpr int kLocalGenerationAttempts = 12;

// What one request reads and the memory it updates. Substitution followers come from the chord
// corpus of the generation key's mode.
struct LocalGenerationSources {
    ModeChordCorpora chordCorpora;
    LocalProgressionCorpus const& templates;
    RecentLocalResults& recentResults;
};

// Over g_chordCorpus, g_minorChordCorpus, g_localProgressionCorpus and the process-wide memory of
// recent results.
// Expected failures are "local_progression_error" replies; a request that is not an object throws the
// JSON library's type error 306. Main thread only: the memory and the key engine take no lock.
//
//   {"genre": "Rock", "length": 4, "key": {"root": "E", "mode": "minor"}}
//   -> {"local_progression_result", {"genre": "Rock", "items": [...4 chords], "key": {...}, "length": 4}}
CoreReply handleGenerateLocalProgression(nlohmann::json const& request);
CoreReply handleGenerateLocalProgression(nlohmann::json const& request, LocalGenerationSources const& sources);

// The process-wide memory used by the one-argument handler.
RecentLocalResults& processRecentLocalResults();

}  // namespace tonquill
