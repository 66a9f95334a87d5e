/*
 * Tests handleDetectKey, which reads a tokens array of progression tokens (chord, rest or repeat)
 * and answers either detect_key_result, whose payload is the key object with root, mode and
 * minorScaleType, or detect_key_error. The chords helper builds chord tokens from symbols, and
 * detect merges extra request members in and returns only the payload. The tests also call
 * chordRootAccidentalPreference directly, which chooses between sharp and flat spelling from the
 * chords' written roots, and check the byte bound on repeat expansion.
 */
#include "tonquill/core/key_detection_request.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tonquill {
namespace {

using nlohmann::json;

json chords(std::vector<std::string> const& symbols) {
    json tokens = json::array();
    for (auto const& symbol : symbols) tokens.push_back(json{{"type", "chord"}, {"symbol", symbol}});
    return tokens;
}

json detect(json tokens, json extra = json::object()) {
    json request = {{"tokens", std::move(tokens)}};
    // update copies each top-level member of extra into the request, replacing a member with the
    // same name.
    request.update(extra);
    return handleDetectKey(request).payload;
}

TEST(KeyDetectionRequest, FailuresAreDetectKeyErrors) {
    struct Case {
        json request;
        json payload;
    };
    json const rests = json::array({json{{"type", "rest"}}, json{{"type", "rest"}}});
    // Traced cases: a non-object request or non-array tokens gives "Missing tokens", an empty
    // array and a non-object token are named apart, an unparseable chord is reported in errors
    // with its index and no "error" member, and the numeric request_id 3 is not echoed while the
    // string "k" is.
    Case const cases[] = {
        {json::array({1}), {{"error", "Missing tokens"}, {"errors", json::array()}}},
        {json{{"tokens", "C"}, {"request_id", "k"}}, {{"error", "Missing tokens"}, {"errors", json::array()}, {"request_id", "k"}}},
        {json{{"tokens", json::array()}}, {{"error", "Progression tokens are empty"}, {"errors", json::array()}}},
        {json{{"tokens", {"C"}}}, {{"error", "Malformed progression token at index 0"}, {"errors", json::array()}}},
        {json{{"tokens", chords({"C", "Xyz"})}, {"request_id", 3}},
         {{"errors", {{{"index", 1}, {"token", "Xyz"}, {"message", "Invalid chord"}}}}}},
        {json{{"tokens", rests}}, {{"error", "Progression has no chords"}, {"errors", json::array()}}},
        {json{{"tokens", chords({"C", "G"})}, {"simplifyAccidentals", "yes"}},
         {{"error", "Invalid simplifyAccidentals: expected boolean"}, {"errors", json::array()}}},
    };
    for (auto const& c : cases) {
        CoreReply const reply = handleDetectKey(c.request);
        EXPECT_EQ(reply.type, "detect_key_error");
        EXPECT_EQ(reply.payload, c.payload) << c.request.dump();
    }
}

TEST(KeyDetectionRequest, AnswersTheKeyObjectItself) {
    CoreReply const reply = handleDetectKey(json{{"tokens", chords({"C", "F", "G7", "C"})}, {"request_id", "k2"}});
    EXPECT_EQ(reply.type, "detect_key_result");
    // The key members sit directly in the payload, beside the echoed request_id, not inside a
    // nested object.
    EXPECT_EQ(reply.payload, (json{{"root", "C"}, {"mode", "major"}, {"minorScaleType", "natural"}, {"request_id", "k2"}}));
    EXPECT_EQ(detect(chords({"Am", "Dm", "E7", "Am"}))["mode"], "minor");
}

TEST(KeyDetectionRequest, TheProgressionsOwnTonicSpellingNamesTheRoot) {
    struct Case {
        std::vector<std::string> symbols;
        char const* preference;
        char const* root;
    };
    Case const cases[] = {
        {{"Db", "Gb", "Ab", "Db"}, "sharps", "Db"},   // flat tonic chords win over the option
        {{"C#", "F#", "G#", "C#"}, "flats", "C#"},
        {{"C#", "Gb", "Ab", "C#"}, "fifths", "C#"},   // tonic sharps outvote the other flats
        {{"C#", "Db", "Gb", "Ab"}, "sharps", "Db"},   // tonic tie: the overall flats decide
        {{"C#", "Db", "F#", "Ab"}, "fifths", "Db"},   // every count ties: the options decide
        {{"C#", "Db", "F#", "Ab"}, "sharps", "C#"},
        {{"F#", "Gb", "B", "C#", "Db"}, "fifths", "F#"},
        {{"F#", "Gb", "B", "C#", "Db"}, "flats", "Gb"},
    };
    for (auto const& c : cases) {
        json const payload = detect(chords(c.symbols), {{"spellingPreference", c.preference}});
        EXPECT_EQ(payload["root"], c.root) << json(c.symbols).dump() << " " << c.preference;
    }
}

TEST(KeyDetectionRequest, AccidentalPreferenceCountsWrittenRoots) {
    auto const parse = [](std::vector<std::string> const& symbols) {
        std::vector<Chord> parsed;
        for (auto const& s : symbols) parsed.push_back(*Chord::parse(s));
        return parsed;
    };
    // In this Db-major key, C# and Db roots count as tonic roots.
    Key const dFlat{1, Mode::Major, MinorScaleType::Natural};
    // No written accidentals gives no preference.
    EXPECT_EQ(chordRootAccidentalPreference(parse({"C", "F", "G"}), dFlat), std::nullopt);
    // No tonic roots here, so the overall count decides: two flats against one sharp gives true,
    // the flat side.
    EXPECT_EQ(chordRootAccidentalPreference(parse({"Bb", "Eb", "F#"}), dFlat), true);
    // The sharp tonic root C# outweighs two flat roots elsewhere, giving false.
    EXPECT_EQ(chordRootAccidentalPreference(parse({"C#", "Bb", "Eb"}), dFlat), false);
    // Lower-case roots still count; the tonic tie between c#m and dbm falls to the overall count,
    // two sharps to one flat.
    EXPECT_EQ(chordRootAccidentalPreference(parse({"c#m", "dbm", "F#"}), dFlat), false);
    EXPECT_EQ(chordRootAccidentalPreference(parse({"Bbb", "F#"}), dFlat), std::nullopt);
}

TEST(KeyDetectionRequest, RepeatsCountAsFurtherChordsWithinTheRepeatBound) {
    json tokens = chords({"Am", "E7"});
    tokens.push_back(json{{"type", "repeat"}});
    EXPECT_EQ(detect(tokens)["root"], "A");

    // One chord symbol of 1048577 bytes; sixteen copies already make 16777232 bytes, just past the
    // 16777216-byte bound.
    json huge = chords({"C" + std::string(1 << 20, 'b')});
    for (int i = 0; i < 20; ++i) huge.push_back(json{{"type", "repeat"}});
    // The error names index 16, one of the twenty repeat tokens at indexes 1 to 20, and carries an
    // empty errors list.
    EXPECT_EQ(detect(huge), (json{{"error", "Progression repeats expand beyond 16777216 bytes at index 16"},
                                  {"errors", json::array()}}));
}

}  // namespace
}  // namespace tonquill
