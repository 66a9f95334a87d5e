/*
 * These tests cover compileProgressionVoicings on the plain path, without auto_voice_lead. A
 * parameterised suite compares exact payloads for success, transposition and error rows, and
 * separate tests cover validation-only options, type errors that leave the call, the request
 * handler, and a resolve counter. Each ReplyCase row pairs a request with its expected reply type
 * and payload. PrintTo and the name lambdas label each row by its name field in test output.
 */
#include "tonquill/voicing/progression/voicing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace tonquill {
namespace {

using nlohmann::json;

json slot(std::string const& chord, std::string const& style, json extra = json::object()) {
    json result = {{"chord", chord}, {"style", style}};
    result.update(extra);
    return result;
}

// extra is merged only when it is an object, so a non-object extra is ignored. key is passed
// separately so that error rows can send a string or an object without a root.
json request(json slots, json extra = json::object(), json key = {{"root", "C"}}) {
    json result = {{"slots", std::move(slots)}, {"key", std::move(key)}};
    if (extra.is_object()) result.update(extra);
    return result;
}

// A success payload from the four per-slot arrays.
json voicings(json notes, json inversions, json slashBasses, json labels) {
    // On this path each voicing entry is a bare note array, not an object.
    return {{"voicings", std::move(notes)},
            {"max_manual_inversions", std::move(inversions)},
            {"voicing_slash_basses", std::move(slashBasses)},
            {"voicing_note_labels", std::move(labels)}};
}

struct ReplyCase {
    char const* name;
    json request;
    char const* type;
    json payload;
};

// This makes gtest print the row name rather than dumping the request JSON.
void PrintTo(ReplyCase const& c, std::ostream* os) { *os << c.name; }

class ProgressionVoicingReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ProgressionVoicingReplyTest, AnswersTheExactPayload) {
    ReplyCase const& c = GetParam();
    // No session is passed, so every row is a stateless solve.
    CoreReply const reply = compileProgressionVoicings(c.request, nullptr);
    EXPECT_EQ(reply.type, c.type);
    EXPECT_EQ(reply.payload, c.payload) << reply.payload.dump();
}

// A null entry in voicing_slash_basses marks a slot that has no derived slash bass.
json const kNull = nullptr;

