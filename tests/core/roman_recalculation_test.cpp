/*
 * Tests recalculateRomansCore and handleRecalculateRomans, which take a list of chords and a key.
 * They return each chord with its root, quality, symbol, Roman numeral, degree and category,
 * together with the normalized key. Validation checks members in a fixed order and reports the
 * first problem as an error payload, with a code for most checks, inside a
 * recalculate_romans_result reply. Optional members control respelling, and keyLinked with oldMode
 * moves the chords from an old mode into the new one.
 */
#include "tonquill/core/roman_recalculation.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tonquill {
namespace {

using nlohmann::json;

// Builds a request from chords and key; update lets the extra members add options or override
// either one.
json recalc(json chords, json key, json extra = json::object()) {
    json request = {{"chords", std::move(chords)}, {"key", std::move(key)}};
    request.update(extra);
    return request;
}

// Key object whose mode defaults to major.
json key(char const* root, char const* mode = "major") { return json{{"root", root}, {"mode", mode}}; }

TEST(RomanRecalculation, ValidationFailsInCheckOrder) {
    struct Case {
        json request;
        json payload;
    };
    json const c = json::array({"C"});
    // Expected failure payload: the error text, plus a code only when one is given.
    auto const fail = [](char const* error, char const* code) {
        json payload = {{"error", error}};
        if (code != nullptr) payload["code"] = code;
        return payload;
    };
    // The rows show the check order: chords array, key presence and mode (case-sensitive),
    // minorScaleType, key root, spellingPreference, simplifyAccidentals, respellChordSymbols,
    // keyLinked, oldMode, oldMinorScaleType, then the parallel context. So the respell row fails
    // before its bad oldMode is looked at. oldMode without keyLinked true, keyLinked without
    // oldMode, and oldMinorScaleType alone all fail the parallel check.
    Case const cases[] = {
        {json("x"), fail("Missing chords array", nullptr)},
        {json{{"key", key("C")}}, fail("Missing chords array", nullptr)},
        {json{{"chords", c}}, fail("Missing key context", "missing_key_context")},
        {recalc(c, {{"root", "C"}}), fail("Missing key context", "missing_key_context")},
        {recalc(c, key("C", "Major")), fail("Invalid key mode: Major", "invalid_key_mode")},
        {recalc(c, {{"root", "C"}, {"mode", "minor"}, {"minorScaleType", 1}}),
         fail("minorScaleType must be natural or melodic", "invalid_minor_scale_type")},
        {recalc(c, {{"root", "C"}, {"mode", "minor"}, {"minorScaleType", "harmonic"}}),
         fail("minorScaleType must be natural or melodic", "invalid_minor_scale_type")},
        {recalc(c, {{"root", "C"}, {"mode", "major"}, {"minorScaleType", "melodic"}}),
         fail("Major keys require natural minorScaleType", "invalid_minor_scale_type")},
        {recalc(c, key("H")), fail("Invalid key root", nullptr)},
        {recalc(c, key("C"), {{"spellingPreference", "up"}}), fail("Invalid spellingPreference: up", nullptr)},
        {recalc(c, key("C"), {{"simplifyAccidentals", 0}}),
         fail("Invalid simplifyAccidentals: expected boolean", nullptr)},
        {recalc(c, key("C"), {{"respellChordSymbols", "yes"}, {"oldMode", "dorian"}}),
         fail("respellChordSymbols must be a boolean", "invalid_respell_chord_symbols")},
        {recalc(c, key("C"), {{"keyLinked", 1}}), fail("keyLinked must be a boolean", "invalid_key_linked")},
        {recalc(c, key("C"), {{"keyLinked", true}, {"oldMode", "dorian"}}),
         fail("oldMode must be major or minor", "invalid_old_mode")},
        {recalc(c, key("C"), {{"keyLinked", true}, {"oldMode", "minor"}, {"oldMinorScaleType", "x"}}),
         fail("oldMinorScaleType must be natural or melodic", "invalid_old_minor_scale_type")},
        {recalc(c, key("C"), {{"keyLinked", false}, {"oldMode", "minor"}}),
         fail("Parallel recalculation requires keyLinked=true with oldMode", "invalid_parallel_context")},
        {recalc(c, key("C"), {{"keyLinked", true}}),
         fail("Parallel recalculation requires keyLinked=true with oldMode", "invalid_parallel_context")},
        {recalc(c, key("C"), {{"oldMinorScaleType", "natural"}}),
         fail("Parallel recalculation requires keyLinked=true with oldMode", "invalid_parallel_context")},
        {recalc(c, key("C", "minor"), {{"keyLinked", true}, {"oldMode", "major"}, {"oldMinorScaleType", "melodic"}}),
         fail("Major oldMode requires natural oldMinorScaleType", "invalid_old_minor_scale_type")},
    };
    // Validation failures still use the result reply type; the error lives only in the payload.
    for (auto const& testCase : cases) {
        CoreReply const reply = recalculateRomansCore(testCase.request);
        EXPECT_EQ(reply.type, "recalculate_romans_result");
        EXPECT_EQ(reply.payload, testCase.payload) << testCase.request.dump();
    }
}

// The first chord that is neither a string nor an object with symbol, or whose symbol does not
// parse, stops the recalculation. The payload names its index, adds the chord text only for parse
// failures, and contains no chords.
TEST(RomanRecalculation, ChordFailuresNameTheirIndexAndNothingElseReturns) {
    struct Case {
        json chords;
        json payload;
    };
    Case const cases[] = {
        {json::array({"C", 42}),
         {{"error", "Invalid chord entry: expected string or {symbol}"}, {"code", "invalid_chord"}, {"index", 1}}},
        {json::array({json{{"name", "C"}}}),
         {{"error", "Invalid chord entry: expected string or {symbol}"}, {"code", "invalid_chord"}, {"index", 0}}},
        {json::array({"  "}),
         {{"error", "Invalid chord at index 0:   "}, {"code", "invalid_chord"}, {"index", 0}, {"chord", "  "}}},
        {json::array({"G", json{{"symbol", "Q7"}}}),
         {{"error", "Invalid chord at index 1: Q7"}, {"code", "invalid_chord"}, {"index", 1}, {"chord", "Q7"}}},
    };
    for (auto const& c : cases) {
        // The request's request_id is echoed into the failure payload too.
        CoreReply const reply = handleRecalculateRomans(recalc(c.chords, key("C"), {{"request_id", "r"}}));
        json expected = c.payload;
        expected["request_id"] = "r";
        EXPECT_EQ(reply.payload, expected) << c.chords.dump();
    }
}

TEST(RomanRecalculation, KeepsWrittenLettersUnlessAskedToRespell) {
    // Lowercase dbm is normalized to Dbm, and a bare C gets quality maj. Chords outside the key
    // get degree 0 and a prefixed numeral, and a slash bass adds a bass member and a /E suffix.
    // The returned key gains minorScaleType natural, and the empty request_id is not echoed.
    CoreReply reply = recalculateRomansCore(recalc(json::array({"dbm", "C", "C/E", "Gb7"}), key("C"), {{"request_id", ""}}));
    EXPECT_EQ(reply.payload, json::parse(R"({
        "chords": [
          {"root": "Db", "quality": "m", "symbol": "Dbm", "roman": "\u266Dii", "degree": 0, "category": "minor"},
          {"root": "C", "quality": "maj", "symbol": "Cmaj", "roman": "I", "degree": 1, "category": "major"},
          {"root": "C", "quality": "maj", "symbol": "Cmaj/E", "bass": "E", "roman": "I/E", "degree": 1,
           "category": "major"},
          {"root": "Gb", "quality": "7", "symbol": "Gb7", "roman": "\u266DV7", "degree": 0, "category": "dominant"}],
        "key": {"root": "C", "mode": "major", "minorScaleType": "natural"}})"));

    reply = recalculateRomansCore(
        recalc(json::array({"C#m", "Gb7"}), key("C"), {{"respellChordSymbols", true}, {"spellingPreference", "flats"}}));
    EXPECT_EQ(reply.payload["chords"][0]["symbol"], "Dbm");
    EXPECT_EQ(reply.payload["chords"][1]["symbol"], "Gb7");
    reply = recalculateRomansCore(
        recalc(json::array({"C#m", "Gb7"}), key("C"), {{"respellChordSymbols", true}, {"spellingPreference", "sharps"}}));
    EXPECT_EQ(reply.payload["chords"][0]["symbol"], "C#m");
    EXPECT_EQ(reply.payload["chords"][1]["symbol"], "F#7");
}

TEST(RomanRecalculation, KeyRootComesFromTheScaleName) {
    // The lowercase root eb is returned as Eb, an empty chord list is accepted, and a non-empty
    // request_id is echoed.
    CoreReply const reply = recalculateRomansCore(
        recalc(json::array(), {{"root", "eb"}, {"mode", "minor"}, {"minorScaleType", "melodic"}}, {{"request_id", "r5"}}));
    EXPECT_EQ(reply.payload, (json{{"chords", json::array()},
                                   {"key", {{"root", "Eb"}, {"mode", "minor"}, {"minorScaleType", "melodic"}}},
                                   {"request_id", "r5"}}));
}

// Moving from C minor to C major maps each chord to the same degree: Cm becomes C, Eb/G becomes
// Em/G with its bass moved, Ab becomes Am and Fm9 becomes Fmaj9. Bb7 and Db keep their quality but
// take sharp names and prefixed numerals.
TEST(RomanRecalculation, ModeChangeMovesChordsIntoTheNewMode) {
    json const chords = json::array({"Cm", "Eb/G", "Ab", "Bb7", "Fm9", "Cm/Bb", "Db"});
    CoreReply const reply = recalculateRomansCore(
        recalc(chords, key("C"), {{"keyLinked", true}, {"oldMode", "minor"}, {"request_id", "tx"}}));
    EXPECT_EQ(reply.payload, json::parse(R"({
        "chords": [
          {"root": "C", "quality": "", "symbol": "C", "roman": "I", "degree": 1, "category": "major"},
          {"root": "E", "quality": "m", "symbol": "Em/G", "bass": "G", "roman": "iii/G", "degree": 3,
           "category": "minor"},
          {"root": "A", "quality": "m", "symbol": "Am", "roman": "vi", "degree": 6, "category": "minor"},
          {"root": "A#", "quality": "7", "symbol": "A#7", "roman": "\u266DVII7", "degree": 0, "category": "dominant"},
          {"root": "F", "quality": "maj9", "symbol": "Fmaj9", "roman": "IVmaj9", "degree": 4, "category": "major"},
          {"root": "C", "quality": "", "symbol": "C/B", "bass": "B", "roman": "I/B", "degree": 1, "category": "major"},
          {"root": "C#", "quality": "maj", "symbol": "C#maj", "roman": "\u266DII", "degree": 0, "category": "major"}],
        "key": {"root": "C", "mode": "major", "minorScaleType": "natural"},
        "request_id": "tx"})"));

    // Display names follow the spelling options (fifths names C major's foreign roots sharp);
    // the numeral is always derived with flats.
    CoreReply const flats = recalculateRomansCore(
        recalc(chords, key("C"), {{"keyLinked", true}, {"oldMode", "minor"}, {"spellingPreference", "flats"}}));
    // With flats preferred, the same two chords are named Bb7 and Dbmaj.
    EXPECT_EQ(flats.payload["chords"][3]["symbol"], "Bb7");
    EXPECT_EQ(flats.payload["chords"][6]["symbol"], "Dbmaj");

    // Same mode, or only the minor scale type changing, re-spells without moving anything.
    CoreReply const same = recalculateRomansCore(recalc(json::array({"Eb"}), {{"root", "C"}, {"mode", "minor"},
                                                        {"minorScaleType", "melodic"}},
                                                        {{"keyLinked", true}, {"oldMode", "minor"}}));
    // The mode is unchanged, so Eb is only respelled as Ebmaj and keeps numeral III, even though
    // the scale type becomes melodic.
    EXPECT_EQ(same.payload["chords"][0]["symbol"], "Ebmaj");
    EXPECT_EQ(same.payload["chords"][0]["roman"], "III");
}

TEST(RomanRecalculation, MistypedScaleTypeOfTheKeyIsAValueError) {
    // Every member is type-checked as a value here; only the Roman derivation may throw.
    json const request = recalc(json::array({"C"}), {{"root", "C"}, {"mode", "minor"}, {"minorScaleType", nullptr}});
    // A null minorScaleType is reported as invalid_minor_scale_type in the payload rather than
    // thrown.
    EXPECT_EQ(recalculateRomansCore(request).payload["code"], "invalid_minor_scale_type");
}

}  // namespace
}  // namespace tonquill
