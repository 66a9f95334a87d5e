// The key detection request: the likeliest key of a token progression, its root named the way
// the progression spells its tonic. A direct-call handler of the core API.
#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// "detect_key_result" {"root", "mode", "minorScaleType"} or "detect_key_error"; throws nothing
// of its own.
CoreReply handleDetectKey(nlohmann::json const& request);

// Flats (true) or sharps (false) from the accidentals of the chords' written roots: the roots
// on the key's tonic decide first, then all roots; none when the counts tie.
std::optional<bool> chordRootAccidentalPreference(std::vector<Chord> const& chords, Key const& key);

}  // namespace tonquill
