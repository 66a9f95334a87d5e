// Carrying the extensions and alterations of one quality text over to another base quality.
// Called by Roman numeral parsing (minor suffixes) and by the key/mode recalculation of chord lists.
#pragma once

#include <string>
#include <string_view>

namespace tonquill {

// The base quality with extensionText's highest natural extension, alterations, sixth and added
// tones. Never fails: when no rule applies the base comes back unchanged. The result is an
// accepted quality text, not always canonical; resolve it with ChordQuality::fromSymbol.
//   mergeQualityWithExtensions("9", "m7")    -> "m9"
//   mergeQualityWithExtensions("7#9b5", "7") -> "7b5#9"
std::string mergeQualityWithExtensions(std::string_view extensionText, std::string_view baseQuality);

// The promoted form of a base, chosen by the first family fact that holds (pure dominant,
// major seventh, minor-major, minor). level is 9, 11 or 13; elevenWithAddedThirteen asks for
// the "11add13" form instead. Empty when no family holds.
std::string promoteQualityToExtension(bool pureDominant, bool majorSeventh, bool minorMajor, bool minor,
                                      int level, bool elevenWithAddedThirteen);

}  // namespace tonquill