// In these rows closed C at the default octave starts at 60. Inversion 1 lifts the root an octave
// (64,67,72) and derives slash E, while C/E gives the same notes with no derived slash. drop_bass
// lowers the root by 12 (48,64,67) and derives no slash. max_manual_inversions is 3 for triads and
// 4 for sevenths, and pop's six notes still give 3.
INSTANTIATE_TEST_SUITE_P(
    Success, ProgressionVoicingReplyTest,
    ::testing::Values(
        ReplyCase{"SeventhChordInC", request(json::array({slot("Cmaj7", "closed")})), "progression_voicings",
                  voicings({{60, 64, 67, 71}}, {4}, json::array({kNull}), {{"C", "E", "G", "B"}})},
        ReplyCase{"FlatChordNamedOnItsLetters", request(json::array({slot("Ebm7", "closed")}), {}, {{"root", "eb"}}),
                  "progression_voicings",
                  voicings({{63, 66, 70, 73}}, {4}, json::array({kNull}), {{"Eb", "Gb", "Bb", "Db"}})},
        // Inversion derives a slash bass; explicit slash chords keep the written bass letter and no
        // derived slash; the drop bass is not a slash.
        ReplyCase{"InversionsSlashesAndDropBass",
                  request(json::array({slot("C", "closed", {{"inversion", 1}}), slot("C/E", "closed"), slot("C/Bb", "closed"),
                           slot("C", "closed", {{"drop_bass", true}})})),
                  "progression_voicings",
                  voicings({{64, 67, 72}, {64, 67, 72}, {58, 64, 72}, {48, 64, 67}}, {3, 3, 3, 3},
                           {"E", kNull, kNull, kNull},
                           {{"E", "G", "C"}, {"E", "G", "C"}, {"Bb", "E", "C"}, {"C", "E", "G"}})},
        ReplyCase{"StylesAndAlias",
                  request(json::array({slot("C", "split"), slot("C", "split", {{"inversion", 1}}), slot("C", "pop"),
                           slot("G7", "shell")})),
                  "progression_voicings",
                  voicings({{48, 55, 64, 72}, {52, 60, 64, 67}, {48, 60, 64, 67, 72, 76}, {67, 71, 77}},
                           {3, 3, 3, 3}, {kNull, "E", kNull, kNull},
                           {{"C", "G", "E", "C"},
                            {"E", "C", "E", "G"},
                            {"C", "C", "E", "G", "C", "E"},
                            {"G", "B", "F"}})},
        ReplyCase{"OctaveAndShift",
                  request(json::array({slot("C", "closed", {{"octave", 5}, {"octave_shift", -1}}),
                           slot("C", "closed", {{"octave", 3}})})),
                  "progression_voicings",
                  voicings({{60, 64, 67}, {48, 52, 55}}, {3, 3}, {kNull, kNull}, {{"C", "E", "G"}, {"C", "E", "G"}})},
        // The derived slash bass is named in the key, whatever letter the chord was written on.
        ReplyCase{"DerivedSlashInFlatKey", request(json::array({slot("F#", "closed", {{"inversion", 1}})}), {}, {{"root", "Gb"}}),
                  "progression_voicings", voicings({{70, 73, 78}}, {3}, {"Bb"}, {{"Bb", "C#", "F#"}})},
        ReplyCase{"DerivedSlashInSharpKey", request(json::array({slot("F#", "closed", {{"inversion", 1}})}), {}, {{"root", "F#"}}),
                  "progression_voicings", voicings({{70, 73, 78}}, {3}, {"A#"}, {{"A#", "C#", "F#"}})},
        ReplyCase{"MinorKey", request(json::array({slot("B", "closed", {{"inversion", 1}})}), {}, {{"root", "C"}, {"mode", "minor"}}),
                  "progression_voicings", voicings({{75, 78, 83}}, {3}, {"Eb"}, {{"Eb", "F#", "B"}})},
        ReplyCase{"ModeIsCaseSensitive",
                  request(json::array({slot("B", "closed", {{"inversion", 1}})}), {}, {{"root", "C"}, {"mode", "Minor"}}),
                  "progression_voicings", voicings({{75, 78, 83}}, {3}, {"D#"}, {{"D#", "F#", "B"}})},
        ReplyCase{"NaturalMinorUnsimplified",
                  request(json::array({slot("G", "closed", {{"inversion", 1}})}), {{"simplifyAccidentals", false}},
                          {{"root", "C"}, {"mode", "minor"}}),
                  "progression_voicings", voicings({{71, 74, 79}}, {3}, {"Cb"}, {{"Cb", "D", "G"}})},
        ReplyCase{"NaturalMinorSimplified",
                  request(json::array({slot("G", "closed", {{"inversion", 1}})}), {{"simplifyAccidentals", true}},
                          {{"root", "C"}, {"mode", "minor"}}),
                  "progression_voicings", voicings({{71, 74, 79}}, {3}, {"B"}, {{"B", "D", "G"}})},
        ReplyCase{"MelodicMinor",
                  request(json::array({slot("G", "closed", {{"inversion", 1}})}), {{"simplifyAccidentals", false}},
                          {{"root", "C"}, {"mode", "minor"}, {"minorScaleType", "melodic"}}),
                  "progression_voicings", voicings({{71, 74, 79}}, {3}, {"B"}, {{"B", "D", "G"}})},
        ReplyCase{"MelodicIsCaseSensitive",
                  request(json::array({slot("G", "closed", {{"inversion", 1}})}), {{"simplifyAccidentals", false}},
                          {{"root", "C"}, {"mode", "minor"}, {"minorScaleType", "Melodic"}}),
                  "progression_voicings", voicings({{71, 74, 79}}, {3}, {"Cb"}, {{"Cb", "D", "G"}})},
        ReplyCase{"ManualNotesIgnoredOnThePlainWay",
                  request(json::array({slot("C", "closed", {{"manual_midi", {1, 2, 3}}, {"auto_voiced", false}})})),
                  "progression_voicings", voicings({{60, 64, 67}}, {3}, json::array({kNull}), {{"C", "E", "G"}})},
        ReplyCase{"EmptySlots", request(json::array()), "progression_voicings",
                  voicings(json::array(), json::array(), json::array(), json::array())},
        ReplyCase{"EchoesOnlyNonEmptyStrings",
                  request(json::array({slot("C", "closed")}), {{"source", "page"}, {"request_id", "r-1"}, {"fingerprint", "fp"}}),
                  "progression_voicings",
                  [] {
                      // The echo members are added to the plain success payload. The next row
                      // shows that an empty string, a number or an array is not echoed.
                      json p = voicings({{60, 64, 67}}, {3}, json::array({kNull}), {{"C", "E", "G"}});
                      p["source"] = "page";
                      p["request_id"] = "r-1";
                      p["fingerprint"] = "fp";
                      return p;
                  }()},
        ReplyCase{"NoEchoForEmptyOrNonStringIds",
                  request(json::array({slot("C", "closed")}), {{"source", ""}, {"request_id", 7}, {"fingerprint", {1}}}),
                  "progression_voicings", voicings({{60, 64, 67}}, {3}, json::array({kNull}), {{"C", "E", "G"}})}),
    [](auto const& info) { return std::string(info.param.name); });

