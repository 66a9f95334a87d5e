// The local progression corpus (pc.bin): templates grouped by genre and length, and the version 5
// file image with source fields. Called by the build stage.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tonquill/theory/pitch.hpp"

namespace tonquill::corpus_tool {

struct ProgressionTemplate {
    std::vector<std::string> romans;
    Mode mode = Mode::Major;  // as inferRomanModeDetailed reads the romans
    std::string modeFamily;
    std::string subcategory;
    std::uint16_t sourceIndex = 0;
    std::vector<std::string> sourceRomans;  // at most 255
};

struct GenreTemplates {
    std::string name;  // normalised, e.g. "popedm"
    std::map<int, std::vector<ProgressionTemplate>> byLength;
};

// The unscrambled file image; minor templates carry the minor scale type "natural".
std::vector<std::uint8_t> localCorpusImage(std::vector<GenreTemplates> const& genres);

// The class bytes of a candidate as the reader computes them for version 1 files.
std::uint8_t numeralCaseClass(std::vector<std::string> const& romans);
std::uint8_t accidentalCount(std::vector<std::string> const& romans);

}  // namespace tonquill::corpus_tool
