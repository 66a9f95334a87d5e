// The generate_local_progression request: its error table with exact payloads, the success payload
// and debug report, and the memory of recent results.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "generation_fixture.hpp"
#include "tonquill/generation/local/generation_request.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::chordsOf;
using testing::templateOf;
using testing::templatesOf;

// Rock holds two major and two minor templates of length 4, and Classical holds one template with
// the token "N6", which the generator cannot read.
class LocalGenerationRequest : public ::testing::Test {
protected:
    LocalProgressionCorpus m_templates = templatesOf(
        {{"rock",
          {{4,
            {templateOf({"I", "IV", "V", "I"}), templateOf({"I", "vi", "IV", "V"}),
             templateOf({"i", "iv", "v", "i"}), templateOf({"i", "VI", "VII", "i"})}}}},
         {"classical", {{4, {templateOf({"I", "IV", "N6", "I"})}}}}});
    // The chord corpus gives followers for "I" and "i" only; the numbers are the follower weights.
    ChordCorpus m_chords = chordsOf(R"({"I": {"ii": 0.5, "vi": 0.5}, "i": {"iv": 1.0}})");
    // Shared by every answer() call within a test, so the later tests can check what a request
    // added to the memory, or that it added nothing.
    RecentLocalResults m_recent;

    CoreReply answer(json const& request) {
        // The fixture's chord corpus fills the sources' chord-corpus slot.
        return handleGenerateLocalProgression(request, {m_chords, m_templates, m_recent});
    }
    CoreReply answer(char const* request) { return answer(json::parse(request)); }
};

TEST_F(LocalGenerationRequest, RequestErrors) {
    // Each case pairs a request with the message expected in both the "error" and "message"
    // fields.
    struct Case {
        char const* request;  // completed with a valid key unless it names one
        char const* message;
    };
    Case const cases[] = {
        {R"({"genre": 3, "length": 5})", "genre must be a non-empty string"},
        {R"({"genre": ""})", "genre must be a non-empty string"},
        {R"({"length": 4.0})", "length must be an integer"},
        {R"({"length": "6"})", "length must be an integer"},
        {R"({"length": true})", "length must be an integer"},
        {R"({"length": 5})", "length must be 4, 6, or 8"},
        {R"({"length": -4})", "length must be 4, 6, or 8"},
        {R"({"length": 4294967300})", "length must be 4, 6, or 8"},
        {R"({"temperature": "0.5"})", "temperature must be a number"},
        {R"({"temperature": false})", "temperature must be a number"},
        {R"({"temperature": 1.5})", "temperature must be between 0 and 1"},
        {R"({"temperature": -0.1})", "temperature must be between 0 and 1"},
        {R"({"temperature": 1e300})", "temperature must be between 0 and 1"},
        {R"({"temperature": -1e39})", "temperature must be between 0 and 1"},
        {R"({"modeFamily": 1})", "modeFamily must be a string"},
        {R"({"modeFamily": "x", "subcategory": null})", "subcategory must be a string"},
        {R"({"debug_trace": "yes"})", "debug_trace must be a boolean"},
        {R"({"debug_trace": true, "debug_sequential": 1})", "debug_sequential must be a boolean"},
        {R"({"debug_sequence_index": -1})", "debug_sequence_index must be a non-negative integer"},
        {R"({"debug_sequence_index": 2.5})", "debug_sequence_index must be a non-negative integer"},
        {R"({"debug_sequence_index": -99999999999})", "debug_sequence_index must be a non-negative integer"},
        {R"({"debug_sequence_index": 2147483648})", "debug_sequence_index must be at most 2147483647"},
        {R"({"debug_sequence_index": 18446744073709551615})", "debug_sequence_index must be at most 2147483647"},
        {R"({"key": null})", "Manual-key local generation requires a key"},
        {R"({"auto_key": true, "key": {"root": "C", "mode": "major"}})",
         "Auto-key local generation does not accept a fixed key"},
    };
    for (auto const& c : cases) {
        json request = json::parse(c.request);
        // Adds a valid C major key to each case that names neither key nor auto_key, so the only
        // fault in the request is the one under test.
        if (!request.contains("key") && !request.contains("auto_key")) request["key"] = {{"root", "C"}, {"mode", "major"}};
        request["request_id"] = "r1";
        CoreReply const reply = answer(request);
        EXPECT_EQ(reply.type, "local_progression_error") << c.request;
        json const expected = {{"code", "invalid_request"}, {"error", c.message}, {"message", c.message},
                               {"request_id", "r1"}};
        EXPECT_EQ(reply.payload, expected) << c.request;
    }
    // Every other field falls back to its default and passes, so the missing key is the only
    // fault; the numeric request_id does not appear in the payload.
    CoreReply const missingKey = answer(R"({"request_id": 7})");
    EXPECT_EQ(missingKey.payload, json::parse(R"({"code": "invalid_request", "error":
        "Manual-key local generation requires a key", "message": "Manual-key local generation requires a key"})"));
}

