// How a chord symbol or note name as a musician types it differs from what the engine reads: a
// sign such as ♭ or ♯ on a root or slash bass, full-width characters ("Ｆ", "Bｂ7") and a blank
// inside a symbol ("C maj7") make it no chord to the engine; blanks around a symbol are read, but
// a leading one changes what some requests answer. Rests spelt as elsewhere ("N.C."), characters
// a web page pastes (a no-break space, ∆ for Δ), spellings of other traditions ("H7", "m7-5"),
// marks that are no chord between chords ("C - F", "C / / /") and the one glyph root the engine
// takes as another chord ("B♭9sus4") are here too.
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
    unsigned pasted = 0;        // the pasted characters it holds, a bit per row of their table
    bool germanB = false;       // H for B, as German charts write it ("H7")
    std::string dashedFlat;     // an alteration written with "-" ("-5" of "Cm7-5")
};

// What the respelling changed, as a hint says it:
//
//   respellingSlip({"Bb7", true}) == "has an accidental sign the engine does not read"
//   respellingSlip({"Cmaj7", false, false, true}) == "has a blank inside"
//   respellingSlip({"B7", false, false, false, 0, true}) == "has H for B (the German name)"
std::string respellingSlip(Respelling const& respelling);

// The characters of a pasted text the engine does not read, each named by its code point with what
// to write instead ("U+00A0 no-break space: use a plain space"), as a hint says them; empty for a
// text without one. The whole text is looked at, once.
//
//   pastedSlip("C∆7") == "has a pasted character (∆ U+2206 is not Δ: write maj7 or Δ)"
std::string pastedSlip(std::string_view text);

// The chord symbol with its root's and slash bass's signs, its full-width characters and the
// blanks inside it written as the engine reads them (" B♭7 " -> "Bb7", "C maj7" -> "Cmaj7"); none
// when there is nothing to change, or it is no chord even then. A sign after the quality ("C7♭9")
// is the engine's to read and is left as it is. Only a text of a chord symbol's length is read,
// so a long token costs no second parse.
std::optional<Respelling> respelledChord(std::string_view symbol);

// A symbol the engine takes with a sign right after its root letter, which it reads as part of the
// quality ("B♭9sus4": B with the quality b9sus4, an alias of sus4b9), where the symbol written in
// ASCII names another chord; the two readings are the engine's own.
struct GlyphRootReading {
    std::string asRead;  // "B sus4♭9"
    std::string meant;   // "B-flat"
    std::string ascii;   // "Bb9sus4"
};
std::optional<GlyphRootReading> glyphRootMisread(std::string_view symbol);

// A word of a progression text that is a mark and no chord ("-", "–", "/"), named for what it is;
// `before` is the word before it when only a blank stands between. Empty for another word.
//
//   separatorMark("-", "C") == "is no chord here: chords are separated by blanks, `|` or `,`; C- would be C minor"
std::string separatorMark(std::string_view word, std::string_view before);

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
