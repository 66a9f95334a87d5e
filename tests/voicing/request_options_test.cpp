/*
 * Checks how request options are read from a parsed JSON request. readOctaveShift and readAutoMode
 * use a fallback when the key is absent and let the JSON library's type errors escape.
 * parseSpellingPreference and parseSimplifyAccidentals instead report a bad value through a false
 * return and an error string. parseDisplaySpellingOptions runs both of those parsers, then uses
 * the chord token, the preference and the key to decide on flats; on a bad option it returns an
 * empty optional and the first parser's message. attachRequestId is checked to set request_id only
 * for a non-empty id.
 */
#include "tonquill/voicing/request_options.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace tonquill {
namespace {

using nlohmann::json;

// Shared message for any spellingPreference that is not a string (number, null, array). A wrong
// string instead echoes the text it was given.
constexpr char kExpectedValues[] = "Invalid spellingPreference: expected \"fifths\", \"flats\", or \"sharps\"";
// Message for any non-boolean simplifyAccidentals. The string "true", the number 0 and null all
// get it, so no coercion to a boolean takes place.
constexpr char kSimplifyError[] = "Invalid simplifyAccidentals: expected boolean";

// Runs `call`, expecting the JSON library's own type error with this id and message.
template <typename Call>
void expectTypeError(Call&& call, int id, std::string const& message) {
    // ADD_FAILURE sits inside the try, so a call that returns normally fails the test. Any
    // exception other than json::type_error is not caught here and fails the test as well.
    try {
        call();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (json::type_error const& e) {
        // The id pins the kind of error. Only containment of the message is checked, because
        // what() holds more text than the message alone.
        EXPECT_EQ(e.id, id);
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
}

TEST(ReadOctaveShift, ReadsNumbersBooleansAndTheFallback) {
    struct Case {
        char const* request;
        int fallback;
        int expected;
    };
    // Fractions truncate toward zero (2.9 gives 2, -2.9 gives -2) and booleans read as 1 and 0.
    // The fallback applies only when the key is missing, so false with fallback 5 gives 0.
    // 2147483648 is one past INT_MAX, so saturation starts right at the edge.
    Case const cases[] = {
        {R"({})", 0, 0},
        {R"({})", -3, -3},
        {R"({"octave_shift": 2})", 0, 2},
        {R"({"octave_shift": -2})", 9, -2},
        {R"({"octave_shift": 2.9})", 0, 2},
        {R"({"octave_shift": -2.9})", 0, -2},
        {R"({"octave_shift": true})", 0, 1},
        {R"({"octave_shift": false})", 5, 0},
        // Out-of-range numbers saturate instead of overflowing.
        {R"({"octave_shift": 1e300})", 0, INT_MAX},
        {R"({"octave_shift": -1e300})", 0, INT_MIN},
        {R"({"octave_shift": 18446744073709551615})", 0, INT_MAX},
        {R"({"octave_shift": -9223372036854775808})", 0, INT_MIN},
        {R"({"octave_shift": 2147483648})", 0, INT_MAX},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(readOctaveShift(json::parse(c.request), c.fallback), c.expected) << c.request;
    }
}

// Non-numeric values fail in the number conversion with id 302. A request that is not an object
// fails with 306, because value() is refused on it. A default-built json is null and gets the same
// 306.
TEST(ReadOctaveShift, LetsTheLibraryTypeErrorsThrough) {
    expectTypeError([] { readOctaveShift(json::parse(R"({"octave_shift": "2"})"), 0); }, 302,
                    "type must be number, but is string");
    expectTypeError([] { readOctaveShift(json::parse(R"({"octave_shift": null})"), 0); }, 302,
                    "type must be number, but is null");
    expectTypeError([] { readOctaveShift(json::parse(R"({"octave_shift": [1]})"), 0); }, 302,
                    "type must be number, but is array");
    expectTypeError([] { readOctaveShift(json::parse("[1]"), 0); }, 306, "cannot use value() with array");
    expectTypeError([] { readOctaveShift(json(), 0); }, 306, "cannot use value() with null");
}

// "auto" is used only when the key is missing: an empty string passes through as given. A
// non-string value, or a request that is itself a string, throws like readOctaveShift does.
TEST(ReadAutoMode, DefaultsToAutoAndPassesTextThrough) {
    EXPECT_EQ(readAutoMode(json::object()), "auto");
    EXPECT_EQ(readAutoMode(json::parse(R"({"auto_mode": "manual"})")), "manual");
    EXPECT_EQ(readAutoMode(json::parse(R"({"auto_mode": ""})")), "");
    expectTypeError([] { readAutoMode(json::parse(R"({"auto_mode": 1})")); }, 302,
                    "type must be string, but is number");
    expectTypeError([] { readAutoMode(json::parse("\"auto\"")); }, 306, "cannot use value() with string");
}

TEST(ParseSpellingPreference, AcceptsTheThreeTextsOnly) {
    struct Case {
        char const* request;
        bool ok;
        SpellingPreference expected;
        char const* error;
    };
    // A missing key or a non-object request succeeds with Fifths. Matching is exact and
    // case-sensitive, so "Flats", "" and " flats" fail, and their message repeats the text after
    // the colon. Rejected rows also expect Fifths, so out is written even when parsing fails.
    Case const cases[] = {
        {R"({})", true, SpellingPreference::Fifths, "untouched"},
        {R"([])", true, SpellingPreference::Fifths, "untouched"},
        {R"("flats")", true, SpellingPreference::Fifths, "untouched"},
        {R"({"spellingPreference": "fifths"})", true, SpellingPreference::Fifths, "untouched"},
        {R"({"spellingPreference": "flats"})", true, SpellingPreference::Flats, "untouched"},
        {R"({"spellingPreference": "sharps"})", true, SpellingPreference::Sharps, "untouched"},
        {R"({"spellingPreference": "Flats"})", false, SpellingPreference::Fifths, "Invalid spellingPreference: Flats"},
        {R"({"spellingPreference": ""})", false, SpellingPreference::Fifths, "Invalid spellingPreference: "},
        {R"({"spellingPreference": " flats"})", false, SpellingPreference::Fifths,
         "Invalid spellingPreference:  flats"},
        {R"({"spellingPreference": 1})", false, SpellingPreference::Fifths, kExpectedValues},
        {R"({"spellingPreference": null})", false, SpellingPreference::Fifths, kExpectedValues},
        {R"({"spellingPreference": ["flats"]})", false, SpellingPreference::Fifths, kExpectedValues},
    };
    for (Case const& c : cases) {
        // Seeded with Sharps, which no rejected row expects, so every row shows that the parser
        // writes out itself.
        SpellingPreference out = SpellingPreference::Sharps;
        // The sentinel stays only if nothing is written, so successful rows prove the error string
        // is left alone.
        std::string error = "untouched";
        EXPECT_EQ(parseSpellingPreference(json::parse(c.request), out, error), c.ok) << c.request;
        EXPECT_EQ(out, c.expected) << c.request;
        EXPECT_EQ(error, c.error) << c.request;
    }
}

TEST(ParseSimplifyAccidentals, WantsABoolean) {
    struct Case {
        char const* request;
        bool ok;
        bool expected;
        char const* error;
    };
    // out starts false, yet every row except an explicit false expects true: absence and a
    // non-object request (3) give true, and rejected values leave true too. Only JSON booleans
    // pass.
    Case const cases[] = {
        {R"({})", true, true, "untouched"},
        {R"(3)", true, true, "untouched"},
        {R"({"simplifyAccidentals": false})", true, false, "untouched"},
        {R"({"simplifyAccidentals": true})", true, true, "untouched"},
        {R"({"simplifyAccidentals": "true"})", false, true, kSimplifyError},
        {R"({"simplifyAccidentals": 0})", false, true, kSimplifyError},
        {R"({"simplifyAccidentals": null})", false, true, kSimplifyError},
    };
    for (Case const& c : cases) {
        bool out = false;
        std::string error = "untouched";
        EXPECT_EQ(parseSimplifyAccidentals(json::parse(c.request), out, error), c.ok) << c.request;
        EXPECT_EQ(out, c.expected) << c.request;
        EXPECT_EQ(error, c.error) << c.request;
    }
}

TEST(ParseDisplaySpellingOptions, TokenThenPreferenceThenKeyDecideFlats) {
    struct Case {
        char const* request;
        PitchClass tonic;
        char const* token;
        bool useFlats;
        bool simplify;
    };
    // A flat in the token decides first: "Bb" gives flats despite a sharps preference, and "F#"
    // gives none despite a flats preference. A lone "b" carries no accidental, so the preference
    // decides next. With no preference, the tonic decides: 10, 1, 3 and 8 give flats; 5, 0 and 200
    // do not. simplify defaults to true.
    Case const cases[] = {
        {R"({"spellingPreference": "sharps"})", 10, "Bb", true, true},
        {R"({"spellingPreference": "flats"})", 6, "F#", false, true},
        {R"({"spellingPreference": "flats"})", 6, "Gb#", true, true},   // a 'b' after the letter comes first
        {R"({"spellingPreference": "sharps"})", 11, "b", false, true},  // a lone letter b is no flat
        {R"({"spellingPreference": "flats"})", 11, "b", true, true},
        {R"({})", 11, "b", false, true},
        {R"({})", 10, "b", true, true},
        {R"({"spellingPreference": "flats"})", 0, "", true, true},
        {R"({"spellingPreference": "sharps"})", 3, "", false, true},
        {R"({"simplifyAccidentals": false})", 6, "", false, false},
        {R"({})", 10, "", true, true},
        {R"({})", 1, "", true, true},
        {R"({})", 3, "", true, true},
        {R"({})", 8, "", true, true},
        {R"({})", 5, "", false, true},
        {R"({})", 0, "", false, true},
        {R"({})", 200, "", false, true},  // an out-of-range tonic reads as no flat name
        {R"([])", 3, "", true, true},
    };
    for (Case const& c : cases) {
        std::string error = "untouched";
        // Every row uses Major with the natural scale so only the tonic varies; the check after
        // the loop shows that the mode does not matter.
        Key const key{c.tonic, Mode::Major, MinorScaleType::Natural};
        auto const options = parseDisplaySpellingOptions(json::parse(c.request), key, c.token, error);
        ASSERT_TRUE(options.has_value()) << c.request << " " << c.token;
        EXPECT_EQ(*options, (DisplaySpellingOptions{c.useFlats, c.simplify})) << c.request << " " << c.token;
        EXPECT_EQ(error, "untouched");
    }
    // The mode does not count: tonic 3 is Eb in the fifths naming, minor or not.
    std::string error;
    EXPECT_TRUE(parseDisplaySpellingOptions(json::object(), Key{3, Mode::Minor, MinorScaleType::Melodic}, "", error)
                    ->useFlats);
}

// spellingPreference is validated before the token or simplifyAccidentals are used. So the "Eb"
// token does not rescue a bad preference, and when both options are bad the preference's message
// is the one written.
TEST(ParseDisplaySpellingOptions, BadOptionsGiveNothingWithTheirMessage) {
    Key const key{};
    std::string error;
    EXPECT_FALSE(parseDisplaySpellingOptions(json::parse(R"({"spellingPreference": "Flats"})"), key, "Eb", error));
    EXPECT_EQ(error, "Invalid spellingPreference: Flats");
    EXPECT_FALSE(parseDisplaySpellingOptions(json::parse(R"({"simplifyAccidentals": "yes"})"), key, "", error));
    EXPECT_EQ(error, kSimplifyError);
    // The preference is checked first.
    EXPECT_FALSE(parseDisplaySpellingOptions(
        json::parse(R"({"spellingPreference": 2, "simplifyAccidentals": "yes"})"), key, "", error));
    EXPECT_EQ(error, kExpectedValues);
}

// A non-empty id replaces any existing request_id whatever its type (here the number 7) or adds
// one to an empty object. An empty id gives a result equal to the input, with its "old" id kept.
TEST(AttachRequestId, SetsOrReplacesOnlyForANonEmptyId) {
    json const payload = json::parse(R"({"notes": [60], "request_id": "old"})");
    EXPECT_EQ(attachRequestId(payload, "new")["request_id"], "new");
    EXPECT_EQ(attachRequestId(payload, ""), payload);
    EXPECT_EQ(attachRequestId(json::object(), "r1"), json::parse(R"({"request_id": "r1"})"));
    EXPECT_EQ(attachRequestId(json::parse(R"({"request_id": 7})"), "r2")["request_id"], "r2");
}

}  // namespace
}  // namespace tonquill
