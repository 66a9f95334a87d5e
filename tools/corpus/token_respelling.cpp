/*
 * Rewrites derived corpus text files in place so that each token matches what respelledToken now
 * gives it. Each file is read, its tokens are passed through one shared Respeller, and the file is
 * written back under its original comment header. The Respeller caches each result per token, key
 * root and mode, and keeps one running count of changed tokens over all files. Songs are respelled
 * in their own key, and the jazz n-grams and windows in C. Entries that become equal after
 * respelling are merged.
 */
#include "corpus/token_respelling.hpp"

#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "corpus/corpus_data_files.hpp"
#include "corpus/file_io.hpp"
#include "corpus/source_import.hpp"
#include "corpus/token_validation.hpp"
#include "generation/corpus_roman.hpp"
#include "theory/chord.hpp"

namespace tonquill::corpus_tool {
namespace {

// The comment lines at the top of a file, without their "# ", as the writers take them.
std::string headerOf(std::string const& text) {
    // Collection stops at the first line that is blank or does not start with '#', so only the
    // leading comment block is kept.
    std::string header;
    for (auto line : detail::splitLines(text)) {
        if (line.empty() || line.front() != '#') break;
        // Strips "# " or a bare "#": "# source: x" and "#source: x" both give "source: x".
        line.remove_prefix(line.size() > 1 && line[1] == ' ' ? 2 : 1);
        header.append(line);
        header += '\n';
    }
    // Drops the last newline so the header ends without one; an empty header stays empty.
    if (!header.empty()) header.pop_back();
    return header;
}

// Memoises respelledToken, since the same token recurs across thousands of songs and n-grams.
struct Respeller {
    std::map<std::tuple<std::string, std::string, bool>, std::string> cache;
    std::size_t changed = 0;

    std::string const& operator()(std::string const& token, std::string const& keyRoot, bool minor) {
        // try_emplace inserts an empty string on a miss; fresh marks that the real value must
        // still be computed.
        auto [it, fresh] = cache.try_emplace({token, keyRoot, minor});
        if (fresh) it->second = respelledToken(token, keyRoot, minor);
        // Counts every occurrence that changed, cached hits included, not distinct tokens.
        if (it->second != token) ++changed;
        return it->second;
    }
};

std::vector<std::string> respellRun(std::vector<std::string> const& tokens, std::string const& keyRoot, bool minor,
                                    Respeller& respell) {
    std::vector<std::string> out;
    out.reserve(tokens.size());
    for (auto const& token : tokens) {
        std::string const& now = respell(token, keyRoot, minor);
        // Adjacent tokens that now respell alike collapse into one, e.g. two spellings of the same
        // chord in a row.
        if (out.empty() || out.back() != now) out.push_back(now);
    }
    return out;
}

void respellSongs(std::string const& path, Respeller& respell) {
    std::string const text = readTextFile(path);
    auto songs = readTokenSongs(text);
    for (auto& song : songs) song.tokens = respellRun(song.tokens, song.keyRoot, song.mode == Mode::Minor, respell);
    writeFile(path, writeTokenSongs(headerOf(text), songs));
}

template <typename Map>
Map respellNgramMap(Map const& counts, bool minor, Respeller& respell) {
    Map out;
    for (auto const& [key, count] : counts) {
        auto respelled = key;
        // Respells each element of the tuple-like key in C, so the Map key type must work with
        // std::apply.
        std::apply([&](auto&... token) { ((token = respell(token, "C", minor)), ...); }, respelled);
        // Summing rather than assigning merges n-grams that became identical after respelling.
        out[respelled] += count;
    }
    return out;
}

void respellNgrams(std::string const& path, Respeller& respell) {
    std::string const text = readTextFile(path);
    ModeNgramCounts counts = readNgramCounts(text);
    for (Mode mode : {Mode::Major, Mode::Minor}) {
        bool const minor = mode == Mode::Minor;
        counts.of(mode).bigrams = respellNgramMap(counts.of(mode).bigrams, minor, respell);
        counts.of(mode).trigrams = respellNgramMap(counts.of(mode).trigrams, minor, respell);
    }
    writeFile(path, writeNgramCounts(headerOf(text), counts));
}

void respellWindows(std::string const& path, Respeller& respell) {
    std::string const text = readTextFile(path);
    std::map<std::pair<Mode, std::vector<std::string>>, std::uint64_t> merged;
    for (auto const& window : readTokenWindows(text)) {
        std::vector<std::string> tokens;
        for (auto const& token : window.tokens) tokens.push_back(respell(token, "C", window.mode == Mode::Minor));
        // Windows that become identical add their counts, and the map orders the output by mode,
        // then by tokens.
        merged[{window.mode, std::move(tokens)}] += window.count;
    }
    std::vector<TokenWindow> windows;
    for (auto const& [key, count] : merged) windows.push_back({key.first, count, key.second});
    writeFile(path, writeTokenWindows(headerOf(text), windows));
}

}  // namespace

std::string respelledToken(std::string const& token, std::string const& keyRoot, bool minor) {
    // An unreadable key root falls back to pitch class 0, and minor is read as natural minor.
    Key const key{parsePitchClass(keyRoot).value_or(0), minor ? Mode::Minor : Mode::Major, MinorScaleType::Natural};
    auto const symbol = chordSymbolOfToken(token, SpelledKey{key, keyRoot});
    // Any step that fails to parse, render or name the chord leaves the token as it was.
    if (!symbol) return token;
    auto const chord = Chord::parse(*symbol);
    if (!chord) return token;
    try {
        return corpusRomanForChord(*chord, key, keyRoot);
    } catch (std::runtime_error const&) {
        return token;
    }
}

std::size_t respellCorpusData(std::string const& dataDir) {
    Respeller respell;
    respellSongs(dataDir + "/billboard.txt", respell);
    respellSongs(dataDir + "/classical.txt", respell);
    respellNgrams(dataDir + "/jazz-ngrams.txt", respell);
    respellWindows(dataDir + "/jazz-windows.txt", respell);
    // Total changed occurrences across all four files.
    return respell.changed;
}

}  // namespace tonquill::corpus_tool
