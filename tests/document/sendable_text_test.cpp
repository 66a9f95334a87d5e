// The mend of text a reply quotes from a file, a path or the corpus: each ill-formed UTF-8
// sequence becomes U+FFFD exactly as the JSON writer's replacing mode writes it, valid text stays.
#include "tonquill/document/sendable_text.hpp"

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tonquill/document/echoed_input.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using namespace std::string_literals;

// What the JSON library's replacing writer makes of the text (the reference the mend must match).
std::string writerReplaced(std::string const& text) {
    return json::parse(json(text).dump(-1, ' ', false, json::error_handler_t::replace)).get<std::string>();
}

bool writerAccepts(std::string const& text) {
    try {
        static_cast<void>(json(text).dump());
        return true;
    } catch (json::type_error const&) {
        return false;
    }
}

std::string const kFffd = "\xEF\xBF\xBD";

TEST(SendableText, MendsEachIllFormedSequence) {
    struct Case {
        char const* name;
        std::string text;
        std::string expected;
    };
    Case const cases[] = {
        {"empty", "", ""},
        {"ASCII", "Cmaj7 | G7", "Cmaj7 | G7"},
        {"valid text of every length", "\u00e9\u20ac\U0001F3B9\u0000x"s, "\u00e9\u20ac\U0001F3B9\u0000x"s},
        {"Latin-1 e acute", "caf\xE9", "caf" + kFffd},
        {"0xFF after the JSON", "{}\xFF", "{}" + kFffd},
        {"a lone lead byte at the end", "dark\xC3", "dark" + kFffd},
        {"a cut three-byte character at the end", "x\xE2\x82", "x" + kFffd},
        {"overlong NUL", "a\xC0\x80z", "a" + kFffd + kFffd + "z"},
        {"encoded surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        {"past U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        {"a lead byte before ASCII", "\xE2(x", kFffd + "(x"},
        {"a cut four-byte character before a valid one", "\xF0\x9F\x8E\xC3\xA9", kFffd + "\u00e9"},
        {"a lone continuation byte", "\x80", kFffd},
        {"UTF-16 with its byte-order mark", std::string("\xFF\xFE{\0}\0", 6), kFffd + kFffd + std::string("{\0}\0", 4)},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(replaceInvalidUtf8(c.text), c.expected) << c.name;
        EXPECT_EQ(replaceInvalidUtf8(c.text), writerReplaced(c.text)) << c.name;
        EXPECT_EQ(isValidUtf8(c.text), c.text == c.expected) << c.name;
        std::string inPlace = c.text;
        EXPECT_EQ(replaceInvalidUtf8InPlace(inPlace), c.text != c.expected) << c.name;
        EXPECT_EQ(inPlace, c.expected) << c.name;
        EXPECT_TRUE(isValidUtf8(c.expected)) << c.name;
    }
}

// Random bytes, mostly near UTF-8's edges: the mend is the writer's, and validity is the writer's.
TEST(SendableText, MatchesTheWritersReplacingModeOnRandomBytes) {
    std::mt19937 engine(20240607);
    std::uint8_t const edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                  0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFE, 0xFF};
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof edges) * 2 - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int n = length(engine); n > 0; --n) {
            int const choice = pick(engine);
            int const byte = choice < static_cast<int>(sizeof edges) ? edges[choice] : anyByte(engine);
            text.push_back(static_cast<char>(byte));
        }
        ASSERT_EQ(replaceInvalidUtf8(text), writerReplaced(text))
            << json(text).dump(-1, ' ', true, json::error_handler_t::replace);
        ASSERT_EQ(isValidUtf8(text), writerAccepts(text));
    }
}

// A parser's message is cut and then mended: a file's stray byte never makes it unsendable, and a
// valid message stays as it was.
TEST(SendableText, ParserMessagesAreMended) {
    EXPECT_EQ(echoedParserMessage("syntax error while parsing value - invalid literal; last read: '\"caf\xE9'"),
              "syntax error while parsing value - invalid literal; last read: '\"caf" + kFffd + "'");
    EXPECT_EQ(echoedParserMessage("no token here \xFF"), "no token here " + kFffd);
    // The cut falls after a stray lead byte: the mend sees what the cut left.
    std::string const token = std::string(255, 'a') + "\xE2" + std::string(10, 'b');
    EXPECT_EQ(echoedParserMessage("last read: '" + token + "'"),
              "last read: '" + std::string(255, 'a') + kFffd + "\u2026(266 bytes)'");
    std::string const valid = "syntax error - unexpected '}'; last read: '\u00e9}'; expected value";
    EXPECT_EQ(echoedParserMessage(valid), valid);
}

}  // namespace
}  // namespace tonquill
