/*
 * Tests answerRequestLine, which takes one raw input line and returns one serialized reply line,
 * or nothing for a blank line. Replies are compact JSON with keys in sorted order and non-ASCII
 * text written as escapes. Each malformed line still gets a reply of type error, and the nesting
 * depth is bounded before any handler runs.
 */
#include "tonquill/core/request_line.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core_request_test_support.hpp"
#include "tonquill/core/core_dispatch.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// Marks the test failed when a line gets no reply, and returns an empty string so the caller still
// has text to compare or parse.
std::string answer(std::string const& line) {
    std::optional<std::string> const reply = answerRequestLine(line, kCoreVersionText);
    EXPECT_TRUE(reply) << line;
    return reply.value_or("");
}

TEST(AnswerRequestLine, OneCompactLineWithSortedKeysAndEscapedGlyphs) {
    EXPECT_EQ(answer(R"({"type": "parse_chord", "chord": "Dm7"})"),
              R"({"payload":{"category":"minor","quality":"m7","root":"D","symbol":"Dm7"},"type":"parse_result"})");
    EXPECT_EQ(answer("{\"type\": \"ready\", \"request_id\": \"\xe2\x99\xad\"}\r"),
              R"({"payload":{"request_id":"\u266d"},"type":"ready_ack"})");
    // Surrounding spaces are trimmed, and the untyped message with chord and style is inferred as
    // a voicing request.
    EXPECT_EQ(answer(R"(  {"chord": "C", "style": "closed"}  )"),
              R"({"payload":{"chord":"C","max_manual_inversion":3,"notes":[60,64,67],"style":"closed"},"type":"voicing_result"})");
}

TEST(AnswerRequestLine, BlankLinesAreNoRequests) {
    for (char const* line : {"", " ", "\t \r", "\r"}) {
        EXPECT_FALSE(answerRequestLine(line, kCoreVersionText)) << '"' << line << '"';
    }
}

// Parse failures carry no code; these include trailing text, a non-string type, stray high bytes,
// a cut-off multi-byte sequence and an embedded NUL. Shape, type and handler problems carry the
// codes shown.
TEST(AnswerRequestLine, EveryBadLineGetsARequestLevelReply) {
    struct Case {
        std::string line;
        char const* code;       // "" when the payload has only "message"
        char const* messageStart;
    };
    Case const cases[] = {
        {"not json", "", "JSON parse error: [json.exception.parse_error.101]"},
        {"{\"type\": \"ready\"} trailing", "", "JSON parse error: "},
        {"{\"type\": 7}", "", "JSON parse error: [json.exception.type_error.302] type must be string"},
        {"[1, 2]", "unknown_payload_shape", "Unknown JSON message format"},
        {"42", "unknown_payload_shape", "Unknown JSON message format"},
        {R"({"chord": "C"})", "ambiguous_payload", "Ambiguous chord payload"},
        {R"({"type": "", "root": "C"})", "unknown_payload_shape", "Unknown JSON message format"},
        {R"({"type": "no such type"})", "unknown_type", "Unknown request type"},  // no row has a blank
        {R"({"type": "write_clipboard", "text": "x"})", "unhandled_type", "Unhandled request type"},
        {R"({"type": "apply_modifiers", "chord": "C", "style": "closed", "octave": null})", "invalid_payload",
         "Request handling failed"},
        {std::string("{\"type\": \"ready\"}\xff"), "", "JSON parse error: "},
        {std::string("{\"type\": \"parse_chord\", \"chord\": \"C\xc3\"}"), "", "JSON parse error: "},
        {"{\"type\": \"ready\", \"request_id\": \"a" + std::string(1, '\0') + "b\"}", "", "JSON parse error: "},
    };
    for (Case const& c : cases) {
        json const reply = json::parse(answer(c.line));
        EXPECT_EQ(reply["type"], "error") << c.line;
        json const& payload = reply["payload"];
        // rfind starting at position 0 can only match at the start, so this checks that the
        // message begins with the prefix.
        EXPECT_EQ(payload["message"].get<std::string>().rfind(c.messageStart, 0), 0u) << c.line << '\n' << payload;
        if (*c.code == '\0') {
            EXPECT_EQ(payload.size(), 1u) << payload;
        } else {
            EXPECT_EQ(payload["code"], c.code) << c.line;
        }
    }
}

TEST(AnswerRequestLine, NestingIsBoundedBeforeAnyHandler) {
    // 100000 nested arrays are refused as a parse error instead of being parsed or handed to the
    // ready handler.
    std::string const deep = "{\"type\": \"ready\", \"request_id\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    json const refused = json::parse(answer(deep));
    EXPECT_EQ(refused["payload"]["message"], "JSON parse error: nesting deeper than 512 levels");

    int const allowed = kMaxRequestNesting - 1;  // the request object itself is one level
    // The outer object plus kMaxRequestNesting − 1 arrays reach exactly the limit and are
    // accepted; the deep line above shows the limit is 512.
    std::string const nested = std::string(allowed, '[') + std::string(allowed, ']');
    json const echoed = json::parse(answer("{\"type\": \"ready\", \"request_id\": " + nested + "}"));
    EXPECT_EQ(echoed["type"], "ready_ack");
}

}  // namespace
}  // namespace tonquill
