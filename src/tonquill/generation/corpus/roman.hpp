// The Roman token under which the chord corpus files a chord ("V7", "ii/IV", "bVII").
// Called by corpus-based suggestions, suggestion scoring and the corpus tool.
#pragma once

#include <string>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// The chord's numeral in the key (cut before any "/"); a slash bass other than the root adds "/"
// and the numeral of the bass note read as a chord. Throws std::runtime_error "Could not derive
// corpus Roman bass degree" when the bass cannot be named in the key, and lets the Roman
// derivation's own error through.
std::string corpusRomanForChord(Chord const& chord, Key key, std::string const& keyRootSpelling);

}  // namespace tonquill
