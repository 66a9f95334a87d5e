/*
 * Tests handleParseProgressionRequest, which reads typed tokens (chord, rest, repeat) and a key.
 * It replies "parse_progression_result" with one item per token, or "parse_error". Request-level
 * failures return an "error" with an empty "errors" list, while unreadable tokens become error
 * items that are also listed in "errors" and do not stop later tokens. The helpers below build
 * tokens and requests, and cItem is the analysed item expected for C in C major. The lower-level
 * appendItemFailures and progressionItemsToJson are checked directly at the end.
 */
#include "tonquill/core/progression_parse_request.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tonquill {
namespace {

using nlohmann::json;

json chord(std::string const& symbol) { return json{{"type", "chord"}, {"symbol", symbol}}; }
json rest() { return json{{"type", "rest"}}; }
json repeat() { return json{{"type", "repeat"}}; }
json cMajor() { return json{{"root", "C"}, {"mode", "major"}}; }

// Every request carries request_id "q7", which replies echo, and the key defaults to C major.
json request(json tokens, json key = cMajor()) {
    return json{{"tokens", std::move(tokens)}, {"key", std::move(key)}, {"request_id", "q7"}};
}

// The symbol is rewritten as "Cmaj" while "original" keeps the text sent; intervals appear because
// include_intervals is not sent.
json cItem(char const* original = "C") {
    return json{{"type", "chord"},
                {"source", "chord"},
                {"chord",
                 {{"root", "C"},
                  {"quality", "maj"},
                  {"symbol", "Cmaj"},
                  {"original", original},
                  {"category", "major"},
                  {"intervals", {0, 4, 7}},
                  {"roman", "I"},
                  {"degree", 1}}}};
}

// Missing tokens, a key that is not an object, empty tokens and an unknown token type also return
// an empty "items". The type is matched case-sensitively, so "Chord" at index 1 fails. Problems
// inside the key object or with the options return no "items" at all.
TEST(ProgressionParseRequest, AnswersEveryFailureFormWithTheRequestId) {
    struct Case {
        json request;
        json payload;
    };
    auto const fatal = [](char const* message) {
        return json{{"error", message}, {"errors", json::array()}, {"items", json::array()}, {"request_id", "q7"}};
    };
    auto const errorsOnly = [](std::string const& message) {
        return json{{"error", message}, {"errors", json::array()}, {"request_id", "q7"}};
    };
    Case const cases[] = {
        {json{{"key", cMajor()}, {"request_id", "q7"}}, fatal("Missing tokens")},
        {request(json::array({chord("C")}), "C"), fatal("Invalid key")},
        {request(json::array()), fatal("Progression tokens are empty")},
        {request(json::array({chord("C"), json{{"type", "Chord"}}})), fatal("Unknown progression token type at index 1: Chord")},
        {request(json::array({chord("C")}), json::object()), errorsOnly("Missing key")},
        {request(json::array({chord("C")}), json{{"root", "H"}}), errorsOnly("Invalid key root: H")},
        {request(json::array({chord("C")}), json{{"mode", "major"}}), errorsOnly("Invalid key root: ")},
        {[] {
             json r = request(json::array({chord("C")}));
             r["simplifyAccidentals"] = "yes";
             return r;
         }(),
         errorsOnly("Invalid simplifyAccidentals: expected boolean")},
        {[] {
             json r = request(json::array({chord("C")}));
             r["spellingPreference"] = "jazz";
             return r;
         }(),
         errorsOnly("Invalid spellingPreference: jazz")},
    };
    for (auto const& c : cases) {
        CoreReply const reply = handleParseProgressionRequest(c.request);
        EXPECT_EQ(reply.type, "parse_error") << c.request.dump();
        EXPECT_EQ(reply.payload, c.payload) << c.request.dump();
    }
}

// A repeat after a rest copies the last chord, not the rest, and each copy is a full analysed
// item.
TEST(ProgressionParseRequest, RepeatAfterRestIsTheChordAgain) {
    CoreReply const reply = handleParseProgressionRequest(request(json::array({chord("C"), rest(), repeat()})));
    EXPECT_EQ(reply.type, "parse_progression_result");
    EXPECT_EQ(reply.payload, (json{{"items", {cItem(), json{{"type", "rest"}}, cItem()}}, {"request_id", "q7"}}));
}

// A repeat with nothing before it and an unknown symbol both give error items, with the repeat
// shown as token "%", and G is still analysed as V. The reply type is parse_error, but there is no
// top-level "error".
TEST(ProgressionParseRequest, UnreadableTokensAreItemsAndErrors) {
    CoreReply const reply =
        handleParseProgressionRequest(request(json::array({repeat(), chord("C"), chord("X"), chord("G")})));
    EXPECT_EQ(reply.type, "parse_error");
    auto const& items = reply.payload["items"];
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (json{{"type", "error"}, {"index", 0}, {"token", "%"}, {"message", "Repeat has no previous chord"}}));
    EXPECT_EQ(items[2], (json{{"type", "error"}, {"index", 2}, {"token", "X"}, {"message", "Invalid chord"}}));
    EXPECT_EQ(items[3]["chord"]["roman"], "V");
    EXPECT_EQ(reply.payload["errors"],
              json::parse(R"([{"index":0,"token":"%","message":"Repeat has no previous chord"},
                              {"index":2,"token":"X","message":"Invalid chord"}])"));
    EXPECT_EQ(reply.payload["request_id"], "q7");
    EXPECT_FALSE(reply.payload.contains("error"));
}

