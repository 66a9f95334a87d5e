// How a chord symbol or note name as a musician types it differs from what the engine reads: a
// sign such as ♭ or ♯ on a root or slash bass, full-width characters ("Ｆ", "Bｂ7") and a blank
// inside a symbol ("C maj7") make it no chord to the engine; blanks around a symbol are read, but
// a leading one changes what some requests answer. Rests spelt as elsewhere ("N.C.") are here too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tonquill::run {

// A text the engine refuses, as it would read it, and what had to change.
struct Respelling {
    std::string ascii;          // "Bb7"
    bool sign = false;          // a Unicode accidental on a root or slash bass ("B♭7")
    bool fullWidth = false;     // full-width characters ("Ｆ", "Bｂ7")
    bool blankInside = false;   // a blank within a chord symbol ("C maj7")
};

// What the respelling changed, as a hint says it:
//
//   respellingSlip({"Bb7", true}) == "has an accidental sign the engine does not read"
//   respellingSlip({"Cmaj7", false, false, true}) == "has a blank inside"
std::string respellingSlip(Respelling const& respelling);

// The chord symbol with its root's and slash bass's signs, its full-width characters and the
// blanks inside it written as the engine reads them (" B♭7 " -> "Bb7", "C maj7" -> "Cmaj7"); none
// when there is nothing to change, or it is no chord even then. A sign after the quality ("C7♭9")
// is the engine's to read and is left as it is. Only a text of a chord symbol's length is read,
// so a long token costs no second parse.
std::optional<Respelling> respelledChord(std::string_view symbol);

// The note name in ASCII ("B♭" -> "Bb", "Ｆ" -> "F"); none for a text without a sign or a
// full-width character, or one that is no note name even then.
std::optional<Respelling> respelledNoteName(std::string_view text);

// The text without the blanks around it, which the engine's chord parse leaves aside.
std::string_view withoutBlanks(std::string_view text);

// True for a text with a blank (space, tab, newline) before anything else.
bool startsWithBlank(std::string_view text);

// How a musician writes "no chord" elsewhere, with case, dots and slashes aside ("N.C.", "NC", "N/C").
bool looksLikeRestSpelling(std::string_view token);

// A rest in any spelling, the `r` of a progression text among them, where a chord symbol is read.
bool isRestSpelling(std::string_view symbol);

}  // namespace tonquill::run