// A NaN can only come from a caller that builds the JSON value itself; it must not reach the
// float narrowing.
TEST_F(LocalGenerationRequest, NotANumberTemperature) {
    json request = {{"genre", "Rock"},
                    {"key", {{"root", "C"}, {"mode", "major"}}},
                    {"temperature", std::numeric_limits<double>::quiet_NaN()}};
    // NaN fails both ends of the range comparison and is refused with the range message.
    EXPECT_EQ(answer(request).payload.at("message"), "temperature must be between 0 and 1");
    request["temperature"] = 1.00000001;  // rounds to 1 as a float
    EXPECT_EQ(answer(request).type, "local_progression_result");
    request["temperature"] = 1;
    EXPECT_EQ(answer(request).type, "local_progression_result");
    request["debug_sequence_index"] = 2147483647;
    EXPECT_EQ(answer(request).type, "local_progression_result");
}

TEST_F(LocalGenerationRequest, LockContextAndCorpusErrors) {
    // A lock context with an empty slot list is refused as a whole, with its own error code.
    CoreReply reply = answer(R"({"key": {"root": "C", "mode": "major"}, "request_id": "q",
        "lockContext": {"sourceKey": {"root": "C", "mode": "major"}, "slots": []}})");
    EXPECT_EQ(reply.payload, json::parse(R"({"code": "invalid_lock_context", "error":
        "Invalid local generation lock context", "message": "Invalid local generation lock context",
        "request_id": "q"})"));

    json tooMany = json::array();
    // 129 slots, one more than the 128 the message names.
    for (unsigned i = 0; i < 129; ++i) tooMany.push_back({{"index", i}, {"type", "rest"}});
    reply = answer({{"key", {{"root", "C"}, {"mode", "major"}}},
                    {"lockContext", {{"sourceKey", {{"root", "C"}, {"mode", "major"}}}, {"slots", tooMany}}}});
    EXPECT_EQ(reply.payload.at("code"), "invalid_lock_context");
    EXPECT_EQ(reply.payload.at("message"), "Local generation lock context holds more than 128 slots");

    // Validation comes before the corpus check; a valid request without corpora is refused.
    ChordCorpus const noChords;
    LocalProgressionCorpus const noTemplates;
    // Both corpora are empty here, yet the length error comes back, not the corpus error.
    reply = handleGenerateLocalProgression(json::parse(R"({"length": 5})"), {noChords, noTemplates, m_recent});
    EXPECT_EQ(reply.payload.at("message"), "length must be 4, 6, or 8");
    // The first pass has chords but no templates, the second has templates but no chords; either
    // gap gives corpus_unavailable.
    for (LocalProgressionCorpus const* templates : {&noTemplates, static_cast<LocalProgressionCorpus const*>(&m_templates)}) {
        auto const& chords = templates == &noTemplates ? m_chords : noChords;
        reply = handleGenerateLocalProgression(json::parse(R"({"auto_key": true, "request_id": "c"})"),
                                               {chords, *templates, m_recent});
        EXPECT_EQ(reply.payload, json::parse(R"({"code": "corpus_unavailable", "error":
            "The progression corpora failed to initialize", "message": "The progression corpora failed to initialize",
            "request_id": "c"})"));
    }
    // No refused request adds anything to the memory of recent results.
    EXPECT_TRUE(m_recent.entries().empty());
}

TEST_F(LocalGenerationRequest, NothingToGenerate) {
    // "~ ?! ~" is no genre: it normalises to the empty key, which no genre row may have.
    for (char const* request : {R"({"genre": "~ ?! ~", "auto_key": true, "request_id": "n"})",
                                R"({"genre": "Rock", "length": 6, "auto_key": true, "request_id": "n"})",
                                R"({"genre": "Rock", "modeFamily": "Dorian", "auto_key": true, "request_id": "n"})"}) {
        // This error has no "code" field, unlike the validation errors above.
        EXPECT_EQ(answer(request).payload, json::parse(R"({"error": "Could not generate progression",
            "message": "Could not generate progression", "request_id": "n"})"))
            << request;
    }
    EXPECT_TRUE(m_recent.entries().empty());
}

