// One song (or one key section of a song) as a source importer reads it: key and chord symbols.
// Made by the Billboard, jazz and RomanText importers; turned into corpus tokens by songTokenRuns.
#pragma once

#include <string>
#include <vector>

#include "tonquill/theory/pitch.hpp"

namespace tonquill::corpus_tool {

struct SourceSong {
    std::string id;                   // where it came from inside its source file
    std::string keyRoot;              // the tonic as spelled, e.g. "Ab", "C#"
    Mode mode = Mode::Major;          // minor keys are read with the natural minor scale
    std::vector<std::string> chords;  // chord symbols spelled in the key, in playing order
};

}  // namespace tonquill::corpus_tool
