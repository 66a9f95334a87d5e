// "get_diatonic_chords": the seven chords of a key spelled in it, with Roman numerals (optionally
// relative to a second key), families and MIDI notes, plus the key selector's twelve names.
// Called by dispatchCoreRequest.
#pragma once

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"

namespace tonquill {

// "diatonic_chords" {chords: [{symbol, roman, degree, root, quality, colorCategory, notes}],
// relationshipRoman, keyRomans, keyNames}; failures keep the type with "error" (and "code" where
// fixed) and an empty "chords". "request_id" echoed in every reply. Catches nothing: a member of
// the wrong JSON type throws the library's type error, an underivable numeral the theory's
// runtime error.
//
//   handleGetDiatonicChords({{"root", "C"}, {"mode", "major"}, {"diatonicExtension", 3}})
//   -> chords Cmaj (I), Dm (ii), Em (iii), Fmaj (IV), Gmaj (V), Am (vi), Bdim (vii°)
CoreReply handleGetDiatonicChords(nlohmann::json const& request);

}  // namespace tonquill
