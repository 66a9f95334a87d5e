// Bounds on request input that replies quote back (ids, tokens, keys, parser messages), so a
// hostile request or file is never answered with itself. Used by every layer that builds error
// texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tonquill {

// The most bytes of one piece of request input a reply quotes.
inline constexpr std::size_t kMaxEchoedInputBytes = 256;

// The longest prefix of `text` of at most `maxBytes` bytes that does not end inside a UTF-8
// character.
std::string_view characterPrefix(std::string_view text, std::size_t maxBytes);

// `text` unchanged when it has at most kMaxEchoedInputBytes bytes; else its longest prefix of at
// most that many bytes that ends on a UTF-8 character boundary, followed by "…(N bytes)" with N
// the size of the whole text.
std::string echoedInput(std::string_view text);

// A JSON parser's message with its quoted token ("... last read: '<token>'", "number overflow
// parsing '<token>'") cut as echoedInput cuts it, and then mended (replaceInvalidUtf8: the token
// quotes the bytes the parser stopped at, which need not be UTF-8, in a file as in a request
// line); other messages only mended.
std::string echoedParserMessage(std::string_view message);

}  // namespace tonquill
