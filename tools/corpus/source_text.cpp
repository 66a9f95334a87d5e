/*
 * Text helpers shared by the source importers: splitting a file into songs, lines and words as
 * views into the caller's text, and guessing a tonic's mode from chord symbols.
 */
#include "corpus/source_import.hpp"

#include <algorithm>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_detection.hpp"

namespace tonquill::corpus_tool::detail {

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t const end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A trailing carriage return is stripped, so files with CRLF line ends split the same way.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // A last line without a newline is kept; text ending in a newline adds no empty final
        // line.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        std::size_t const start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
        if (pos > start) words.push_back(line.substr(start, pos - start));
    }
    return words;
}

// Each song starts at a line "### NAME"; the name line is kept as the section's first line.
std::vector<std::string_view> splitSongs(std::string_view text) {
    std::vector<std::string_view> songs;
    // Text before the first "### " belongs to no song.
    std::size_t start = text.find("### ");
    while (start != std::string_view::npos) {
        std::size_t next = text.find("\n### ", start);
        // Each song ends just after the newline before the next header, which starts the next
        // song.
        std::size_t const end = next == std::string_view::npos ? text.size() : next + 1;
        songs.push_back(text.substr(start, end - start));
        start = next == std::string_view::npos ? next : next + 1;
    }
    return songs;
}

Mode impliedMode(PitchClass tonic, std::vector<std::string> const& chords) {
    int minorTonic = 0;
    int majorTonic = 0;
    std::vector<WeightedChordLike> light;
    for (auto const& symbol : chords) {
        auto const chord = Chord::parse(symbol);
        if (!chord) continue;
        light.push_back({chord->root, chord->quality.symbol, chord->bass, 1.0});
        // Every parsed chord joins the weighted list at weight 1, but only chords on the tonic are
        // counted.
        if (chord->root != tonic) continue;
        auto const& iv = chord->quality.intervals;
        bool const minorThird = std::find(iv.begin(), iv.end(), 3) != iv.end();
        bool const majorThird = std::find(iv.begin(), iv.end(), 4) != iv.end();
        // A tonic chord counts as minor only with a minor third and no major third; any major
        // third counts it as major.
        if (minorThird && !majorThird) ++minorTonic;
        if (majorThird) ++majorTonic;
    }
    // A tie, including no tonic chords at all, falls back to the key scores; equal scores give
    // major.
    if (minorTonic != majorTonic) return minorTonic > majorTonic ? Mode::Minor : Mode::Major;
    double const major = tonquill::detail::scoreKeyCandidate(light, Key{tonic, Mode::Major, MinorScaleType::Natural}).score;
    double const minor = tonquill::detail::scoreKeyCandidate(light, Key{tonic, Mode::Minor, MinorScaleType::Natural}).score;
    return minor > major ? Mode::Minor : Mode::Major;
}

}  // namespace tonquill::corpus_tool::detail
