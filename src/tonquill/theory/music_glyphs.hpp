// The UTF-8 glyphs of accidentals and diminished qualities that chord and Roman numeral text uses.
// Read by the theory parsers and the generation displays.
#pragma once

#include <string_view>

namespace tonquill {

inline constexpr std::string_view kFlatGlyph = "\xE2\x99\xAD";            // ♭
inline constexpr std::string_view kSharpGlyph = "\xE2\x99\xAF";           // ♯
inline constexpr std::string_view kDiminishedGlyph = "\xC2\xB0";          // °
inline constexpr std::string_view kHalfDiminishedGlyph = "\xC3\xB8";      // ø

}  // namespace tonquill
