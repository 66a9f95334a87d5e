/*
 * Imports songs from Billboard-style chord annotation text. Each song's lines are scanned; a "#
 * tonic: " header opens a section, and each later timed line adds the chords between its bar
 * lines, converted from Harte notation and repeated by a trailing xN. Each section whose tonic
 * parses and that has at least two chords becomes one SourceSong with its mode inferred from tonic
 * and chords. ImportNotes counts songs read, songs skipped and chords dropped.
 */
#include "corpus/harte_chord.hpp"
#include "corpus/source_import.hpp"

namespace tonquill::corpus_tool {
namespace {

constexpr std::string_view kTonicHeader = "# tonic: ";

struct Section {
    std::string tonic;
    std::vector<std::string> chords;
};

// Accepts "x" followed by one or more digits, such as "x4"; "x" alone or "x4a" fail.
bool isRepeatCount(std::string_view word) {
    if (word.size() < 2 || word.front() != 'x') return false;
    for (char c : word.substr(1)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The chords of one timed line: the words between its first and last bar line; "." and "*" repeat,
// "N" and "X" carry no chord; a trailing "xN" repeats the line's bars.
std::vector<std::string> lineChords(std::string_view line, ImportNotes& notes) {
    std::size_t const first = line.find('|');
    std::size_t const last = line.rfind('|');
    // Without two distinct bar lines there are no bars, so the line adds no chords.
    if (first == std::string_view::npos || first == last) return {};
    std::vector<std::string> chords;
    for (std::string_view word : detail::splitWords(line.substr(first, last - first))) {
        if (word == "|" || word == "." || word == "*" || word.front() == '(' || word.front() == '&') continue;
        if (word == "N" || word == "X") continue;
        // Symbols that fail to convert are counted in chordsDropped and left out.
        if (auto symbol = harteToChordSymbol(word)) {
            chords.push_back(std::move(*symbol));
        } else {
            ++notes.chordsDropped;
        }
    }
    int repeats = 1;
    for (std::string_view word : detail::splitWords(line.substr(last + 1))) {
        if (!word.empty() && word.back() == ',') word.remove_suffix(1);
        // When several counts appear, the last one wins.
        if (isRepeatCount(word)) repeats = std::stoi(std::string(word.substr(1)));
    }
    std::vector<std::string> result;
    // Copies the line's chords repeats times, at least once and at most 64: "x3" gives three
    // copies.
    for (int i = 0; i < std::max(repeats, 1) && i < 64; ++i) result.insert(result.end(), chords.begin(), chords.end());
    return result;
}

}  // namespace

std::vector<SourceSong> importBillboard(std::string_view text, ImportNotes& notes) {
    std::vector<SourceSong> songs;
    for (std::string_view songText : detail::splitSongs(text)) {
        ++notes.songsRead;
        auto const lines = detail::splitLines(songText);
        // The song's name is its first line after the first four characters.
        std::string const name(lines.front().substr(4));
        std::vector<Section> sections;
        for (std::string_view line : lines) {
            if (line.starts_with(kTonicHeader)) {
                sections.push_back({std::string(line.substr(kTonicHeader.size())), {}});
            } else if (!line.empty() && line.front() != '#' && !sections.empty()) {
                auto chords = lineChords(line, notes);
                sections.back().chords.insert(sections.back().chords.end(), chords.begin(), chords.end());
            }
        }
        bool any = false;
        for (std::size_t i = 0; i < sections.size(); ++i) {
            auto& section = sections[i];
            auto const tonic = parsePitchClass(section.tonic);
            if (!tonic || section.chords.size() < 2) continue;
            SourceSong song;
            // One section keeps the bare name; otherwise a suffix gives its position, counting
            // skipped sections too, so numbers can have gaps.
            song.id = sections.size() == 1 ? name : name + "." + std::to_string(i + 1);
            song.keyRoot = section.tonic;
            song.mode = detail::impliedMode(*tonic, section.chords);
            song.chords = std::move(section.chords);
            songs.push_back(std::move(song));
            any = true;
        }
        // A song counts as skipped only when none of its sections was usable.
        if (!any) ++notes.songsSkipped;
    }
    return songs;
}

}  // namespace tonquill::corpus_tool