// A written chord with transposition t keeps its pitch classes and labels; only the register moves.
INSTANTIATE_TEST_SUITE_P(
    Transposition, ProgressionVoicingReplyTest,
    ::testing::Values(
        ReplyCase{"Up2", request(json::array({slot("C", "closed")}), {{"semitone_transpose", 2}}), "progression_voicings",
                  voicings({{72, 76, 79}}, {3}, json::array({kNull}), {{"C", "E", "G"}})},
        ReplyCase{"Up14", request(json::array({slot("C", "closed")}), {{"semitone_transpose", 14}}), "progression_voicings",
                  voicings({{84, 88, 91}}, {3}, json::array({kNull}), {{"C", "E", "G"}})},
        ReplyCase{"Down14", request(json::array({slot("C", "closed")}), {{"semitone_transpose", -14}}), "progression_voicings",
                  voicings({{48, 52, 55}}, {3}, json::array({kNull}), {{"C", "E", "G"}})},
        ReplyCase{"ClampedTo48", request(json::array({slot("C", "closed")}), {{"semitone_transpose", 100}}), "progression_voicings",
                  voicings({{108, 112, 115}}, {3}, json::array({kNull}), {{"C", "E", "G"}})},
        ReplyCase{"ClampedToMinus48", request(json::array({slot("C", "closed")}), {{"semitone_transpose", -50}}),
                  "progression_voicings", voicings({{12, 16, 19}}, {3}, json::array({kNull}), {{"C", "E", "G"}})},
        ReplyCase{"HugeNumberSaturates", request(json::array({slot("C", "closed")}), {{"semitone_transpose", 1e300}}),
                  "progression_voicings", voicings({{108, 112, 115}}, {3}, json::array({kNull}), {{"C", "E", "G"}})},
        ReplyCase{"NotesClampAt127",
                  request(json::array({slot("C", "closed", {{"octave", 7}})}), {{"semitone_transpose", 48}}),
                  "progression_voicings", voicings({{127, 127, 127}}, {3}, json::array({kNull}), {{"C", "E", "G"}})}),
    [](auto const& info) { return std::string(info.param.name); });

// On the plain path a parse error names the slot index and repeats chord and style as written,
// with an empty string when a member is absent.
json slotParseError(std::size_t index, std::string const& chord, std::string const& style) {
    return {{"error", "progression slot parse failed"},
            {"message", "progression slot parse failed"},
            {"code", "progression_slot_parse_failed"},
            {"index", index},
            {"chord", chord},
            {"style", style},
            {"voicings", json::array()}};
}

// This payload is the reply when key is absent or not an object, even for an empty slot list.
json const kMissingKey = {{"error", "missing key context"},
                          {"message", "Progression Roman display requires key context"},
                          {"code", "missing_key_context"},
                          {"voicings", json::array()}};
// This payload is the reply when the key object has no root or a root outside the note letters.
json const kInvalidKey = {{"error", "invalid display key"},
                          {"message", "Display spelling requires a valid key root"},
                          {"code", "invalid_display_key"},
                          {"voicings", json::array()}};

json with(json payload, json extra) {
    payload.update(extra);
    return payload;
}

json const kAllEchoes = {{"source", "page"}, {"request_id", "r-9"}, {"fingerprint", "fp"}};

