// Choice of the local-corpus templates: windows of real progressions that start on the tonic,
// keep a clear tonal centre and repeat across songs. Called by the build stage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corpus/local_corpus_builder.hpp"

namespace tonquill::corpus_tool {

struct SourceProgression {
    std::vector<std::string> tokens;
    Mode mode = Mode::Major;
    std::uint64_t weight = 1;  // how many songs stand behind it (merged jazz windows)
};

struct SelectionRule {
    int length = 4;
    Mode mode = Mode::Major;
    std::size_t wanted = 32;
    bool windowsAtStartOnly = false;  // jazz windows: templates are their prefixes
    bool modeTestOnly = false;        // see hasClearTonalCentre
};

// inferRomanModeDetailed gives the mode, and Key::detect of the chords the tokens name in C of
// that mode finds that mode, on the tonic C unless modeTestOnly (the test the generator applies to
// its results: I bVII IV I detects as F major, and is still heard as major).
bool hasClearTonalCentre(std::vector<std::string> const& romans, Mode mode, bool modeTestOnly = false);

// The most widespread windows of the rule's length and mode (by the summed weight of the sources
// that contain them, then by how common their chords are in that mode, then by their tokens in
// byte order), each from a source of that mode,
// starting on the tonic chord, with at least 3 (length 4) or 4 (longer) distinct tokens and a clear
// tonal centre (hasClearTonalCentre with the rule's modeTestOnly). Source fields: the source's index
// and up to 32 of its tokens around the window.
std::vector<ProgressionTemplate> selectTemplates(std::vector<SourceProgression> const& sources, SelectionRule const& rule);

}  // namespace tonquill::corpus_tool
