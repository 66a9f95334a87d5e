/*
 * Tests handleGetDiatonicChords, which answers a request naming a key root and mode with the seven
 * diatonic chords of that key plus key-wide naming members: keyNames, keyRomans and
 * relationshipRoman. The diatonic helper runs the handler and asserts the reply type; expectChords
 * then compares each chord, in degree order, with an Entry row, deriving the degree from the
 * position and the root from the symbol. The cases cover triads against the default sevenths,
 * natural and melodic minor, fallbacks for unknown or out-of-range options, numerals relative to a
 * second key, spelling choices, error replies that keep the success type, and wrong member types
 * that throw the JSON library's type error.
 */
#include "tonquill/core/diatonic_chords_request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_request_test_support.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::expectTypeError;
using testing::request;

// symbol, roman, quality, colorCategory and notes of one entry, in that order.
struct Entry {
    char const* symbol;
    char const* roman;
    char const* quality;
    char const* colorCategory;
    // The expected note numbers in ascending order as the handler returns them, for example C
    // major's first triad {60, 64, 67}.
    std::vector<int> notes;
};

void expectChords(json const& payload, std::vector<Entry> const& expected, std::string const& what) {
    json const& chords = payload.at("chords");
    ASSERT_EQ(chords.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Entry const& e = expected[i];
        std::string const symbol = e.symbol;
        // The root is the first letter plus one following 'b' or '#': "Ebmaj7" gives "Eb", "Bb7"
        // gives "Bb", and "Bdim" gives "B" because 'd' is not an accidental.
        std::string const root = symbol.substr(0, symbol.size() > 1 && (symbol[1] == 'b' || symbol[1] == '#') ? 2 : 1);
        // Degree is the position plus one, so the rows must be listed from degree 1 to 7.
        json const want = {{"symbol", e.symbol}, {"roman", e.roman},   {"degree", i + 1},       {"root", root},
                           {"quality", e.quality}, {"colorCategory", e.colorCategory}, {"notes", e.notes}};
        EXPECT_EQ(chords[i], want) << what << " degree " << i + 1;
    }
}

json diatonic(char const* text) {
    CoreReply const reply = handleGetDiatonicChords(request(text));
    EXPECT_EQ(reply.type, "diatonic_chords") << text;
    return reply.payload;
}

TEST(GetDiatonicChords, MajorKeyTriadsAndSevenths) {
    // diatonicExtension 3 asks for triads; major triads carry an empty quality while the symbol
    // still reads "Cmaj".
    json const triads = diatonic(R"({"root": "C", "mode": "major", "diatonicExtension": 3, "request_id": "d1"})");
    expectChords(triads,
                 {{"Cmaj", "I", "", "major", {60, 64, 67}},
                  {"Dm", "ii", "m", "minor", {62, 65, 69}},
                  {"Em", "iii", "m", "minor", {64, 67, 71}},
                  {"Fmaj", "IV", "", "major", {65, 69, 72}},
                  {"Gmaj", "V", "", "major", {67, 71, 74}},
                  {"Am", "vi", "m", "minor", {69, 72, 76}},
                  {"Bdim", "vii°", "dim", "diminished", {71, 74, 77}}},
                 "C major triads");
    EXPECT_EQ(triads["relationshipRoman"], "I");
    EXPECT_EQ(triads["request_id"], "d1");
    // A C major request spells the black keys with sharps, while the Eb major request below gives
    // flats in the same slots.
    EXPECT_EQ(triads["keyNames"], request(R"(["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"])"));
    EXPECT_EQ(triads["keyRomans"]["G"], "V");
    // A key name outside the scale gets an altered numeral, here F# as a raised IV.
    EXPECT_EQ(triads["keyRomans"]["F#"], "♯IV");

    // Without diatonicExtension the chords are sevenths, with V as a dominant 7 and vii as
    // half-diminished.
    json const sevenths = diatonic(R"({"root": "Eb", "mode": "major"})");
    expectChords(sevenths,
                 {{"Ebmaj7", "Imaj7", "maj7", "major", {63, 67, 70, 74}},
                  {"Fm7", "iim7", "m7", "minor", {65, 68, 72, 75}},
                  {"Gm7", "iiim7", "m7", "minor", {67, 70, 74, 77}},
                  {"Abmaj7", "IVmaj7", "maj7", "major", {68, 72, 75, 79}},
                  {"Bb7", "V7", "7", "dominant", {70, 74, 77, 80}},
                  {"Cm7", "vim7", "m7", "minor", {60, 63, 67, 70}},
                  {"Dm7b5", "viiø", "m7b5", "half-diminished", {62, 65, 68, 72}}},
                 "Eb major sevenths");
    EXPECT_EQ(sevenths["keyNames"], request(R"(["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"])"));
    // No request_id in the request means none in the reply.
    EXPECT_FALSE(sevenths.contains("request_id"));
}

