// Hints for a script line: slips the engine accepts without a word (a member it does not read, a
// value outside a closed set it reads as something else or stores without using, a prevChords
// entry it drops), or answers with a bare failure (a member of another JSON type, a change without
// its baseRevision, a Roman numeral, a rest, a root with a Unicode accidental, full-width
// characters or a blank inside as a chord, a bass note written so or padded), or otherwise than
// the symbol as written (a blank before it, for parse_chord and lockContext; a sign after the root
// it reads into the quality, "B♭9sus4"), or reports one command later (a voicing style or rhythm
// pattern id it cannot resolve, a key root set_key stores, a command sent without its envelope).
// The driver prints them on standard error; replies are never changed. A line is read under the
// engine's bounds (hint_text.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tonquill::run {

// A script line as the hints read it, parsed once.
struct ScriptLine {
    std::string type;        // the request type it names or its JSON infers; may be empty
    nlohmann::json message;  // discarded when the JSON does not parse within the request bounds
    // For JSON that does not parse, and does with its curly quotes written plain: those it holds
    // ("“ U+201C, ” U+201D"); empty otherwise.
    std::string curlyQuotes;
};

// The line (bare JSON, "SELECTOR {...}" or "fromJweb TYPE {...}") as a request; none for another
// line, and for one longer than kMaxHintedLineBytes (which is then not parsed).
std::optional<ScriptLine> readScriptLine(std::string_view line);

// The hints for a line read by readScriptLine, the hint for a preset library the engine cannot
// read among them: each distinct hint once, "(N times)" after one drawn more often, the same slip
// on entries of one list once, naming them ("slots 1–25"), at most kMaxHintsPerLine, then
// "… and N more".
std::vector<std::string> lineHints(ScriptLine const& line);

// readScriptLine, then lineHints.
std::vector<std::string> scriptLineHints(std::string_view line);

// The hints for a request of `type` whose JSON is `message` (a wrapper is unwrapped).
std::vector<std::string> requestHints(std::string const& type, nlohmann::json const& message);

// The closest of `known` to `name` (case, " ", "_" and "-" aside), or empty when none is close or
// `name` is longer than kMaxSuggestedNameBytes.
//
//   nearestName("invertion", {"inversion", "octave"}) == "inversion"
std::string_view nearestName(std::string_view name, std::vector<std::string_view> const& known);

// The values a closed set reads, by the member that names it: "mode", "minorScaleType",
// "style" (voicing style ids, from the style table), "genre", "pattern" (built-in ids and
// "custom"), "part", "diatonicExtension", "spellingPreference", "swingMode". Empty for another name.
std::vector<std::string> const& closedSet(std::string_view member);

// True for a text that reads as a Roman numeral ("V7", "bVII", "ii", "IVmaj7").
bool looksRomanNumeral(std::string_view text);

}  // namespace tonquill::run
