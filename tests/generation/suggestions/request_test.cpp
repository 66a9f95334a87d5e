/*
 * Runs chord-suggestion requests end to end: each test builds a JSON request, passes it through
 * handleGetSuggestions with a corpus, and inspects the JSON payload that comes back. The helpers
 * keep the tests short. smallCorpus holds a tiny bigram table that is built once, ask checks the
 * reply type and returns the payload, and symbols lists suggestion symbols, optionally for one
 * category only. The tests cover error replies, type errors on wrongly typed members, key and
 * position parsing, reply shape, seeded shuffling, variant merging and which mode's corpus rows
 * are used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_support.hpp"
#include "tonquill/generation/suggestions/request.hpp"

namespace tonquill {
namespace {

using json = nlohmann::json;
using test::repositoryChordCorpus;

// The function-local static is built by the lambda on the first call and then shared by every test
// in this file.
ChordCorpus const& smallCorpus() {
    static ChordCorpus const corpus = [] {
        ChordCorpus c;
        // The table maps the Roman-numeral token of a previous chord to weights for the tokens
        // that may follow it. After I, for example, V weighs 0.4 and iii weighs 0.05.
        c.loadFromJson(R"({"bigrams": {"I": {"V": 0.4, "IV": 0.3, "vi": 0.2, "ii": 0.1, "iii": 0.05},
                                       "V": {"I": 0.6, "vi": 0.2}, "vi": {"IV": 0.5, "ii": 0.2}}})");
        return c;
    }();
    return corpus;
}

// The default argument passes a ChordCorpus where a ModeChordCorpora is expected, so a single
// corpus converts implicitly. The reply-type check is non-fatal, so the payload is still returned
// and compared.
json ask(json request, ModeChordCorpora const& corpus = smallCorpus()) {
    auto const reply = handleGetSuggestions(request, corpus);
    EXPECT_EQ(reply.type, "suggestions_result");
    return reply.payload;
}

// An empty category keeps every suggestion. Otherwise only items with that category are kept.
// Payload order is preserved, so callers can compare ordered lists.
std::vector<std::string> symbols(json const& payload, std::string const& category = "") {
    std::vector<std::string> out;
    for (auto const& item : payload["suggestions"]) {
        if (category.empty() || item["category"] == category) out.push_back(item["symbol"].get<std::string>());
    }
    return out;
}

TEST(SuggestionsRequest, ErrorReplies) {
    struct Case {
        json request;
        json expected;
    };
    // A request without root or key object gets missing_key_context and echoes a string
    // request_id. An unknown root or spelling preference gets an error with no code. In the last
    // case a bare-string key is not key context, and a numeric request_id is not echoed back.
    // shuffleMode mirrors the request and is false when absent.
    Case const cases[] = {
        {{{"request_id", "r1"}},
         {{"suggestions", json::array()}, {"shuffleMode", false}, {"error", "missing key context"},
          {"code", "missing_key_context"}, {"request_id", "r1"}}},
        {{{"root", "H"}, {"shuffleMode", true}},
         {{"suggestions", json::array()}, {"shuffleMode", true}, {"error", "Invalid key root: H"}}},
        {{{"root", "C"}, {"spellingPreference", "weird"}},
         {{"suggestions", json::array()}, {"shuffleMode", false}, {"error", "Invalid spellingPreference: weird"}}},
        {{{"key", "C"}, {"request_id", 5}},
         {{"suggestions", json::array()}, {"shuffleMode", false}, {"error", "missing key context"},
          {"code", "missing_key_context"}}},
    };
    for (auto const& c : cases) EXPECT_EQ(ask(c.request), c.expected) << c.request.dump();

    // An empty corpus takes precedence over valid key input: the reply carries corpus_unavailable
    // and, unlike the other errors, no shuffleMode member.
    EXPECT_EQ(ask({{"root", "C"}, {"request_id", "r2"}}, ChordCorpus{}),
              (json{{"suggestions", json::array()},
                    {"error", "The chord suggestion corpus failed to initialize"},
                    {"code", "corpus_unavailable"},
                    {"request_id", "r2"}}));
}

TEST(SuggestionsRequest, WrongMemberTypesThrow) {
    // base is a valid request. Each iteration swaps in one member of the wrong JSON type and
    // expects nlohmann's type_error to escape handleGetSuggestions rather than become an error
    // reply.
    json const base{{"root", "C"}, {"prevChords", {"C"}}};
    for (auto const& [key, value] : std::vector<std::pair<char const*, json>>{{"position", json::array()},
                                                                              {"voicingStyle", 3},
                                                                              {"shuffleMode", 1},
                                                                              {"mergeVariants", "yes"},
                                                                              {"drop_bass", nullptr},
                                                                              {"octave", "4"},
                                                                              {"semitone_transpose", json::object()}}) {
        json request = base;
        request[key] = value;
        EXPECT_THROW(handleGetSuggestions(request, smallCorpus()), json::type_error) << key;
    }
    // minorScaleType and shuffleSeed are given together with minor mode and shuffle on; under
    // those settings a number in place of a string also throws.
    json minor{{"root", "A"}, {"mode", "minor"}, {"minorScaleType", 1}};
    EXPECT_THROW(handleGetSuggestions(minor, smallCorpus()), json::type_error);
    json shuffle{{"root", "C"}, {"shuffleMode", true}, {"shuffleSeed", 12}};
    EXPECT_THROW(handleGetSuggestions(shuffle, smallCorpus()), json::type_error);
}

TEST(SuggestionsRequest, KeyFromTheKeyObject) {
    // The nested key object supplies both root and mode, and lowercase "bb" is accepted as B-flat,
    // as the expected flat spellings show.
    auto const payload = ask({{"key", {{"root", "bb"}, {"mode", "minor"}}}});
    auto const all = symbols(payload, "modal_interchange");
    // Borrowed from B-flat major: IV on E-flat (spelled with flats), vi on G minor.
    auto const startsWith = [&all](std::string const& prefix) {
        // rfind starting at position 0 can only match at the start, which makes this a prefix
        // test.
        return std::any_of(all.begin(), all.end(), [&prefix](std::string const& s) { return s.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(startsWith("Eb")) << ::testing::PrintToString(all);
    EXPECT_TRUE(startsWith("Gm")) << ::testing::PrintToString(all);
}

TEST(SuggestionsRequest, ChordListsAndPosition) {
    std::vector<Chord> chords;
    // Only plain strings and objects whose symbol is a parsable string become chords. Here "C" and
    // "Am7" survive, while 5, "xyz" and the numeric symbol are dropped.
    readSuggestionChordList(json{"C", {{"symbol", "Am7"}}, 5, "xyz", {{"symbol", 3}}}, chords);
    ASSERT_EQ(chords.size(), 2U);
    EXPECT_EQ(chords[1].text, "Am7");
    // A non-array input leaves the vector as it was, still holding the two chords from before.
    readSuggestionChordList(json("C"), chords);
    EXPECT_EQ(chords.size(), 2U);

    // A missing or negative position gives append and 1 gives insert, with 1.9 behaving like 1.
    // Positions of 2 and above, including 1e300, give replace, and a string passes through as it
    // stands.
    std::pair<json, std::string> const positions[] = {
        {json::object(), "append"}, {{{"position", 2}}, "replace"}, {{{"position", 7}}, "replace"},
        {{{"position", -1}}, "append"}, {{{"position", 1}}, "insert"}, {{{"position", 1.9}}, "insert"},
        {{{"position", "middle"}}, "middle"}, {{{"position", 1e300}}, "replace"}};
    for (auto const& [request, position] : positions) EXPECT_EQ(readSuggestionPosition(request), position);

    // "prevChords" present in any form hides "context".
    auto const hidden = ask({{"root", "C"}, {"prevChords", "G"}, {"context", {"G"}}});
    EXPECT_TRUE(symbols(hidden, "smart").empty());
    auto const aliased = ask({{"root", "C"}, {"context", {"G"}}});
    EXPECT_FALSE(symbols(aliased, "smart").empty());
}

TEST(SuggestionsRequest, ReplyShapeCurrentChordAndVoicing) {
    json const request{{"root", "C"}, {"prevChords", {"C"}}, {"currentChord", "G"}, {"request_id", "x"}};
    auto const payload = ask(request);
    ASSERT_FALSE(payload["suggestions"].empty());
    EXPECT_EQ(payload["mergeVariants"], true);
    EXPECT_EQ(payload["shuffleMode"], false);
    EXPECT_EQ(payload["request_id"], "x");
    EXPECT_FALSE(payload.contains("shuffleSeed"));
    // Counting isCurrent items checks that exactly one suggestion is flagged, and that the current
    // chord G comes back spelled Gmaj.
    int current = 0;
    for (auto const& item : payload["suggestions"]) {
        for (char const* key : {"symbol", "category", "label", "roman", "score", "notes", "colorCategory", "isDiatonic"}) {
            EXPECT_TRUE(item.contains(key)) << key;
        }
        double const score = item["score"];
        EXPECT_GE(score, 0.0);
        EXPECT_LE(score, 1.0);
        // score * 100 being a whole number shows that scores are rounded to two decimals before
        // they are sent.
        EXPECT_DOUBLE_EQ(score * 100, std::round(score * 100));
        if (item.contains("isCurrent")) {
            ++current;
            EXPECT_EQ(item["symbol"], "Gmaj");
        }
    }
    EXPECT_EQ(current, 1);

    // Octave 11 with transpose 100 must give the same payload as octave 7 with transpose 48, so
    // both values are clamped to those limits before voicing.
    json high = request;
    high["octave"] = 11;
    high["semitone_transpose"] = 100;
    json seven = request;
    seven["octave"] = 7;
    seven["semitone_transpose"] = 48;
    EXPECT_EQ(ask(high), ask(seven));
    // Doubles far outside the int range must clamp to 7 and -48, just as in-range overshoots do.
    json huge = request;
    huge["octave"] = 1e300;  // saturates, never undefined behaviour
    huge["semitone_transpose"] = -1e300;
    json clamped = request;
    clamped["octave"] = 7;
    clamped["semitone_transpose"] = -48;
    EXPECT_EQ(ask(huge), ask(clamped));
}

TEST(SuggestionsRequest, ShuffleIsReproducibleForASeed) {
    // The same string seed must reproduce the whole payload with the shipped corpus, and the seed
    // is echoed back in the reply.
    json const request{{"root", "C"}, {"prevChords", {"C", "Am", "F"}}, {"shuffleMode", true}, {"shuffleSeed", "jam"}};
    auto const first = ask(request, repositoryChordCorpus());
    auto const second = ask(request, repositoryChordCorpus());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first["shuffleSeed"], "jam");
    json other = request;
    other["shuffleSeed"] = "session";
    EXPECT_NE(symbols(ask(other, repositoryChordCorpus())), symbols(first));
    // Smart suggestions lead a shuffled list.
    EXPECT_EQ(first["suggestions"][0]["category"], "smart");
}

TEST(SuggestionsRequest, MergeVariantsCanBeSwitchedOff) {
    // In the default reply variants are merged; switching merging off must yield more entries for
    // the same ii-V context.
    json request{{"root", "C"}, {"prevChords", {"Dm7", "G7"}}};
    auto const merged = ask(request);
    request["mergeVariants"] = false;
    auto const all = ask(request);
    EXPECT_EQ(all["mergeVariants"], false);
    EXPECT_GT(all["suggestions"].size(), merged["suggestions"].size());
}

// What the shipped corpus suggests in everyday contexts.
std::vector<std::string> topSmart(std::vector<std::string> const& previous, char const* root = "C",
                                  char const* mode = "major") {
    // Asks with the shipped corpus and returns only the smart symbols, in reply order.
    json request{{"root", root}, {"mode", mode}, {"prevChords", previous}};
    return symbols(ask(request, repositoryChordCorpus()), "smart");
}

TEST(SuggestionsWithShippedCorpus, DominantAfterCAmF) {
    // Guards that the shipped corpus loaded at all, because repositoryChordCorpus leaves it empty
    // when the file cannot be read.
    ASSERT_GT(repositoryChordCorpus().bigramRowCount(), 0U);
    auto const smart = topSmart({"C", "Am", "F"});
    ASSERT_GE(smart.size(), 3U);
    auto const top = std::vector<std::string>(smart.begin(), smart.begin() + 3);
    bool const dominant = std::any_of(top.begin(), top.end(), [](std::string const& s) {
        return s == "Gmaj" || s == "G7";
    });
    EXPECT_TRUE(dominant) << ::testing::PrintToString(top);
}

TEST(SuggestionsWithShippedCorpus, TonicAfterIiV) {
    auto const smart = topSmart({"Dm7", "G7"});
    ASSERT_FALSE(smart.empty());
    // The first smart pick after Dm7 G7 must have root C, and checking two characters rules out
    // C#.
    EXPECT_EQ(smart.front().substr(0, 1), "C");
    EXPECT_NE(smart.front().substr(0, 2), "C#");
}

// Corpus lookups use the corpus of the key's mode; without rows of its own, minor falls back.
TEST(SuggestionsRequest, CorpusLookupsFollowTheKeysMode) {
    // The two corpora disagree on the III row, so the smart symbols reveal which one was
    // consulted.
    ChordCorpus major;
    major.loadFromJson(R"({"bigrams": {"III": {"vi": 0.9}, "V": {"I": 1.0}}})");
    ChordCorpus minor;
    minor.loadFromJson(R"({"bigrams": {"III": {"VI": 0.7, "iv": 0.3}}})");
    ChordCorpus const none;
    json const inA = {{"root", "A"}, {"mode", "minor"}, {"prevChords", {"Am", "C"}}};
    // In A minor, C is III, and the minor row gives VI before iv, weight 0.7 before 0.3: F major,
    // then D minor.
    EXPECT_EQ(symbols(ask(inA, ModeChordCorpora(major, minor)), "smart"), (std::vector<std::string>{"Fmaj", "Dm"}));
    // The fallback reads the major-key row in A minor: vi is F minor there.
    EXPECT_EQ(symbols(ask(inA, ModeChordCorpora(major, none)), "smart"), (std::vector<std::string>{"Fm"}));
    json const inC = {{"root", "C"}, {"mode", "major"}, {"prevChords", {"C", "E"}}};
    // In C major the major corpus is used: E reads as III, and that row points to vi, A minor.
    EXPECT_EQ(symbols(ask(inC, ModeChordCorpora(major, minor)), "smart"), (std::vector<std::string>{"Am"}));
    // An empty major corpus is unavailable whatever the minor one holds.
    EXPECT_EQ(ask(inA, ModeChordCorpora(none, minor))["code"], "corpus_unavailable");
}

}  // namespace
}  // namespace tonquill