// A request that is not an object, or has no slots array, answers with a bare message and no
// echoes, not even request_id. Key errors echo only request_id, and slot errors echo all three
// ids. spellingPreference is case-sensitive, and " Dm7 " is repeated with its spaces.
INSTANTIATE_TEST_SUITE_P(
    Errors, ProgressionVoicingReplyTest,
    ::testing::Values(
        ReplyCase{"NotAnObject", json::array({1, 2}), "progression_error", {{"message", "Missing slots array"}}},
        ReplyCase{"NoSlotsEvenWithRequestId", {{"key", {{"root", "C"}}}, {"request_id", "r-9"}}, "progression_error",
                  {{"message", "Missing slots array"}}},
        ReplyCase{"SlotsAsObject", with(request(json::object()), kAllEchoes), "progression_error",
                  {{"message", "Missing slots array"}}},
        ReplyCase{"KeyMissing", {{"slots", json::array()}, {"source", "page"}, {"request_id", "r-9"}},
                  "progression_error", with(kMissingKey, {{"request_id", "r-9"}})},
        ReplyCase{"KeyAsString", request(json::array(), kAllEchoes, "C"), "progression_error",
                  with(kMissingKey, {{"request_id", "r-9"}})},
        ReplyCase{"KeyWithoutRoot", request(json::array(), {}, json::object()), "progression_error", kInvalidKey},
        ReplyCase{"KeyRootNotALetter", request(json::array(), kAllEchoes, {{"root", "H"}}), "progression_error",
                  with(kInvalidKey, {{"request_id", "r-9"}})},
        ReplyCase{"SpellingPreferenceCase", request(json::array(), {{"spellingPreference", "Flats"}}),
                  "progression_error", {{"message", "Invalid spellingPreference: Flats"}}},
        ReplyCase{"SpellingPreferenceType",
                  request(json::array(), {{"spellingPreference", 1}, {"request_id", "r-9"}}), "progression_error",
                  {{"message", "Invalid spellingPreference: expected \"fifths\", \"flats\", or \"sharps\""},
                   {"request_id", "r-9"}}},
        ReplyCase{"SimplifyAccidentalsAsText", request(json::array(), {{"simplifyAccidentals", "true"}}),
                  "progression_error", {{"message", "Invalid simplifyAccidentals: expected boolean"}}},
        ReplyCase{"SlotWithoutStyle", request(json::array({slot("C", "closed"), {{"chord", "C"}}}), kAllEchoes),
                  "progression_error", with(slotParseError(1, "C", ""), kAllEchoes)},
        ReplyCase{"SlotWithoutChord", request(json::array({json{{"style", "closed"}}})), "progression_error",
                  slotParseError(0, "", "closed")},
        ReplyCase{"ChordRootOutsideAToG",
                  request(json::array({slot("C", "closed"), slot("F", "anthem"), slot("H7", "closed")})), "progression_error",
                  slotParseError(2, "H7", "closed")},
        ReplyCase{"UnknownStyle", request(json::array({slot(" Dm7 ", "jazzy")}), {{"request_id", "r-9"}}), "progression_error",
                  with(slotParseError(0, " Dm7 ", "jazzy"), {{"request_id", "r-9"}})}),
    [](auto const& info) { return std::string(info.param.name); });

// fifths, sharps and flats are all accepted, and they give identical payloads for these Db-key
// chords.
TEST(ProgressionVoicing, SpellingPreferenceOnlyValidates) {
    json const base = request(json::array({slot("Db", "closed", {{"inversion", 1}}), slot("Gb7", "anthem")}), {}, {{"root", "Db"}});
    CoreReply const fifths = compileProgressionVoicings(with(base, {{"spellingPreference", "fifths"}}), nullptr);
    ASSERT_EQ(fifths.type, "progression_voicings");
    for (char const* preference : {"sharps", "flats"}) {
        CoreReply const other = compileProgressionVoicings(with(base, {{"spellingPreference", preference}}), nullptr);
        EXPECT_EQ(other.payload, fifths.payload) << preference;
    }
}

// The lower-case root reads like the upper-case one. "Minor" is not minor because mode is
// case-sensitive, so this matches an explicit major key.
TEST(ProgressionVoicing, KeyRootSpelledInLowerCaseReadsAsUpperCase) {
    json const slots = {slot("Ab", "closed", {{"inversion", 1}}), slot("Cm7", "closed", {{"inversion", 2}})};
    CoreReply const lower =
        compileProgressionVoicings(request(slots, {}, {{"root", "eb"}, {"mode", "Minor"}}), nullptr);
    CoreReply const upper = compileProgressionVoicings(request(slots, {}, {{"root", "Eb"}, {"mode", "major"}}), nullptr);
    ASSERT_EQ(lower.type, "progression_voicings");
    EXPECT_EQ(lower.payload, upper.payload);
}

