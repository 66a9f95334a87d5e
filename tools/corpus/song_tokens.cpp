/*
 * Turns a song's chord symbols into runs of corpus tokens read in the song's key. A chord breaks
 * the current run when it does not parse, when corpusRomanForChord throws on it, or when its token
 * fails isCorpusTokenUsable. The key comes from songKey, so a root that does not parse is read as
 * pitch class 0.
 */
#include "corpus/song_tokens.hpp"

#include <stdexcept>

#include "corpus/token_validation.hpp"
#include "tonquill/generation/corpus/roman.hpp"
#include "tonquill/theory/chord.hpp"

namespace tonquill::corpus_tool {

Key songKey(SourceSong const& song) {
    return Key{parsePitchClass(song.keyRoot).value_or(0), song.mode, MinorScaleType::Natural};
}

std::vector<TokenRun> songTokenRuns(SourceSong const& song, std::size_t& chordsDropped) {
    Key const key = songKey(song);
    // Starts with one empty run, so back() always exists while reading.
    std::vector<TokenRun> runs(1);
    auto closeRun = [&runs] {
        // A run of under two tokens is cleared and reused; a longer one is kept and a fresh run
        // opened.
        if (runs.back().tokens.size() < 2) {
            runs.back().tokens.clear();
        } else {
            runs.emplace_back();
        }
    };
    for (auto const& symbol : song.chords) {
        std::string token;
        if (auto const chord = Chord::parse(symbol)) {
            try {
                token = corpusRomanForChord(*chord, key, song.keyRoot);
            } catch (std::runtime_error const&) {
                token.clear();
            }
        }
        if (token.empty() || !isCorpusTokenUsable(token, song.mode)) {
            ++chordsDropped;
            closeRun();
            continue;
        }
        auto& tokens = runs.back().tokens;
        // Consecutive repeats collapse, so I I V gives I V; a dropped chord between two equal
        // tokens splits them into separate runs.
        if (tokens.empty() || tokens.back() != token) tokens.push_back(std::move(token));
    }
    closeRun();
    // The closing call leaves an empty run at the end, which is removed.
    if (runs.back().tokens.empty()) runs.pop_back();
    return runs;
}

}  // namespace tonquill::corpus_tool
