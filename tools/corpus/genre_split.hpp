// The rule that splits the Billboard songs into the genres "popedm" and "rock".
// Called by the build stage; the data README states the same rule.
#pragma once

#include <string>
#include <vector>

#include "tonquill/theory/pitch.hpp"

namespace tonquill::corpus_tool {

// A rock idiom: a power chord (suffix "5") anywhere; in a major key a chord on ♭III, ♭VI or ♭VII;
// in a minor key the major chord on the subtonic (VII).
bool isRockIdiom(std::string const& token, Mode mode);

// Rock when at least 5 % of the song's tokens (repeats collapsed) are rock idioms.
bool isRockSong(std::vector<std::string> const& tokens, Mode mode);

}  // namespace tonquill::corpus_tool
