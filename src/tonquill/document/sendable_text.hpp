// Texts a reply quotes that need not be UTF-8: a parser's message about a file, a path, a corpus
// string, host message text copied into a last-resort error reply. Each sequence that is not
// UTF-8 becomes U+FFFD, so that the reply itself can always be serialised; valid text comes back
// unchanged. Used by the parser-message cut (echoed_input), host storage (paths in its messages),
// local generation (corpus strings), the host object's catch blocks and settings reports, and the
// clipboard read, which refuses text a reply cannot carry.
#pragma once

#include <string>
#include <string_view>

namespace tonquill {

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD, one per maximal ill-formed
// subpart (Unicode's recommended practice, and exactly what the JSON writer's replacing mode writes):
// a byte that cannot start a character, an overlong form (C0 80), an encoded surrogate (ED A0 80)
// or a character cut short each give one U+FFFD per byte that cannot continue what came before.
// Valid text comes back unchanged.
std::string replaceInvalidUtf8(std::string_view text);

// As replaceInvalidUtf8, in place; valid text is only scanned (no copy). True when it changed.
bool replaceInvalidUtf8InPlace(std::string& text);

// Whether a reply can carry the text as it is: well-formed UTF-8 (RFC 3629), what the JSON writer
// accepts.
bool isValidUtf8(std::string_view text) noexcept;

}  // namespace tonquill
