// The text files under data/corpus: per-song token lines, aggregated jazz n-grams and windows,
// and the hand-written modal templates. Written by the import stage, read by the build stage.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tonquill/theory/pitch.hpp"

namespace tonquill::corpus_tool {

// One line of billboard.txt or classical.txt: "id<TAB>key<TAB>token token ...", where key is
// e.g. "Ab major" or "C# minor".
struct TokenSong {
    std::string id;
    std::string keyRoot;
    Mode mode = Mode::Major;
    std::vector<std::string> tokens;
};

// Bigram and trigram counts, keyed by their tokens in byte order.
struct NgramCounts {
    std::map<std::pair<std::string, std::string>, std::uint64_t> bigrams;
    std::map<std::tuple<std::string, std::string, std::string>, std::uint64_t> trigrams;
};

// The counts of major-key and of minor-key sections, kept apart: tokens are scale-relative, so the
// same token names different chords in the two modes.
struct ModeNgramCounts {
    NgramCounts major;
    NgramCounts minor;
    NgramCounts& of(Mode mode) { return mode == Mode::Major ? major : minor; }
    NgramCounts const& of(Mode mode) const { return mode == Mode::Major ? major : minor; }
};

// One line of jazz-windows.txt: "mode<TAB>count<TAB>token ...", at most 8 tokens.
struct TokenWindow {
    Mode mode = Mode::Major;
    std::uint64_t count = 0;
    std::vector<std::string> tokens;
};

// One line of modal-templates.txt:
// "genre | mode family | subcategory | key root and mode | chord symbols separated by blanks".
struct ModalTemplateLine {
    std::string genre;
    std::string modeFamily;
    std::string subcategory;
    std::string keyRoot;
    Mode mode = Mode::Major;
    std::vector<std::string> chords;
};

std::string modeName(Mode mode);

// Writers return the file text (with a comment header); readers skip "#" lines and blank lines
// and throw std::runtime_error naming the line on a malformed one.
std::string writeTokenSongs(std::string_view header, std::vector<TokenSong> const& songs);
std::vector<TokenSong> readTokenSongs(std::string_view text);
// jazz-ngrams.txt: "mode<TAB>a<TAB>b<TAB>count" and "mode<TAB>a<TAB>b<TAB>c<TAB>count".
std::string writeNgramCounts(std::string_view header, ModeNgramCounts const& counts);
ModeNgramCounts readNgramCounts(std::string_view text);
std::string writeTokenWindows(std::string_view header, std::vector<TokenWindow> const& windows);
std::vector<TokenWindow> readTokenWindows(std::string_view text);
std::vector<ModalTemplateLine> readModalTemplates(std::string_view text);

}  // namespace tonquill::corpus_tool
