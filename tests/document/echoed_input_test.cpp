/*
 * Checks that echoedInput quotes at most 256 bytes of a text, cutting earlier when the bound would
 * split a UTF-8 character, and then appends an ellipsis with the full byte count. It also checks
 * that echoedParserMessage applies the same cut to the quoted token inside a JSON parser message,
 * leaving the surrounding words and short messages unchanged.
 */
#include "tonquill/document/echoed_input.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tonquill {
namespace {

TEST(EchoedInput, QuotesAtMostTheBoundAndSaysItWasCut) {
    std::string const euro = "\u20ac";  // three bytes
    struct Case {
        char const* name;
        std::string text;
        std::string expected;
    };
    // With 255 a's the three-byte euro would straddle byte 256, so the cut falls at 255 and the
    // count reports all 259 bytes. With 253 a's the euro ends exactly at byte 256 and is kept.
    Case const cases[] = {
        {"empty", "", ""},
        {"short", "Cmaj7#11", "Cmaj7#11"},
        {"at the bound", std::string(256, 'x'), std::string(256, 'x')},
        {"one over", std::string(257, 'x'), std::string(256, 'x') + "\u2026(257 bytes)"},
        {"4 MiB", std::string(4194304, 'x'), std::string(256, 'x') + "\u2026(4194304 bytes)"},
        // The bound falls inside a three-byte character: the cut comes before it.
        {"on a character boundary", std::string(255, 'a') + euro + "b", std::string(255, 'a') + "\u2026(259 bytes)"},
        {"a character ending at the bound", std::string(253, 'a') + euro + "b",
         std::string(253, 'a') + euro + "\u2026(257 bytes)"},
    };
    for (auto const& c : cases) EXPECT_EQ(echoedInput(c.text), c.expected) << c.name;
}

TEST(EchoedInput, CutsTheTokenOfAParserMessage) {
    std::string const digits(100000, '9');
    std::string const cut = std::string(256, '9') + "\u2026(100000 bytes)";
    struct Case {
        std::string message;
        std::string expected;
    };
    // The token is cut whether the message ends at its closing quote or continues after it, and
    // messages without a long quoted token come back unchanged.
    Case const cases[] = {
        {"[json.exception.out_of_range.406] number overflow parsing '" + digits + "'",
         "[json.exception.out_of_range.406] number overflow parsing '" + cut + "'"},
        {"[json.exception.parse_error.101] parse error at line 1, column 9: syntax error while parsing value - "
         "invalid literal; last read: '" + digits + "'",
         "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error while parsing value - "
         "invalid literal; last read: '" + cut + "'"},
        {"syntax error while parsing object key - unexpected number literal; last read: '" + digits +
             "'; expected string literal",
         "syntax error while parsing object key - unexpected number literal; last read: '" + cut +
             "'; expected string literal"},
        {"parse error at line 1, column 2: syntax error - last read: '{x'", "parse error at line 1, column 2: syntax error - last read: '{x'"},
        {"nesting deeper than 64 levels", "nesting deeper than 64 levels"},
    };
    for (auto const& c : cases) EXPECT_EQ(echoedParserMessage(c.message), c.expected) << c.message.substr(0, 80);
}

}  // namespace
}  // namespace tonquill