TEST(ProgressionVoicing, ExtremeSlotNumbersAreSaturatedNotOverflowed) {
    // An INT_MAX octave plus an INT_MAX shift saturates to octave 7 instead of wrapping. A -1e300
    // octave saturates to 0. The third slot, with a boolean octave_shift and an INT_MIN inversion,
    // is checked only through the reply type.
    json const slots = {slot("C", "closed", {{"octave", 2147483647}, {"octave_shift", 2147483647}}),
                        slot("C", "closed", {{"octave", -1e300}, {"inversion", 1e300}}),
                        slot("C", "anthem", {{"inversion", -2147483648.0}, {"octave_shift", true}})};
    CoreReply const reply = compileProgressionVoicings(request(slots), nullptr);
    ASSERT_EQ(reply.type, "progression_voicings");
    EXPECT_EQ(reply.payload["voicings"][0], json({96, 100, 103}));  // octave 7
    EXPECT_EQ(reply.payload["voicings"][1], json({24, 28, 31}));    // octave 0, inverted a whole octave
}

// Wrong member types and non-object slots are the caller's to catch.
TEST(ProgressionVoicing, WrongTypesLeaveTheCall) {
    std::vector<json> const requests = {
        request(json::array({slot("C", "closed")}), {{"source", 5}}),
        request(json::array({slot("C", "closed")}), {{"auto_voice_lead", "yes"}}),
        request(json::array({slot("C", "closed")}), {{"semitone_transpose", "2"}}),
        request(json::array({slot("C", "closed")}), {{"auto_mode", 1}}),
        request(json::array({slot("C", "closed")}), {}, {{"root", 5}}),
        request(json::array({slot("C", "closed")}), {}, {{"root", "C"}, {"mode", nullptr}}),
        request(json::array({json(5)})),
        request(json::array({slot("C", "closed", {{"octave", "4"}})})),
        request(json::array({slot("C", "closed", {{"drop_bass", 1}})})),
        request(json::array({slot("C", "closed", {{"octave_shift", "1"}})})),
        // Read before parsing, so a bad member wins over a bad chord on this way.
        request(json::array({slot("H", "closed", {{"inversion", nullptr}})})),
    };
    // Each request throws nlohmann's type_error out of the call rather than producing an error
    // reply.
    for (json const& r : requests) {
        EXPECT_THROW(compileProgressionVoicings(r, nullptr), nlohmann::json::type_error) << r.dump();
    }
    // The minor scale type is read only in minor.
    EXPECT_EQ(compileProgressionVoicings(request(json::array({slot("C", "closed")}), {}, {{"root", "C"}, {"minorScaleType", 3}}),
                                         nullptr)
                  .type,
              "progression_voicings");
}

TEST(ProgressionVoicing, HandlerPassesNoSessionState) {
    json const r = request(json::array({slot("Am7", "closed"), slot("D7", "anthem")}), {{"request_id", "x"}});
    // The handler's reply must equal a direct call with a null session, in both type and payload.
    CoreReply const handled = handleProgressionRequest(r);
    CoreReply const compiled = compileProgressionVoicings(r, nullptr);
    EXPECT_EQ(handled.type, compiled.type);
    EXPECT_EQ(handled.payload, compiled.payload);
}

TEST(ProgressionVoicingResolveCount, CountsEveryCallFailuresIncluded) {
    // The counter rises for error replies (a non-object request, a key given as a string) and also
    // for a call that throws.
    std::uint64_t const before = progressionVoicingResolveCount();
    (void)compileProgressionVoicings(json::array(), nullptr);
    (void)compileProgressionVoicings(request(json::array(), {}, "C"), nullptr);
    EXPECT_EQ(progressionVoicingResolveCount(), before + 2);
    EXPECT_THROW(compileProgressionVoicings(request(json::array({json(5)})), nullptr), nlohmann::json::exception);
    EXPECT_EQ(progressionVoicingResolveCount(), before + 3);
}

TEST(ProgressionVoicingResolveCount, IsExactAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kCalls = 50;
    std::uint64_t const before = progressionVoicingResolveCount();
    json const r = request(json::array({slot("C", "closed")}));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // r is shared by reference and only read. All threads are joined before r leaves scope.
        threads.emplace_back([&r] {
            for (int i = 0; i < kCalls; ++i) (void)compileProgressionVoicings(r, nullptr);
        });
    }
    for (auto& thread : threads) thread.join();
    // 4 threads × 50 calls must add exactly 200, so no increment may be lost between threads.
    EXPECT_EQ(progressionVoicingResolveCount(), before + kThreads * kCalls);
}

}  // namespace
}  // namespace tonquill
