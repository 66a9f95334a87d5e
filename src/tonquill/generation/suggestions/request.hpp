// The "get_suggestions" request: next-chord suggestions for a progression, scored, ordered or
// shuffled, voiced and answered as "suggestions_result". Called by the core dispatcher.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"
#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/theory/chord.hpp"

namespace tonquill {

// Always a "suggestions_result" reply, failures included (an "error" member and an empty list).
// Corpus lookups (smart suggestions, bridges, the corpus terms of scoring) use the corpus of the
// key's mode.
// Lets through the JSON library's type errors for members of the wrong type and the Roman
// derivations' std::runtime_error for context chords that cannot be placed in the key.
//
//   handleGetSuggestions({{"root", "C"}, {"prevChords", {"C", "Am", "F"}}}).payload["suggestions"][0]["symbol"]
CoreReply handleGetSuggestions(nlohmann::json const& request);
// The same against the given corpora instead of the process-wide ones (one corpus serves both
// modes); "corpus_unavailable" when the major corpus is empty.
CoreReply handleGetSuggestions(nlohmann::json const& request, ModeChordCorpora const& corpora);

// Appends every parsable chord of an array of symbols or {"symbol": ...} objects; skips the rest.
void readSuggestionChordList(nlohmann::json const& value, std::vector<Chord>& out);
// "position": a number (0 or less "append", 1 "insert", 2 or more "replace") or a text kept as is.
std::string readSuggestionPosition(nlohmann::json const& request);
bool readMergeVariants(nlohmann::json const& request, bool fallback);

}  // namespace tonquill
