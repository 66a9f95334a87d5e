// The build stage: cc.bin, cc-minor.bin and pc.bin from the text files of data/corpus, validated before they
// are written. Called by the corpus tool's "build" and by the test that compares the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tonquill::corpus_tool {

struct BuiltCorpus {
    std::vector<std::uint8_t> chordCorpus;       // cc.bin (major-key sections), scrambled
    std::vector<std::uint8_t> minorChordCorpus;  // cc-minor.bin (minor-key sections), scrambled
    std::vector<std::uint8_t> localCorpus;  // pc.bin, scrambled
    std::string report;                     // counts and validation findings, one per line
    std::string templates;                  // every pc.bin template, one per line, for review
    std::string lookupCoverage;             // data/corpus/lookup-coverage.txt
};

// Deterministic: the same data gives the same bytes. Throws std::runtime_error when the data is
// malformed or a token fails validation.
BuiltCorpus buildCorpus(std::string const& dataDir);

// buildCorpus, then writes resourcesDir/cc.bin, resourcesDir/cc-minor.bin, resourcesDir/pc.bin and
// dataDir/lookup-coverage.txt; returns the report.
std::string buildCorpusFiles(std::string const& dataDir, std::string const& resourcesDir);

}  // namespace tonquill::corpus_tool
