// Re-reads every token of the derived text files under today's corpus-token rule and writes the
// files back, so a change of that rule reaches data/corpus without the original sources.
// Called by the corpus tool's "respell".
#pragma once

#include <cstddef>
#include <string>

namespace tonquill::corpus_tool {

// The token the chord a token names in a key is filed under now (itself when unchanged, or when
// it cannot be read there).
std::string respelledToken(std::string const& token, std::string const& keyRoot, bool minor);

// Rewrites billboard.txt, classical.txt, jazz-ngrams.txt and jazz-windows.txt in dataDir: each
// token respelled in its key (the jazz files in C major or C minor), repeats that meet collapsed,
// rows that meet merged. Returns the number of tokens that changed.
std::size_t respellCorpusData(std::string const& dataDir);

}  // namespace tonquill::corpus_tool