TEST_F(LocalGenerationRequest, UnreadableCorpusToken) {
    // The genre in the payload is the row's display name, "Classical", whatever the case of the
    // request; the unreadable token and the length are reported too.
    CoreReply reply = answer(R"({"genre": "CLASSICAL", "key": {"root": "C", "mode": "major"}, "request_id": "t"})");
    EXPECT_EQ(reply.type, "local_progression_error");
    EXPECT_EQ(reply.payload, json::parse(R"({"error": "Local progression corpus contains an unsupported roman token",
        "message": "Local progression corpus contains an unsupported roman token", "genre": "Classical", "length": 4,
        "invalid_token": "N6", "request_id": "t"})"));
    // With debug_trace the reply still carries the corpus report, naming the template that held
    // the bad token.
    reply = answer(R"({"genre": "classical", "key": {"root": "C", "mode": "major"}, "debug_trace": true})");
    ASSERT_TRUE(reply.payload.contains("corpus"));
    EXPECT_EQ(reply.payload.at("corpus").at("selectedRoman"), json::parse(R"(["I", "IV", "N6", "I"])"));
    EXPECT_TRUE(m_recent.entries().empty());
}

TEST_F(LocalGenerationRequest, SuccessPayloadAndDebugReport) {
    // The lower-case "eb" root and the "ROCK" genre are both returned in their display spellings.
    CoreReply const reply = answer(R"({"genre": "ROCK", "key": {"root": "eb", "mode": "major"}, "temperature": 0,
        "debug_trace": true, "debug_sequential": true, "debug_sequence_index": 3, "request_id": "s"})");
    ASSERT_EQ(reply.type, "local_progression_result") << reply.payload.dump();
    // A major key leaves only the two major rock templates as candidates, hence candidateCount 2;
    // at temperature 0 the generated numerals equal the selected ones and nothing is substituted.
    json const expected = json::parse(R"({
        "genre": "Rock", "length": 4, "request_id": "s",
        "key": {"root": "Eb", "mode": "major", "minorScaleType": "natural"},
        "items": [
          {"type": "chord", "chord": {"symbol": "Ebmaj", "original": "Ebmaj", "root": "Eb", "quality": "maj",
           "roman": "I", "degree": 1, "category": "major", "intervals": [0, 4, 7]}},
          {"type": "chord", "chord": {"symbol": "Cm", "original": "Cm", "root": "C", "quality": "m",
           "roman": "vi", "degree": 6, "category": "minor", "intervals": [0, 3, 7]}},
          {"type": "chord", "chord": {"symbol": "Abmaj", "original": "Abmaj", "root": "Ab", "quality": "maj",
           "roman": "IV", "degree": 4, "category": "major", "intervals": [0, 4, 7]}},
          {"type": "chord", "chord": {"symbol": "Bbmaj", "original": "Bbmaj", "root": "Bb", "quality": "maj",
           "roman": "V", "degree": 5, "category": "major", "intervals": [0, 4, 7]}}],
        "corpus": {"candidateIndex": 1, "candidateNumber": 2, "candidateCount": 2, "poolIndex": 1, "poolNumber": 2,
           "sourceIndex": 40, "sourceNumber": 41, "sourceLength": 4,
           "selectedRoman": ["I", "vi", "IV", "V"], "generatedRoman": ["I", "vi", "IV", "V"],
           "sourceRoman": ["I", "vi", "IV", "V"], "substituted": false, "substitutionTrace": [],
           "sequential": true}})");
    EXPECT_EQ(reply.payload, expected);

    // Without debug_trace there is no report; a numeric request_id is not echoed.
    CoreReply const plain = answer(R"({"genre": "Rock", "key": {"root": "C", "mode": "minor"}, "request_id": 5})");
    ASSERT_EQ(plain.type, "local_progression_result");
    EXPECT_FALSE(plain.payload.contains("corpus"));
    EXPECT_FALSE(plain.payload.contains("request_id"));
    EXPECT_FALSE(plain.payload.contains("modeFamily"));
    EXPECT_EQ(plain.payload.at("key").at("mode"), "minor");
}

TEST_F(LocalGenerationRequest, DefaultsToPopAndAnAutomaticKeyNamedByPreference) {
    // A corpus whose only genre is "popedm", so the default genre must resolve to it.
    LocalProgressionCorpus const pop = templatesOf({{"popedm", {{4, {templateOf({"I", "V", "vi", "IV"})}}}}});
    // There is no genre and no length, so the genre defaults to Pop + EDM and the length to the
    // template's 4; debug_key_root sets the automatic tonic to F#, pitch class 6, which the flats
    // preference names Gb.
    CoreReply const reply = handleGenerateLocalProgression(
        json::parse(R"({"auto_key": true, "debug_sequential": true, "debug_key_root": "F#",
                        "spellingPreference": "flats"})"),
        {m_chords, pop, m_recent});
    ASSERT_EQ(reply.type, "local_progression_result") << reply.payload.dump();
    EXPECT_EQ(reply.payload.at("genre"), "Pop + EDM");
    EXPECT_EQ(reply.payload.at("key"), json::parse(R"({"root": "Gb", "mode": "major", "minorScaleType": "natural"})"));
    EXPECT_EQ(reply.payload.at("items").at(0).at("chord").at("symbol"), "Gbmaj");
}

