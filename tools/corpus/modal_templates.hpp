// The hand-written templates of the two Modal Colors genres: chord symbols in a key, named by
// the engine's own corpus tokens and checked against the modes' identity rules. Called by the build.
#pragma once

#include <string>
#include <vector>

#include "corpus/corpus_data_files.hpp"

namespace tonquill::corpus_tool {

struct ModalTemplate {
    ModalTemplateLine line;
    std::vector<std::string> tokens;
};

// Why a modal template breaks its family's identity, or empty when it keeps it: the tonic must be
// present and the other tonic absent (Dark & Exotic: "I" for Phrygian Dominant, "i" for the others;
// Light & Dreamy: the tonic of the line's mode); Phrygian and Phrygian Dominant need ♭II next to
// the tonic (or ♭II before V for Phrygian), cyclically.
std::string modalIdentityProblem(std::vector<std::string> const& tokens, ModalTemplateLine const& line);

// Tokens of every line; throws std::runtime_error naming the line when a chord does not parse, a
// token is unusable, inferRomanModeDetailed reads another mode than the line's key, or the
// identity rule fails.
std::vector<ModalTemplate> tokenizeModalTemplates(std::vector<ModalTemplateLine> const& lines);

// One line per template: "ok", its tokens and the key Key::detect reads in its chords, or "FAIL"
// and the reason; for writing templates.
std::string probeModalTemplates(std::vector<ModalTemplateLine> const& lines);

}  // namespace tonquill::corpus_tool
