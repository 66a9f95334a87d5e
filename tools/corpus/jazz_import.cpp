/*
 * Reads a text of jazz standards into SourceSong records, each with chord symbols and a key. A
 * song's id comes from its first line and its key root from the "DBKeySig = " line. Its chords
 * come from the lines containing "|", and each word there becomes a parseable symbol through
 * jazzChordSymbol or is counted as dropped. Songs with an unreadable key or fewer than two chords
 * are skipped. For the rest, the last or first chord decides whether the major key signature
 * stands for its relative minor. All counts go into the caller's ImportNotes.
 */
#include <algorithm>
#include <array>

#include "corpus/source_import.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/note_spelling.hpp"

namespace tonquill::corpus_tool {
namespace {

constexpr std::string_view kKeyHeader = "DBKeySig = ";

// Lead-sheet spellings that the chord parser does not take, rewritten once each.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kRewrites{{
    {"o7", "dim7"}, {"o", "dim"}, {"h7", "m7b5"}, {"h", "m7b5"}, {"sus", "sus4"}, {"M7b5", "maj7b5"},
}};

std::size_t rootLength(std::string_view symbol) {
    // The root is its first character plus any following run of 'b' or '#', so "Bbm7" has a root
    // length of 2.
    std::size_t n = 1;
    while (n < symbol.size() && (symbol[n] == 'b' || symbol[n] == '#')) ++n;
    return n;
}

// The symbol as the chord parser reads it, else with its last alteration dropped, down to the
// bare quality; nothing when even the root cannot be read.
std::optional<std::string> jazzChordSymbol(std::string_view word) {
    std::string head(word.substr(0, word.find('/')));
    std::string const bass = word.find('/') == std::string_view::npos ? "" : std::string(word.substr(word.find('/')));
    if (head.empty() || !parsePitchClass(head.substr(0, rootLength(head)))) return std::nullopt;
    std::string const root = head.substr(0, rootLength(head));
    std::string quality = head.substr(root.size());
    // A rewrite replaces a matching ending only while root plus quality still fails to parse. So
    // "Co7" becomes "Cdim7" when "Co7" is rejected, and the later "o" rule then no longer matches.
    for (auto const& [from, to] : kRewrites) {
        if (quality.size() >= from.size() && quality.compare(quality.size() - from.size(), from.size(), from) == 0 &&
            !Chord::parse(root + quality)) {
            quality = quality.substr(0, quality.size() - from.size()) + std::string(to);
        }
    }
    // Each round tries the symbol and then cuts the quality at its last '#', 'b', '+' or '-'. For
    // example, "7b9#11" is tried as "7b9" and then as "7". A cut at position 0 stops the loop
    // rather than emptying the quality.
    while (true) {
        if (Chord::parse(root + quality + bass)) return root + quality + bass;
        // The full slash symbol is preferred, but a chord that parses only without its bass keeps
        // its quality and loses the bass.
        if (!bass.empty() && Chord::parse(root + quality)) return root + quality;
        std::size_t const cut = quality.find_last_of("#b+-");
        if (cut == std::string::npos || cut == 0) break;
        quality.resize(cut);
    }
    if (Chord::parse(root + quality)) return root + quality;
    if (Chord::parse(root)) return root;
    return std::nullopt;
}

// The relative minor's tonic, spelled on the sixth degree of the major key.
std::string relativeMinorRoot(std::string const& majorRoot, PitchClass tonic) {
    Key const major{tonic, Mode::Major, MinorScaleType::Natural};
    // Degree 6 of the major scale is the relative minor tonic, e.g. Bb major gives G. The call is
    // also told whether the major root contains a 'b'.
    return scaleNoteName(major, 6, majorRoot.find('b') != std::string::npos, false);
}

bool isMinorTriadFamily(Chord const& chord) {
    // A minor third (3 semitones) with no major third (4) and no diminished fifth (6) qualifies,
    // so m, m7 and m9 count while dim and m7b5 do not.
    auto const& iv = chord.quality.intervals;
    return std::find(iv.begin(), iv.end(), 3) != iv.end() && std::find(iv.begin(), iv.end(), 4) == iv.end() &&
           std::find(iv.begin(), iv.end(), 6) == iv.end();
}

}  // namespace

std::vector<SourceSong> importJazzStandards(std::string_view text, ImportNotes& notes) {
    std::vector<SourceSong> songs;
    for (std::string_view songText : detail::splitSongs(text)) {
        ++notes.songsRead;
        auto const lines = detail::splitLines(songText);
        SourceSong song;
        // The id is the first line without its first four characters.
        song.id = std::string(lines.front().substr(4));
        for (std::string_view line : lines) {
            if (line.starts_with(kKeyHeader)) {
                song.keyRoot = std::string(line.substr(kKeyHeader.size()));
            } else if (line.find('|') != std::string_view::npos && !line.starts_with("###")) {
                for (std::string_view word : detail::splitWords(line)) {
                    // Bar lines and no-chord marks are skipped without counting as dropped chords.
                    if (word == "|" || word == "NC" || word == "N.C.") continue;
                    if (auto symbol = jazzChordSymbol(word)) {
                        song.chords.push_back(std::move(*symbol));
                    } else {
                        ++notes.chordsDropped;
                    }
                }
            }
        }
        auto const tonic = parsePitchClass(song.keyRoot);
        if (!tonic || song.chords.size() < 2) {
            ++notes.songsSkipped;
            continue;
        }
        // The last chord names the tonic more often than the first (intros and pickups).
        for (std::string const* end : {&song.chords.back(), &song.chords.front()}) {
            auto const chord = Chord::parse(*end);
            if (!chord) continue;
            // A chord on the signature's tonic settles the mode: a minor-family chord makes it
            // Minor, anything else leaves song.mode unchanged, and the loop stops either way.
            if (chord->root == *tonic) {
                if (isMinorTriadFamily(*chord)) song.mode = Mode::Minor;
                break;
            }
            // A minor chord 9 semitones above the signature tonic, such as Am under a C signature,
            // switches both the mode and the key root to the relative minor. If neither end chord
            // matches, nothing changes.
            if (chord->root == (*tonic + 9) % 12 && isMinorTriadFamily(*chord)) {
                song.mode = Mode::Minor;
                song.keyRoot = relativeMinorRoot(song.keyRoot, *tonic);
                break;
            }
        }
        songs.push_back(std::move(song));
    }
    return songs;
}

}  // namespace tonquill::corpus_tool