TEST(GetDiatonicChords, NaturalAndMelodicMinorSevenths) {
    // Natural minor is the default minorScaleType; its tonic numeral is lower-case, so
    // relationshipRoman is "i" and E is "v".
    json const natural = diatonic(R"({"root": "A", "mode": "minor"})");
    expectChords(natural,
                 {{"Am7", "im7", "m7", "minor", {69, 72, 76, 79}},
                  {"Bm7b5", "iiø", "m7b5", "half-diminished", {71, 74, 77, 81}},
                  {"Cmaj7", "IIImaj7", "maj7", "major", {60, 64, 67, 71}},
                  {"Dm7", "ivm7", "m7", "minor", {62, 65, 69, 72}},
                  {"E7", "V7", "7", "dominant", {64, 68, 71, 74}},
                  {"Fmaj7", "VImaj7", "maj7", "major", {65, 69, 72, 76}},
                  {"G7", "VII7", "7", "dominant", {67, 71, 74, 77}}},
                 "A natural minor");
    EXPECT_EQ(natural["relationshipRoman"], "i");
    EXPECT_EQ(natural["keyRomans"]["E"], "v");

    // Melodic minor raises the sixth and seventh, which shows as F# and G# in the chords, for
    // instance G# (80) on top of AmM7.
    json const melodic = diatonic(R"({"root": "A", "mode": "minor", "minorScaleType": "melodic"})");
    expectChords(melodic,
                 {{"AmM7", "imM7", "mM7", "minor", {69, 72, 76, 80}},
                  {"Bm7", "iim7", "m7", "minor", {71, 74, 78, 81}},
                  {"Cmaj7#5", "IIImaj7#5", "maj7#5", "augmented", {60, 64, 68, 71}},
                  {"D7", "IV7", "7", "dominant", {62, 66, 69, 72}},
                  {"E7", "V7", "7", "dominant", {64, 68, 71, 74}},
                  {"F#m7b5", "viø", "m7b5", "half-diminished", {66, 69, 72, 76}},
                  {"G#m7b5", "viiø", "m7b5", "half-diminished", {68, 71, 74, 78}}},
                 "A melodic minor");
    EXPECT_EQ(melodic["keyRomans"]["F#"], "vi");
    // With F# in the melodic scale, F becomes the flattened sixth degree.
    EXPECT_EQ(melodic["keyRomans"]["F"], "♭vi");
}

TEST(GetDiatonicChords, ExtensionModeAndStyleFallbacks) {
    struct Case {
        char const* request;
        char const* sameAs;
    };
    // Each request must give exactly the same reply as its sameAs: extension 11 and 7.5 fall back
    // to sevenths, "Minor" in capitals is treated as major, minorScaleType is ignored in major, an
    // unknown voicingStyle is ignored, octave is held at 7, semitone_transpose at 48, and an
    // invalid relative key is ignored.
    Case const cases[] = {
        {R"({"root": "C", "mode": "major", "diatonicExtension": 11})", R"({"root": "C", "mode": "major"})"},
        {R"({"root": "C", "mode": "major", "diatonicExtension": 7.5})", R"({"root": "C", "mode": "major"})"},
        {R"({"root": "C", "mode": "Minor"})", R"({"root": "C", "mode": "major"})"},
        {R"({"root": "C", "mode": "major", "minorScaleType": "melodic"})", R"({"root": "C", "mode": "major"})"},
        {R"({"root": "C", "mode": "major", "voicingStyle": "bogus"})", R"({"root": "C", "mode": "major"})"},
        {R"({"root": "C", "mode": "major", "octave": 9})", R"({"root": "C", "mode": "major", "octave": 7})"},
        {R"({"root": "C", "mode": "major", "octave": 1e300})", R"({"root": "C", "mode": "major", "octave": 7})"},
        {R"({"root": "C", "mode": "major", "semitone_transpose": 1e300})",
         R"({"root": "C", "mode": "major", "semitone_transpose": 48})"},
        {R"({"root": "C", "mode": "major", "relativeToRoot": "H", "relativeToMode": "minor"})",
         R"({"root": "C", "mode": "major"})"},
    };
    for (Case const& c : cases) EXPECT_EQ(diatonic(c.request), diatonic(c.sameAs)) << c.request;

    json const ninths = diatonic(R"({"root": "C", "mode": "major", "diatonicExtension": 9})");
    EXPECT_EQ(ninths["chords"][0]["symbol"], "Cmaj9");
    EXPECT_EQ(ninths["chords"][4]["symbol"], "G9");
    // Octave 9, held at 7, places the tonic seventh chord at 96, three octaves (36 semitones)
    // above the default 60.
    EXPECT_EQ(diatonic(R"({"root": "C", "mode": "major", "octave": 9})")["chords"][0]["notes"],
              json({96, 100, 103, 107}));
    // drop_bass moves the root down an octave, 60 to 48, and leaves the upper notes at 64 and 67.
    EXPECT_EQ(diatonic(R"({"root": "C", "mode": "major", "diatonicExtension": 3, "drop_bass": true})")["chords"][0]["notes"],
              json({48, 64, 67}));
}