// In B♭ melodic minor the chords keep their written letters and accidentals, with only the root
// upper-cased. ebm7 gives root Eb as ivm7 on degree 4, and Fb stays Fb.
TEST(ProgressionParseRequest, AnalysisKeepsTheWrittenLettersInTheKey) {
    json r = request(json::array({chord("ebm7"), chord("A#/C##"), chord("Fb")}),
                     json{{"root", "Bb"}, {"mode", "minor"}, {"minorScaleType", "melodic"}});
    // include_intervals false drops "intervals", and with no request_id sent, none is echoed.
    r["include_intervals"] = false;
    r.erase("request_id");
    CoreReply const reply = handleParseProgressionRequest(r);
    ASSERT_EQ(reply.type, "parse_progression_result") << reply.payload.dump();
    json const& items = reply.payload["items"];
    EXPECT_EQ(items[0]["chord"], (json{{"root", "Eb"}, {"quality", "m7"}, {"symbol", "Ebm7"}, {"original", "ebm7"},
                                       {"category", "minor"}, {"roman", "ivm7"}, {"degree", 4}}));
    // The bass keeps its written double sharp in both the symbol and "bass".
    EXPECT_EQ(items[1]["chord"]["symbol"], "A#maj/C##");
    EXPECT_EQ(items[1]["chord"]["bass"], "C##");
    EXPECT_EQ(items[1]["chord"]["degree"], 1);  // A# sounds as the tonic, whatever its letter
    EXPECT_EQ(items[2]["chord"]["root"], "Fb");
    EXPECT_FALSE(reply.payload.contains("request_id"));
}

TEST(ProgressionParseRequest, KeyModeAndScaleReadOnlyAsTheyApply) {
    // "major" with "melodic" stays major: Eb is then the flat third, degree 0.
    json r = request(json::array({chord("Eb")}), json{{"root", "C"}, {"mode", "major"}, {"minorScaleType", "melodic"}});
    EXPECT_EQ(handleParseProgressionRequest(r).payload["items"][0]["chord"]["degree"], 0);
    // With no mode the key reads as major, so Eb is named ♭III.
    r["key"] = json{{"root", "C"}};
    EXPECT_EQ(handleParseProgressionRequest(r).payload["items"][0]["chord"]["roman"], "\u266DIII");
    r["key"]["minorScaleType"] = 3;  // not read for a major key
    EXPECT_EQ(handleParseProgressionRequest(r).type, "parse_progression_result");
    // In minor, minorScaleType is read, and the number 3 throws the library's type error.
    r["key"]["mode"] = "minor";
    EXPECT_THROW(handleParseProgressionRequest(r), json::type_error);
}

// Each of these mistyped members throws rather than giving a parse_error reply.
TEST(ProgressionParseRequest, MistypedMembersAreTheLibrarysTypeError) {
    json const tokens = json::array({chord("C")});
    json const requests[] = {
        json::array({1}),
        json{{"tokens", tokens}, {"key", cMajor()}, {"include_intervals", "yes"}},
        json{{"tokens", tokens}, {"key", {{"root", 0}}}},
        json{{"tokens", tokens}, {"key", {{"root", "C"}, {"mode", nullptr}}}},
    };
    for (auto const& r : requests) EXPECT_THROW(handleParseProgressionRequest(r), json::type_error) << r.dump();
}

// Only error items that carry a "code" are copied into errors, with the code copied whatever its
// JSON type. A missing index, token or message becomes 0, "" or "Parse item failed". Chord items,
// error items without a code and non-objects add nothing.
TEST(ProgressionParseRequest, ItemFailuresCarryTheirCodeIntoErrors) {
    json const items = json::parse(R"([{"type":"chord"},
        {"type":"error","index":3,"token":"Q","message":"m","code":"display_spelling_failed"},
        {"type":"error","code":7},
        {"type":"error","index":1,"token":"X","message":"Invalid chord"}, 5])");
    json errors = json::array();
    appendItemFailures(items, errors);
    EXPECT_EQ(errors, json::parse(R"([{"index":3,"token":"Q","message":"m","code":"display_spelling_failed"},
                                      {"index":0,"token":"","message":"Parse item failed","code":7}])"));
}

// A chord item with no chord data becomes an error item with code display_spelling_failed, and the
// rest after it is still written out.
TEST(ProgressionParseRequest, AChordItemWithoutChordDataFailsAlone) {
    ParsedProgressionTokens parsed;
    parsed.items.push_back(ProgressionTokenItem{ProgressionTokenKind::Chord, 0, "C", {}, std::nullopt});
    parsed.items.push_back(ProgressionTokenItem{ProgressionTokenKind::Rest, 1, {}, {}, std::nullopt});
    json const items = progressionItemsToJson(parsed, Key{}, "C", true);
    EXPECT_EQ(items, json::parse(R"([{"type":"error","index":0,"token":"C","code":"display_spelling_failed",
                                      "message":"Structured progression item missing chord data"},{"type":"rest"}])"));
}

}  // namespace
}  // namespace tonquill
