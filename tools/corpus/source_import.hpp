// Readers of the three annotated sources: each turns its concatenated file into songs with a key.
// Called by the import stage of the corpus tool and by its tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "corpus/source_song.hpp"

namespace tonquill::corpus_tool {

struct ImportNotes {
    std::size_t songsRead = 0;      // "### " sections seen
    std::size_t songsSkipped = 0;   // left out (licence, no key, no chords)
    std::size_t chordsDropped = 0;  // chords that could not be read
};

// McGill Billboard (Harte chords, "# tonic:" lines); a later tonic line starts a new section.
// The mode is the one the tonic's own chords imply, else the better of the two tonic keys.
std::vector<SourceSong> importBillboard(std::string_view text, ImportNotes& notes);

// Jazz lead sheets: the key signature's major key, or its relative (or parallel) minor when the
// last chord, else the first, is a minor chord on that tonic.
std::vector<SourceSong> importJazzStandards(std::string_view text, ImportNotes& notes);

// RomanText analyses; files whose header mentions a non-commercial licence ("NC") are left out,
// and each key change starts a new section.
std::vector<SourceSong> importRomanText(std::string_view text, ImportNotes& notes);

namespace detail {
// The mode a list of chord symbols implies for a tonic: minor when its minor tonic chords outnumber
// its major ones, else by the key-detection score of the two tonic keys.
Mode impliedMode(PitchClass tonic, std::vector<std::string> const& chords);
std::vector<std::string_view> splitSongs(std::string_view text);
std::vector<std::string_view> splitLines(std::string_view text);
std::vector<std::string_view> splitWords(std::string_view line);
}  // namespace detail

}  // namespace tonquill::corpus_tool
