/*
 * Tests parseProgressionTokens, which turns a JSON array of chord, rest and repeat tokens into
 * items, parsed chords and one error string. It also tests progressionTokenErrorsToJson, which
 * lists the per-item errors. Structural problems set the error and end the parse, keeping the
 * items made before the failing token. An invalid non-empty symbol or a repeat with nothing to
 * copy only becomes an Error item, and parsing goes on. Repeats re-emit the last chord, and the
 * text they copy is capped at 16 MiB.
 */
#include "tonquill/core/progression_tokens.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tonquill {
namespace {

using nlohmann::json;

// Builders for the three token shapes the parser accepts; each returns an object whose type member
// is lowercase, which matters because the type comparison is case-sensitive.
json chord(std::string const& symbol) { return json{{"type", "chord"}, {"symbol", symbol}}; }
json rest() { return json{{"type", "rest"}}; }
json repeat() { return json{{"type", "repeat"}}; }

TEST(ProgressionTokens, StructuralProblemsStopTheParseAndKeepWhatCameBefore) {
    struct Case {
        json tokens;
        std::string error;
        // Number of items appended before the failing token; a failure at index k keeps the k
        // earlier tokens, as the rows failing at index 1 and index 2 show.
        std::size_t itemsKept;
    };
    // The error cases are a non-array, an empty array, a non-object entry, a missing, non-string
    // or differently cased type, and a chord with a missing, non-string or empty symbol.
    Case const cases[] = {
        {json("C G"), "Missing tokens", 0},
        {json::array(), "Progression tokens are empty", 0},
        {json::array({"C"}), "Malformed progression token at index 0", 0},
        {json::array({chord("C"), json{{"symbol", "G"}}}), "Progression token missing type at index 1", 1},
        {json::array({json{{"type", 3}}}), "Progression token missing type at index 0", 0},
        {json::array({json{{"type", "Chord"}, {"symbol", "C"}}}), "Unknown progression token type at index 0: Chord", 0},
        {json::array({json{{"type", "chord"}}}), "Chord token missing symbol at index 0", 0},
        {json::array({json{{"type", "chord"}, {"symbol", 7}}}), "Chord token missing symbol at index 0", 0},
        {json::array({chord("")}), "Chord token has empty symbol at index 0", 0},
        {json::array({chord("C"), rest(), chord("")}), "Chord token has empty symbol at index 2", 2},
    };
    for (auto const& c : cases) {
        ParsedProgressionTokens const parsed = parseProgressionTokens(c.tokens);
        EXPECT_EQ(parsed.error, c.error) << c.tokens.dump();
        EXPECT_EQ(parsed.items.size(), c.itemsKept) << c.tokens.dump();
    }
}

// A leading repeat has no chord to copy, so it becomes an Error item and parsing continues; the
// repeat after the rest still finds Am7, so rests do not clear the remembered chord.
TEST(ProgressionTokens, RepeatsCopyTheLastChordAcrossRests) {
    ParsedProgressionTokens const parsed =
        parseProgressionTokens(json::array({repeat(), chord("Am7"), rest(), repeat(), chord(" "), chord("Xyz")}));
    EXPECT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.items.size(), 6u);
    EXPECT_EQ(parsed.items[0].kind, ProgressionTokenKind::Error);
    EXPECT_EQ(parsed.items[0].token, "%");
    EXPECT_EQ(parsed.items[0].message, "Repeat has no previous chord");
    EXPECT_EQ(parsed.items[1].kind, ProgressionTokenKind::Chord);
    EXPECT_EQ(parsed.items[2].kind, ProgressionTokenKind::Rest);
    EXPECT_EQ(parsed.items[3].kind, ProgressionTokenKind::Chord);
    EXPECT_EQ(parsed.items[3].token, "%");
    EXPECT_EQ(parsed.items[3].chord->text, "Am7");
    EXPECT_EQ(parsed.items[4].kind, ProgressionTokenKind::Error);  // one blank is not the empty symbol
    EXPECT_EQ(parsed.items[4].message, "Invalid chord");
    EXPECT_EQ(parsed.items[5].token, "Xyz");
    // Only successfully parsed chords land in chords: Am7 and its repeated copy, so index 1 is the
    // copy with quality m7, while the blank and Xyz symbols add nothing.
    ASSERT_EQ(parsed.chords.size(), 2u);
    EXPECT_EQ(parsed.chords[1].quality.symbol, "m7");

    // Only Error items are reported, in token order, each with its index in the input array and
    // its original token text.
    EXPECT_EQ(progressionTokenErrorsToJson(parsed),
              json::parse(R"([{"index":0,"token":"%","message":"Repeat has no previous chord"},
                              {"index":4,"token":" ","message":"Invalid chord"},
                              {"index":5,"token":"Xyz","message":"Invalid chord"}])"));
}

// A megabyte chord symbol ("C" and a million flats reads as a major triad) repeated a hundred
// thousand times would copy 100 GB; the parse stops once repeats have copied 16 MiB.
TEST(ProgressionTokens, RepeatsMayCopyAtMostSixteenMebibytesOfChordText) {
    // The chord symbol is 1 MiB plus one byte (1048577 bytes); token 0 is the chord itself, so the
    // repeats occupy indices 1 onward.
    json tokens = json::array({chord("C" + std::string(1 << 20, 'b'))});
    for (int i = 0; i < 100000; ++i) tokens.push_back(repeat());
    ParsedProgressionTokens const parsed = parseProgressionTokens(tokens);
    // Each copy is 1 MiB + 1 byte, so the sixteenth repeat (token 16) crosses the line.
    EXPECT_EQ(parsed.error, "Progression repeats expand beyond 16777216 bytes at index 16");
    // Fifteen repeats copy 15 × 1048577 = 15728655 bytes, under the cap; the repeat at index 16
    // would bring the total to 16777232, past 16777216, so the chords are the original plus 15
    // copies.
    EXPECT_EQ(parsed.chords.size(), 16u);

    // A five-byte symbol repeated 100000 times copies about 500000 bytes, far below the cap, so
    // every repeat yields a chord: 1 + 100000.
    json small = json::array({chord("Cmaj7")});
    for (int i = 0; i < 100000; ++i) small.push_back(repeat());
    ParsedProgressionTokens const many = parseProgressionTokens(small);
    EXPECT_EQ(many.error, "");
    EXPECT_EQ(many.chords.size(), 100001u);
}

}  // namespace
}  // namespace tonquill
