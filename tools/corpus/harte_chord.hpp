// Conversion of one chord in Harte notation ("A:min7", "G:7/3", "C:maj(9)") into a chord symbol.
// Called by the Billboard importer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tonquill::corpus_tool {

// "Db:maj/5" -> "Db/Ab", "A:min7" -> "Am7", "C:maj(9)" -> "Cadd9"; nothing for "N", "X" or an
// unreadable chord. Qualities without a close symbol fall back to their triad or power chord.
std::optional<std::string> harteToChordSymbol(std::string_view harte);

}  // namespace tonquill::corpus_tool
