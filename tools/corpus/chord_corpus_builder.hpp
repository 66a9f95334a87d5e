// The chord corpus (cc.bin) from per-source n-gram counts: weighted transition probabilities and
// the file image. Called by the build stage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corpus/corpus_data_files.hpp"

namespace tonquill::corpus_tool {

// One source's counts and its share: each source's bigram (and trigram) mass is first scaled to
// 1, then multiplied by its weight, so a large source cannot drown the others.
struct WeightedCounts {
    std::string name;
    double weight = 1.0;
    NgramCounts counts;
};

// The token lines of one song section (a section is split into several lines where a chord gave
// no usable token).
using TokenSection = std::vector<std::vector<std::string>>;

// Counts within each token line (never across lines), and each distinct n-gram at most once per
// section, so a riff repeated through a section weighs as much as a change played once. Cyclic
// adds the pairs that wrap from the end of a line to its start, for loops such as the modal
// templates.
NgramCounts countSections(std::vector<TokenSection> const& sections, bool cyclic);
// countSections with every list a section of its own.
NgramCounts countTokenLists(std::vector<std::vector<std::string>> const& lists, bool cyclic);

struct ChordCorpusTables {
    std::vector<std::string> strings;  // every token, in byte order
    struct Bigram {
        std::uint16_t from;
        std::uint16_t to;
        float probability;
    };
    struct Trigram {
        std::uint16_t previous;
        std::uint16_t current;
        std::uint16_t next;
        float probability;
    };
    std::vector<Bigram> bigrams;    // by (from, to)
    std::vector<Trigram> trigrams;  // by (previous, current, next)
};

// P(b | a) over all sources; P(c | a, b) for the pairs seen at least minContext times in all.
ChordCorpusTables combineCounts(std::vector<WeightedCounts> const& sources, std::uint64_t minContext);

// The unscrambled file image.
std::vector<std::uint8_t> chordCorpusImage(ChordCorpusTables const& tables);

}  // namespace tonquill::corpus_tool
