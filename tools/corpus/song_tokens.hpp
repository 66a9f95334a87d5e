// Corpus tokens of an imported song: each chord symbol read in the song's key and named by the
// engine's own corpusRomanForChord. Called by the import stage of the corpus tool.
#pragma once

#include <string>
#include <vector>

#include "corpus/source_song.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill::corpus_tool {

struct TokenRun {
    std::vector<std::string> tokens;  // consecutive repeats collapsed
};

// The key a song is read in: minor songs with the natural minor scale.
Key songKey(SourceSong const& song);

// The song's tokens, split into runs wherever a chord yields no token that passes
// isCorpusTokenUsable (so no n-gram ever spans such a gap); runs shorter than 2 are dropped.
std::vector<TokenRun> songTokenRuns(SourceSong const& song, std::size_t& chordsDropped);

}  // namespace tonquill::corpus_tool
