/*
 * Tests the progression-transposition entry points by sending JSON requests and comparing the
 * reply payloads. Each request is built from a chord list and a key object, with extra members
 * merged on top. The replies are checked for the order in which validation errors are reported and
 * for how the shift comes from semitones or targetRoot. They are also checked for how each moved
 * chord is spelled and analysed against the key, and for how mistyped members surface as the JSON
 * library's type_error. A last test covers the clamped addition of transpose offsets.
 */
#include "tonquill/core/transposition.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace tonquill {
namespace {

using nlohmann::json;

// Builds the request from chords and key, then merges extra on top; update overwrites, so an extra
// member named chords or key replaces the one given here.
json transposeRequest(json chords, json key, json extra = json::object()) {
    json request = {{"chords", std::move(chords)}, {"key", std::move(key)}};
    request.update(extra);
    return request;
}

// Key object with a root text and a mode text, the mode defaulting to major.
json key(char const* root, char const* mode = "major") { return json{{"root", root}, {"mode", mode}}; }

// Every failure comes back under the success type transpose_result with an error payload. Where a
// request also holds a fault for a later check, the earlier check is the one reported: with chord
// 5 beside key X, or beside targetRoot Q, the key or targetRoot error wins over the bad chord
// entry.
TEST(Transposition, ReportsErrorsInCheckOrderUnderTheSuccessType) {
    struct Case {
        json request;
        json payload;
    };
    json const chords = json::array({"C"});
    // Only the second case echoes request_id, where it is the string t1; a non-object request has
    // nothing to echo, and the numeric 4 in the last case is not echoed.
    Case const cases[] = {
        {json::array(), {{"error", "Missing chords array"}}},
        {json{{"key", key("C")}, {"request_id", "t1"}}, {{"error", "Missing chords array"}, {"request_id", "t1"}}},
        {json{{"chords", "C"}, {"key", key("C")}}, {{"error", "Missing chords array"}}},
        {json{{"chords", chords}}, {{"error", "Missing key context"}, {"code", "missing_key_context"}}},
        {transposeRequest(chords, {{"root", "C"}}), {{"error", "Missing key context"}, {"code", "missing_key_context"}}},
        {transposeRequest(chords, {{"root", 0}, {"mode", "major"}}),
         {{"error", "Missing key context"}, {"code", "missing_key_context"}}},
        {transposeRequest(json::array({5}), key("X")), {{"error", "Invalid key root"}}},
        {transposeRequest(json::array({5}), key("C"), {{"targetRoot", "Q"}}), {{"error", "Invalid targetRoot"}}},
        {transposeRequest(json::array({"C", 5}), key("C")),
         {{"error", "Invalid chord entry: expected string or {symbol}"}, {"code", "invalid_chord"}, {"index", 1}}},
        {transposeRequest(json::array({json{{"name", "C"}}}), key("C")),
         {{"error", "Invalid chord entry: expected string or {symbol}"}, {"code", "invalid_chord"}, {"index", 0}}},
        {transposeRequest(json::array({"C", {{"symbol", "G"}}, "H7"}), key("C")),
         {{"error", "Invalid chord at index 2: H7"}, {"code", "invalid_chord"}, {"index", 2}}},
        {transposeRequest(chords, key("C"), {{"simplifyAccidentals", "no"}}),
         {{"error", "Invalid simplifyAccidentals: expected boolean"}}},
        {transposeRequest(chords, key("C"), {{"semitones", 3}, {"spellingPreference", 1}}),
         {{"error", "Invalid spellingPreference: expected \"fifths\", \"flats\", or \"sharps\""}}},
        {transposeRequest(chords, key("C"), {{"request_id", 4}, {"spellingPreference", "up"}}),
         {{"error", "Invalid spellingPreference: up"}}},
    };
    for (auto const& c : cases) {
        CoreReply const reply = transformProgressionCore(c.request);
        // The type stays transpose_result even though every payload here is an error.
        EXPECT_EQ(reply.type, "transpose_result");
        EXPECT_EQ(reply.payload, c.payload) << c.request.dump();
    }
}

// A zero shift returns the request's key object untouched, including its extra member, and
// analyses each chord against it. Entries are trimmed (original becomes C/E) and may be given as
// {symbol}. Roots are respelled (bbm reads as Bb) while original keeps the text as sent. Bbm lies
// outside C major, so it gets degree 0 and a lowered roman numeral.
TEST(Transposition, ZeroShiftAnalysesInTheUnchangedKey) {
    json const requestKey = {{"root", "C"}, {"mode", "major"}, {"extra", 1}};
    CoreReply const reply = handleTransposeProgression(
        transposeRequest(json::array({" C/E ", {{"symbol", "bbm"}}}), requestKey, {{"request_id", "t9"}}));
    // The string request_id t9 comes back in the payload.
    EXPECT_EQ(reply.payload, json::parse(R"({
        "chords": [
          {"root": "C", "quality": "maj", "symbol": "Cmaj/E", "original": "C/E", "category": "major",
           "bass": "E", "intervals": [0, 4, 7], "roman": "I/E", "degree": 1},
          {"root": "Bb", "quality": "m", "symbol": "Bbm", "original": "bbm", "category": "minor",
           "intervals": [0, 3, 7], "roman": "\u266Dvii", "degree": 0}],
        "key": {"root": "C", "mode": "major", "extra": 1},
        "semitones": 0, "request_id": "t9"})"));
}

// The shift is semitones, or the upward distance from the key root to targetRoot when that is
// given. The reply's key root is the old root moved by that shift and wrapped into one octave.
// Worked: F to D is 2 - 5 = -3, taken upward as 9; D to C gives 10. targetRoot wins over
// semitones: F# to Gb is the same pitch, so the shift is 0 even with semitones 5.
TEST(Transposition, ShiftComesFromSemitonesOrTargetRoot) {
    struct Case {
        json request;
        std::int64_t semitones;
        char const* keyRoot;  // nullptr: the zero-shift reply keeps the request's key
    };
    // Fractional semitones truncate (2.9 gives 2), and true counts as 1. A one-semitone move
    // spells the new root Db unless spellingPreference is sharps. The saturated shifts still set
    // the root by wrapping: 2147483647 mod 12 is 7, so C moves to G; -2147483648 leaves 4 once
    // made non-negative, so C moves to E.
    Case const cases[] = {
        {transposeRequest(json::array(), key("F#"), {{"targetRoot", "Gb"}, {"semitones", 5}}), 0, nullptr},
        {transposeRequest(json::array(), key("F"), {{"targetRoot", "D"}}), 9, "D"},
        {transposeRequest(json::array(), key("D"), {{"targetRoot", "C"}}), 10, "C"},
        {transposeRequest(json::array(), key("C"), {{"semitones", 14}}), 14, "D"},
        {transposeRequest(json::array(), key("C"), {{"semitones", -3}}), -3, "A"},
        {transposeRequest(json::array(), key("C"), {{"semitones", 2.9}}), 2, "D"},
        {transposeRequest(json::array(), key("C"), {{"semitones", true}}), 1, "Db"},
        {transposeRequest(json::array(), key("C"), {{"semitones", 1}, {"spellingPreference", "sharps"}}), 1, "C#"},
        // Hostile sizes saturate to the int32 limits instead of overflowing.
        {transposeRequest(json::array(), key("C"), {{"semitones", 1e300}}), std::numeric_limits<std::int32_t>::max(), "G"},
        {transposeRequest(json::array(), key("C"), {{"semitones", -1e300}}), std::numeric_limits<std::int32_t>::min(), "E"},
        {transposeRequest(json::array(), key("C"), {{"semitones", 18446744073709551615ULL}}),
         std::numeric_limits<std::int32_t>::max(), "G"},
    };
    for (auto const& c : cases) {
        CoreReply const reply = transformProgressionCore(c.request);
        EXPECT_EQ(reply.payload["semitones"], c.semitones) << c.request.dump();
        EXPECT_EQ(reply.payload["chords"], json::array()) << c.request.dump();
        // A zero shift echoes the request's key; any other shift writes a fresh key with mode
        // major and minorScaleType natural.
        if (c.keyRoot == nullptr) {
            EXPECT_EQ(reply.payload["key"], c.request["key"]);
        } else {
            EXPECT_EQ(reply.payload["key"],
                      (json{{"root", c.keyRoot}, {"mode", "major"}, {"minorScaleType", "natural"}}))
                << c.request.dump();
        }
    }
}

// A member present with the wrong JSON type is not turned into an error payload; the library's
// type_error propagates out of transformProgressionCore, for a minor key's minorScaleType as well
// as for the top-level members.
TEST(Transposition, MistypedMembersAreTheLibrarysTypeError) {
    json const chords = json::array({"C"});
    json const requests[] = {
        transposeRequest(chords, key("C"), {{"semitones", "2"}}),
        transposeRequest(chords, key("C"), {{"semitones", nullptr}}),
        transposeRequest(chords, key("C"), {{"keyLinked", 1}}),
        transposeRequest(chords, key("C"), {{"targetRoot", 2}}),
        transposeRequest(chords, {{"root", "C"}, {"mode", "minor"}, {"minorScaleType", false}}),
    };
    for (auto const& r : requests) EXPECT_THROW(transformProgressionCore(r), json::type_error) << r.dump();
}

// With the key linked, which is the default here, the key moves with the chords, so each chord
// keeps its function. Bb as flat VII of C becomes C as flat VII of D, and F#m7b5 as sharp iv
// half-diminished becomes G#m7b5. Slash basses move too, so C/E becomes D/F#. Chords outside the
// key carry degree 0.
TEST(Transposition, MovedChordsKeepTheirFunctionsAccidental) {
    // An empty request_id is left out of the reply, unlike t9 in the zero-shift test.
    CoreReply const reply = transformProgressionCore(
        transposeRequest(json::array({"C", "Bb", "C/E", "F#m7b5", "Am"}), key("C"), {{"semitones", 2}, {"request_id", ""}}));
    EXPECT_EQ(reply.payload, json::parse(R"({
        "chords": [
          {"symbol": "Dmaj", "roman": "I", "degree": 1, "root": "D", "quality": "maj", "category": "major"},
          {"symbol": "Cmaj", "roman": "\u266DVII", "degree": 0, "root": "C", "quality": "maj", "category": "major"},
          {"symbol": "Dmaj/F#", "roman": "I/F#", "degree": 1, "root": "D", "quality": "maj", "category": "major",
           "bass": "F#"},
          {"symbol": "G#m7b5", "roman": "\u266Fiv\u00F8", "degree": 0, "root": "G#", "quality": "m7b5",
           "category": "half-diminished"},
          {"symbol": "Bm", "roman": "vi", "degree": 6, "root": "B", "quality": "m", "category": "minor"}],
        "key": {"root": "D", "mode": "major", "minorScaleType": "natural"},
        "semitones": 2})"));
}

// keyLinked false keeps the key at D#, so F moved up 2 is analysed as the third degree of D#
// major, whose exact spelling is F##. By default symbol and root are simplified to G. Setting
// simplifyAccidentals false keeps F##.
TEST(Transposition, UnlinkedKeyStaysAndDisplayMaySimplify) {
    json const dSharp = key("D#");
    json request = transposeRequest(json::array({"F"}), dSharp, {{"semitones", 2}, {"keyLinked", false}});
    CoreReply reply = transformProgressionCore(request);
    EXPECT_EQ(reply.payload["key"], dSharp);
    EXPECT_EQ(reply.payload["chords"][0],
              (json{{"symbol", "Gmaj"}, {"roman", "III"}, {"degree", 3}, {"root", "G"}, {"quality", "maj"},
                    {"category", "major"}}));
    request["simplifyAccidentals"] = false;
    reply = transformProgressionCore(request);
    EXPECT_EQ(reply.payload["chords"][0]["symbol"], "F##maj");
    EXPECT_EQ(reply.payload["chords"][0]["root"], "F##");
}

// Under a linked key the mode text is echoed exactly as sent. Minor is not read as minor, so
// minorScaleType is reset to natural. Lowercase minor keeps melodic and finds Bb as degree 3 of G
// minor.
TEST(Transposition, LinkedKeyEchoesModeTextAndNormalisesScaleType) {
    CoreReply reply = transformProgressionCore(
        transposeRequest(json::array({"Eb"}), {{"root", "C"}, {"mode", "Minor"}, {"minorScaleType", "harmonic"}},
                         {{"semitones", 7}}));
    EXPECT_EQ(reply.payload["key"], (json{{"root", "G"}, {"mode", "Minor"}, {"minorScaleType", "natural"}}));
    // "Minor" counts as major: Eb is the lowered third of C major, Bb of G major.
    EXPECT_EQ(reply.payload["chords"][0]["degree"], 0);
    EXPECT_EQ(reply.payload["chords"][0]["roman"], "\u266DIII");
    reply = transformProgressionCore(
        transposeRequest(json::array({"Eb"}), {{"root", "C"}, {"mode", "minor"}, {"minorScaleType", "melodic"}},
                         {{"semitones", 7}}));
    EXPECT_EQ(reply.payload["key"], (json{{"root", "G"}, {"mode", "minor"}, {"minorScaleType", "melodic"}}));
    EXPECT_EQ(reply.payload["chords"][0]["degree"], 3);
    EXPECT_EQ(reply.payload["chords"][0]["roman"], "III");
}

// accumulateTransposeOffset adds two offsets and clamps the sum to the int32 range. kMax - 1 + 5
// stops at kMax and kMin + kMin stops at kMin. kMax + kMin is exactly -1 and needs no clamping.
TEST(Transposition, OffsetsAccumulateWithoutOverflow) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(accumulateTransposeOffset(5, -7), -2);
    EXPECT_EQ(accumulateTransposeOffset(kMax - 1, 5), kMax);
    EXPECT_EQ(accumulateTransposeOffset(kMin, kMin), kMin);
    EXPECT_EQ(accumulateTransposeOffset(kMax, kMin), -1);
}

}  // namespace
}  // namespace tonquill
