// Small views of Roman corpus tokens ("bVII7" -> "bVII", "VII", "7").
// Called by the corpus token rule, the substitution rules, the local generator and the genre names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tonquill {

// ASCII letters and digits, letters lower-cased; every other byte dropped ("Pop + EDM" -> "popedm").
std::string normalizeNameKey(std::string const& text);

// The text before the first "/" (the whole token without one).
std::string romanPrimaryPart(std::string const& token);
// canonicalRomanText of the text after the first "/"; empty without one.
std::string romanSlashPart(std::string const& token);
// Leading accidentals in ASCII ("♭" -> "b", "♯" -> "#") then the I/V/i/v run: "♭VII7" -> "bVII".
std::string canonicalRomanText(std::string const& text);
std::string canonicalPrimaryRoman(std::string const& token);
// bII as the chord or as its slash part: "bII7", "♭II", "V/bII".
bool isFlatTwoRoman(std::string const& token);
// The I/V/i/v run after ASCII "b"/"#" only: "bVII7" -> "VII", while "♭VII" -> "".
std::string romanNumeralLetters(std::string const& token);
// The I/V/i/v run after the leading accidentals in all four forms: "♭VII7" -> "VII", "bIII" -> "III".
std::string romanNumeralLettersAfterAnyAccidental(std::string const& token);
// The primary part after its accidentals (all four forms) and numeral: "bVII7/V" -> "7".
std::string romanTokenSuffix(std::string const& token);
bool hasChromaticPrefix(std::string const& token);
// "dim", "o", "°", "ø" or "m7b5" anywhere in the token.
bool isDiminishedRoman(std::string const& token);

// 0 none, 1 tonic group, 2 predominant or diminished, 3 dominant, 4 upper-case VI.
inline constexpr int kNoFunction = 0;
inline constexpr int kTonicFunction = 1;
inline constexpr int kPredominantFunction = 2;
inline constexpr int kDominantFunction = 3;
inline constexpr int kSubmediantFunction = 4;
int romanFunctionClass(std::string const& token);

bool isChromaticOrSubdominantRoman(std::string const& token);
// True when a is a more coloured form of b's numeral: (Imaj7, I), (Vsus4, V), (V7sus, V7).
bool compareRomanTokens(std::string const& a, std::string const& b);

// Cyclic neighbour pairs of canonical primaries that are (tonic, bII) or (bII, tonic).
bool hasTonicBIIAlternatingLoop(std::string const& tonic, std::vector<std::string> const& tokens);
std::size_t countTonicBIITransitions(std::string const& tonic, std::vector<std::string> const& tokens);

}  // namespace tonquill