TEST(GetDiatonicChords, RomansRelativeToASecondKey) {
    json const relative = diatonic(
        R"({"root": "C", "mode": "major", "diatonicExtension": 3, "relativeToRoot": "A", "relativeToMode": "minor"})");
    // The chords stay C major's; numerals, relationship and key names are A minor's.
    json romans = json::array();
    for (json const& chord : relative["chords"]) romans.push_back(chord["roman"]);
    EXPECT_EQ(romans, request(R"(["III", "iv", "v", "VI", "VII", "i", "ii°"])"));
    EXPECT_EQ(relative["chords"][0]["symbol"], "Cmaj");
    EXPECT_EQ(relative["relationshipRoman"], "III");
    EXPECT_EQ(relative["keyRomans"]["A"], "i");
    EXPECT_EQ(relative["keyRomans"]["C"], "iii");
    EXPECT_EQ(relative["keyNames"][0], "C");
}

TEST(GetDiatonicChords, SpellingOptionsNameTheKeys) {
    EXPECT_EQ(diatonic(R"({"root": "C", "mode": "major", "spellingPreference": "flats"})")["keyNames"],
              request(R"(["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"])"));
    // Scale tones keep their own letters whatever the preference.
    EXPECT_EQ(diatonic(R"({"root": "D", "mode": "major", "spellingPreference": "flats"})")["keyNames"],
              request(R"(["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"])"));
    // A flat written in the key root wins over the preference; Cb is simplified unless asked not to.
    json const gb = diatonic(R"({"root": "Gb", "mode": "major", "spellingPreference": "sharps"})");
    // In Gb major the sixth key name keeps the root's flat despite the sharps preference, while Cb
    // at index 11 is simplified to B.
    EXPECT_EQ(gb["keyNames"][6], "Gb");
    EXPECT_EQ(gb["keyNames"][11], "B");
    // With simplifyAccidentals false the scale's own Cb spelling is kept.
    EXPECT_EQ(diatonic(R"({"root": "Gb", "mode": "major", "simplifyAccidentals": false})")["keyNames"][11], "Cb");
    // The sharp written in an F# root likewise wins over a flats preference.
    EXPECT_EQ(diatonic(R"({"root": "F#", "mode": "major", "spellingPreference": "flats"})")["keyNames"][6], "F#");
}

TEST(GetDiatonicChords, ErrorRepliesKeepTheSuccessType) {
    struct Case {
        char const* request;
        char const* payload;
    };
    // Every error reply keeps the type "diatonic_chords" with an empty chords list; only missing
    // key context (no mode, a non-string root or a non-object request) adds a code, and an invalid
    // root is quoted as written, leading space included.
    Case const cases[] = {
        {R"({"root": "C", "request_id": "e"})",
         R"({"error": "Missing key context", "code": "missing_key_context", "chords": [], "request_id": "e"})"},
        {R"({"root": 0, "mode": "major"})", R"({"error": "Missing key context", "code": "missing_key_context", "chords": []})"},
        {R"([])", R"({"error": "Missing key context", "code": "missing_key_context", "chords": []})"},
        {R"({"root": "H", "mode": "major", "request_id": "e"})",
         R"({"error": "Invalid key root: H", "chords": [], "request_id": "e"})"},
        {R"({"root": " C", "mode": "major"})", R"({"error": "Invalid key root:  C", "chords": []})"},
        {R"({"root": "C", "mode": "major", "spellingPreference": "mixed", "request_id": "e"})",
         R"({"error": "Invalid spellingPreference: mixed", "chords": [], "request_id": "e"})"},
        {R"({"root": "C", "mode": "major", "simplifyAccidentals": "yes"})",
         R"({"error": "Invalid simplifyAccidentals: expected boolean", "chords": []})"},
    };
    for (Case const& c : cases) {
        CoreReply const reply = handleGetDiatonicChords(request(c.request));
        EXPECT_EQ(reply.type, "diatonic_chords");
        EXPECT_EQ(reply.payload, request(c.payload)) << c.request;
    }
}

TEST(GetDiatonicChords, WrongMemberTypesThrowTheLibraryTypeError) {
    struct Case {
        char const* request;
        char const* message;
    };
    // Unlike the error replies above, these wrong member types are not caught: the JSON library's
    // type_error leaves the handler, and its text names the expected and actual types.
    Case const cases[] = {
        {R"({"root": "C", "mode": "major", "minorScaleType": 1})", "type must be string, but is number"},
        {R"({"root": "C", "mode": "major", "diatonicExtension": "7"})", "type must be number, but is string"},
        {R"({"root": "C", "mode": "major", "relativeToRoot": null})", "type must be string, but is null"},
        {R"({"root": "C", "mode": "major", "relativeToRoot": "A", "relativeToMode": 1})", "type must be string, but is number"},
        {R"({"root": "C", "mode": "major", "voicingStyle": false})", "type must be string, but is boolean"},
        {R"({"root": "C", "mode": "major", "drop_bass": "no"})", "type must be boolean, but is string"},
        {R"({"root": "C", "mode": "major", "octave": []})", "type must be number, but is array"},
    };
    for (Case const& c : cases) {
        // Captures c by reference, which holds because expectTypeError calls the lambda before the
        // loop moves on.
        expectTypeError([&] { handleGetDiatonicChords(request(c.request)); }, c.message);
    }
}

}  // namespace
}  // namespace tonquill
