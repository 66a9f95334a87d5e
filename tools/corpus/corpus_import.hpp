// The import stage: reads the three annotated sources and writes the derived text files of
// data/corpus (token lines, jazz n-grams and windows). Called by the corpus tool's "import".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "corpus/chord_corpus_builder.hpp"
#include "corpus/corpus_data_files.hpp"

namespace tonquill::corpus_tool {

struct SourceSummary {
    std::string name;
    std::size_t songsRead = 0;
    std::size_t songsSkipped = 0;
    std::size_t sections = 0;  // songs or key sections kept
    std::size_t runs = 0;      // token lines (sections split where a chord gave no usable token)
    std::size_t tokens = 0;    // tokens after collapsing repeats
    std::size_t chordsDropped = 0;
};

// Writes billboard.txt, classical.txt, jazz-ngrams.txt and jazz-windows.txt into dataDir.
std::vector<SourceSummary> importCorpusSources(std::string const& sourcesDir, std::string const& dataDir);

// The section a token line belongs to: its id up to the "@" that numbers the lines of a section.
std::string sectionOf(std::string const& lineId);
// The lines of the given mode grouped by section; the lines of a section follow each other.
std::vector<TokenSection> songSections(std::vector<TokenSong> const& lines, Mode mode);

// Whether a token is the plain tonic chord of its mode ("I", "Imaj7", "i", "im7"; no slash).
bool isTonicToken(std::string const& token, bool minor);

}  // namespace tonquill::corpus_tool
