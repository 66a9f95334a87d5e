/*
 * Reads and writes the line formats of the data/corpus text files. Every reader filters through
 * dataLines, splits fields with splitOn, and hands any bad field to malformed, which throws
 * std::runtime_error quoting at most 120 characters of the line. Each writer turns its header into
 * "# " lines and emits fields in the order its reader expects, so written files read back.
 */
#include "corpus/corpus_data_files.hpp"

#include <charconv>
#include <stdexcept>

#include "corpus/source_import.hpp"

namespace tonquill::corpus_tool {
namespace {

// Always returns at least one part, and empty fields are kept: "a\tb\t" gives "a", "b" and "", and
// "a\t\tb" gives "a", "" and "b".
std::vector<std::string_view> splitOn(std::string_view line, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        std::size_t const at = line.find(separator);
        parts.push_back(line.substr(0, at));
        if (at == std::string_view::npos) break;
        line.remove_prefix(at + 1);
    }
    return parts;
}

// Strips only spaces; tabs and other whitespace stay.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

[[noreturn]] void malformed(std::string_view line) {
    throw std::runtime_error("malformed corpus data line: " + std::string(line.substr(0, 120)));
}

// The whole field must parse: "12 " fails because end stops before the space, and from_chars
// rejects a leading '+', a minus sign on this unsigned type, and values beyond 64 bits.
std::uint64_t readCount(std::string_view text, std::string_view line) {
    std::uint64_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) malformed(line);
    return value;
}

// Only the exact lowercase words are accepted; malformed never returns, so no value is needed
// after it.
Mode readMode(std::string_view text, std::string_view line) {
    if (text == "major") return Mode::Major;
    if (text == "minor") return Mode::Minor;
    malformed(line);
}

std::vector<std::string> readTokens(std::string_view text) {
    std::vector<std::string> tokens;
    for (auto word : detail::splitWords(text)) tokens.emplace_back(word);
    return tokens;
}

void appendTokens(std::string& out, std::vector<std::string> const& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) out += ' ';
        out += tokens[i];
    }
}

// Only lines whose first character is '#' are dropped, so "  # x" is kept as data.
std::vector<std::string_view> dataLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (auto line : detail::splitLines(text)) {
        if (!line.empty() && line.front() != '#') lines.push_back(line);
    }
    return lines;
}

std::string commented(std::string_view header) {
    std::string out;
    for (auto line : detail::splitLines(header)) {
        out += "# ";
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace

std::string modeName(Mode mode) { return mode == Mode::Major ? "major" : "minor"; }

// Writes the "id<TAB>keyRoot mode<TAB>tokens" form that readTokenSongs parses.
std::string writeTokenSongs(std::string_view header, std::vector<TokenSong> const& songs) {
    std::string out = commented(header);
    for (auto const& song : songs) {
        out += song.id + '\t' + song.keyRoot + ' ' + modeName(song.mode) + '\t';
        appendTokens(out, song.tokens);
        out += '\n';
    }
    return out;
}

// The key field must be exactly two words, and a line with fewer than 2 tokens is rejected because
// it cannot give a bigram.
std::vector<TokenSong> readTokenSongs(std::string_view text) {
    std::vector<TokenSong> songs;
    for (auto line : dataLines(text)) {
        auto const parts = splitOn(line, '\t');
        if (parts.size() != 3) malformed(line);
        auto const key = detail::splitWords(parts[1]);
        if (key.size() != 2) malformed(line);
        TokenSong song{std::string(parts[0]), std::string(key[0]), readMode(key[1], line), readTokens(parts[2])};
        if (song.tokens.size() < 2) malformed(line);
        songs.push_back(std::move(song));
    }
    return songs;
}

// Per mode, bigrams come before trigrams, each in map order, so the output is sorted as
// readNgramCounts' hint expects.
std::string writeNgramCounts(std::string_view header, ModeNgramCounts const& counts) {
    std::string out = commented(header);
    for (Mode mode : {Mode::Major, Mode::Minor}) {
        std::string const name = modeName(mode) + '\t';
        for (auto const& [pair, count] : counts.of(mode).bigrams) {
            out += name + pair.first + '\t' + pair.second + '\t' + std::to_string(count) + '\n';
        }
        for (auto const& [triple, count] : counts.of(mode).trigrams) {
            out += name + std::get<0>(triple) + '\t' + std::get<1>(triple) + '\t' + std::get<2>(triple) + '\t' +
                   std::to_string(count) + '\n';
        }
    }
    return out;
}

// Four fields make a bigram line and five a trigram line; anything else throws.
ModeNgramCounts readNgramCounts(std::string_view text) {
    ModeNgramCounts counts;
    for (auto line : dataLines(text)) {
        auto const parts = splitOn(line, '\t');
        if (parts.size() < 4) malformed(line);
        NgramCounts& mode = counts.of(readMode(parts[0], line));
        // The file is sorted within each mode, so each entry goes in at the end.
        if (parts.size() == 4) {
            // The end hint only speeds up sorted input; unsorted lines still land in the right
            // place. A repeated n-gram adds its count to the existing entry.
            auto const at = mode.bigrams.try_emplace(mode.bigrams.end(), {std::string(parts[1]), std::string(parts[2])}, 0);
            at->second += readCount(parts[3], line);
        } else if (parts.size() == 5) {
            auto const at = mode.trigrams.try_emplace(
                mode.trigrams.end(), {std::string(parts[1]), std::string(parts[2]), std::string(parts[3])}, 0);
            at->second += readCount(parts[4], line);
        } else {
            malformed(line);
        }
    }
    return counts;
}

std::string writeTokenWindows(std::string_view header, std::vector<TokenWindow> const& windows) {
    std::string out = commented(header);
    for (auto const& window : windows) {
        out += modeName(window.mode) + '\t' + std::to_string(window.count) + '\t';
        appendTokens(out, window.tokens);
        out += '\n';
    }
    return out;
}

// Windows must hold 2 to 8 tokens, matching the 8-token windows the import writes.
std::vector<TokenWindow> readTokenWindows(std::string_view text) {
    std::vector<TokenWindow> windows;
    for (auto line : dataLines(text)) {
        auto const parts = splitOn(line, '\t');
        if (parts.size() != 3) malformed(line);
        TokenWindow window{readMode(parts[0], line), readCount(parts[1], line), readTokens(parts[2])};
        if (window.tokens.size() < 2 || window.tokens.size() > 8) malformed(line);
        windows.push_back(std::move(window));
    }
    return windows;
}

// Fields are separated by '|'; the first three are trimmed of spaces, the key needs exactly two
// words, and the chord symbols are kept as they are, at least 2 of them.
std::vector<ModalTemplateLine> readModalTemplates(std::string_view text) {
    std::vector<ModalTemplateLine> templates;
    for (auto line : dataLines(text)) {
        auto const parts = splitOn(line, '|');
        if (parts.size() != 5) malformed(line);
        auto const key = detail::splitWords(parts[3]);
        if (key.size() != 2) malformed(line);
        ModalTemplateLine entry{std::string(trimmed(parts[0])), std::string(trimmed(parts[1])),
                                std::string(trimmed(parts[2])), std::string(key[0]), readMode(key[1], line),
                                readTokens(parts[4])};
        if (entry.chords.size() < 2) malformed(line);
        templates.push_back(std::move(entry));
    }
    return templates;
}

}  // namespace tonquill::corpus_tool