TEST_F(LocalGenerationRequest, LockedSlotsAreMergedAfterGeneration) {
    // The locked slots were written in C major, while the request is in D major, so the locked
    // chord must be moved up two semitones.
    CoreReply const reply = answer(R"({"genre": "rock", "key": {"root": "D", "mode": "major"}, "temperature": 0,
        "debug_sequential": true, "lockContext": {"sourceKey": {"root": "C", "mode": "major"},
        "slots": [{"index": 1, "type": "rest"}, {"index": 2, "type": "chord", "symbol": "Am7"}]}})");
    ASSERT_EQ(reply.type, "local_progression_result") << reply.payload.dump();
    json const& items = reply.payload.at("items");
    // Four generated chords and the locked slots merged in give five items.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items.at(0).at("chord").at("symbol"), "Dmaj");
    EXPECT_EQ(items.at(1), json::parse(R"({"type": "rest"})"));
    // A (9) plus 2 gives 11, which is B; the roman numeral is read again in D.
    EXPECT_EQ(items.at(2).at("chord").at("symbol"), "Bm7");  // vi of C moved into D
    EXPECT_EQ(items.at(2).at("chord").at("roman"), "vim7");
    EXPECT_EQ(items.at(3).at("chord").at("symbol"), "Amaj");
    EXPECT_EQ(items.at(4).at("chord").at("symbol"), "Dmaj");
}

TEST_F(LocalGenerationRequest, RecentResultsMemory) {
    // Sequential requests repeat themselves: the 12th attempt is taken even though it is remembered,
    // and its signature moves to the front.
    auto sequentialAt = [](int index) {
        return json{{"genre", "Rock"}, {"key", {{"root", "C"}, {"mode", "major"}}}, {"temperature", 0},
                    {"debug_sequential", true}, {"debug_sequence_index", index}};
    };
    ASSERT_EQ(answer(sequentialAt(0)).type, "local_progression_result");
    ASSERT_EQ(answer(sequentialAt(1)).type, "local_progression_result");
    // A signature lists "root:quality:bass" for each chord, joined by '|', with an empty quality
    // for a plain major chord and '-' for no bass; the newest signature comes first.
    EXPECT_EQ(m_recent.entries(), (std::deque<std::string>{"0::-|9:m:-|5::-|7::-", "0::-|5::-|7::-|0::-"}));
    // Index 0 again gives the remembered "I IV V I" signature, which moves back to the front
    // rather than being added twice.
    ASSERT_EQ(answer(sequentialAt(0)).type, "local_progression_result");
    EXPECT_EQ(m_recent.entries(), (std::deque<std::string>{"0::-|5::-|7::-|0::-", "0::-|9:m:-|5::-|7::-"}));

    RecentLocalResults recent;
    // Twelve accepts into a memory that ends with front "s11" and back "s2" shows a capacity of
    // 10; "s0" and "s1" fall off the back.
    for (int i = 0; i < 12; ++i) recent.accept("s" + std::to_string(i));
    ASSERT_EQ(recent.entries().size(), RecentLocalResults::kCapacity);
    EXPECT_EQ(recent.entries().front(), "s11");
    EXPECT_EQ(recent.entries().back(), "s2");
    EXPECT_FALSE(recent.contains("s1"));
    // Accepting a signature that is already held moves it to the front without growing the memory.
    recent.accept("s5");
    EXPECT_EQ(recent.entries().size(), RecentLocalResults::kCapacity);
    EXPECT_EQ(recent.entries().front(), "s5");

    // The roman text plays no part in the signature; bass 11 is written as a number.
    EXPECT_EQ(localResultSignature({{0, "m7", std::nullopt, "i"}, {7, "7", 11, "V7"}}), "0:m7:-|7:7:11");
    // The quality is lower-cased: "Maj7" becomes "maj7".
    EXPECT_EQ(localResultSignature({{10, "Maj7", std::nullopt, "x"}}), "10:maj7:-");
}

TEST_F(LocalGenerationRequest, NonObjectRequestsThrowTheLibraryTypeError) {
    for (char const* text : {"[1]", "\"generate\"", "null"}) {
        // Arrays, strings and null are not objects, so reading fields from them throws nlohmann's
        // type_error instead of producing an error reply.
        EXPECT_THROW(answer(text), nlohmann::json::type_error) << text;
    }
}

}  // namespace
}  // namespace tonquill
