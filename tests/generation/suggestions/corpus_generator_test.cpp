/*
 * Tests generateCorpusBased, which reads the last previous chord as a roman numeral, looks it up
 * in the corpus bigrams and returns the followers as Smart suggestions scored by probability. A
 * token that is missing or rare in the corpus is widened. A slash token falls back to its head. A
 * rare quality falls back to related qualities and then to the bare numeral, each at a lowered
 * weight, and a follower reached twice keeps its higher score. A next chord in the context raises
 * the followers that lead to it. Results come highest first, capped in normal mode but not in
 * shuffle mode.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support.hpp"
#include "tonquill/generation/suggestions/corpus_generator.hpp"

namespace tonquill {
namespace {

using test::contextIn;

// Wraps the bigram object as {"bigrams": ...} and fails the calling test if the corpus does not
// load.
ChordCorpus corpusOf(std::string const& bigrams) {
    ChordCorpus corpus;
    EXPECT_TRUE(corpus.loadFromJson(R"({"bigrams": )" + bigrams + "}"));
    return corpus;
}

std::vector<std::pair<std::string, double>> romansAndScores(std::vector<ChordSuggestion> const& list) {
    std::vector<std::pair<std::string, double>> out;
    for (auto const& s : list) out.emplace_back(s.roman, s.score);
    return out;
}

constexpr double kF = 1e-6;  // probabilities are single precision

TEST(CorpusSuggestions, NothingWithoutPreviousChordsOrCorpus) {
    auto const corpus = corpusOf(R"({"I": {"V": 0.5}})");
    // A next chord alone gives no starting token, and an empty corpus gives no rows, so both calls
    // return nothing.
    EXPECT_TRUE(generateCorpusBased(contextIn(0, Mode::Major, "C", {}, "G"), corpus).empty());
    EXPECT_TRUE(generateCorpusBased(contextIn(0, Mode::Major, "C", {"C"}), ChordCorpus{}).empty());
}

TEST(CorpusSuggestions, CommonTokenUsedAsTheCorpusGivesIt) {
    auto const corpus = corpusOf(R"({"I": {"V": 0.4, "IV": 0.3, "vi": 0.2, "ii": 0.05, "iii": 0.04},
                                     "Imaj7": {"V": 0.9}})");
    // C in C major reads as I, a plain triad, so the "Imaj7" row is never read and the five
    // followers of "I" come back ordered by probability.
    auto const list = generateCorpusBased(contextIn(0, Mode::Major, "C", {"C"}), corpus);
    ASSERT_EQ(list.size(), 5U);
    EXPECT_EQ(list[0].chord.text, "Gmaj");
    EXPECT_EQ(list[0].label, "Gmaj");
    EXPECT_EQ(list[0].roman, "V");
    EXPECT_NEAR(list[0].score, 0.4, kF);
    EXPECT_EQ(list[0].category, SuggestionCategory::Smart);
    EXPECT_TRUE(list[0].isDiatonic);
    EXPECT_EQ(list[0].relationKind, 0);
    EXPECT_EQ(list[4].roman, "iii");
}

TEST(CorpusSuggestions, SlashTokenFallsBackToItsHead) {
    auto const corpus = corpusOf(R"({"I/III": {"IV": 0.5}, "I": {"V": 0.5, "vi": 0.4, "ii": 0.3, "iii": 0.2},
                                     "Imaj9": {"bVII": 0.9}})");
    // C/E reads as I/III. Its one follower IV keeps 0.5, and the head "I" adds its followers at
    // 0.8 times, for example vi at 0.4 * 0.8 = 0.32. "Imaj9" stays unused because a slash token
    // falls back to its head, not to related qualities.
    auto const list = generateCorpusBased(contextIn(0, Mode::Major, "C", {"C/E"}), corpus);
    std::vector<std::pair<std::string, double>> const expected{
        {"IV", 0.5}, {"V", 0.4}, {"vi", 0.32}, {"ii", 0.24}, {"iii", 0.16}};
    auto const got = romansAndScores(list);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first);
        EXPECT_NEAR(got[i].second, expected[i].second, kF) << got[i].first;
    }
}

TEST(CorpusSuggestions, RareQualityWidensByAlternativesThenLastResort) {
    // Imaj7 is rare: Imaj9 and I6 follow at 0.7 times, then the bare numeral at 0.5 times. A follower
    // reached twice keeps its higher probability, once.
    auto const corpus = corpusOf(R"({"Imaj7": {"IV": 0.2}, "Imaj9": {"ii": 0.4, "IV": 0.5},
                                     "I6": {"vi": 0.3}, "I": {"V": 0.9, "ii": 0.2}})");
    auto const list = generateCorpusBased(contextIn(0, Mode::Major, "C", {"Cmaj7"}), corpus);
    std::vector<std::pair<std::string, double>> const expected{
        {"V", 0.45}, {"IV", 0.35}, {"ii", 0.28}, {"vi", 0.21}};
    auto const got = romansAndScores(list);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first);
        EXPECT_NEAR(got[i].second, expected[i].second, kF) << got[i].first;
    }
}

TEST(CorpusSuggestions, EmptySuffixHasNoAlternatives) {
    auto const corpus = corpusOf(R"({"IV": {"V": 0.5}, "IVmaj7": {"I": 0.9}, "IV7": {"ii": 0.9}})");
    // F reads as bare IV with no quality suffix, so IVmaj7 and IV7 are never tried even though IV
    // has only one follower.
    auto const list = generateCorpusBased(contextIn(0, Mode::Major, "C", {"F"}), corpus);
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].roman, "V");
}

TEST(CorpusSuggestions, BridgesTowardTheNextChord) {
    // From I to vi: through V (0.1 * 0.5) and IV (0.3 * 0.0001, under the floor once multiplied).
    auto const corpus = corpusOf(R"({"I": {"V": 0.1, "IV": 0.3, "ii": 0.2, "iii": 0.2, "I": 0.01},
                                     "V": {"vi": 0.5}, "IV": {"vi": 0.0001}, "iii": {"vi": 0.01}})");
    // Am is vi, the bridge target. V scores 10 * 0.1 * 0.5 = 0.5, above its direct 0.1, while IV
    // keeps its direct 0.3.
    auto const list = generateCorpusBased(contextIn(0, Mode::Major, "C", {"C"}, "Am"), corpus);
    auto const got = romansAndScores(list);
    ASSERT_EQ(got.size(), 5U);
    EXPECT_EQ(got[0].first, "V");  // raised to ten times its bridge value
    EXPECT_NEAR(got[0].second, 0.5, kF);
    EXPECT_EQ(got[1].first, "IV");
    EXPECT_NEAR(got[1].second, 0.3, kF);
}

TEST(CorpusSuggestions, UnknownQualitySkippedAndNormalModeCapped) {
    // The unreadable best token is dropped and the rest still render.
    auto const corpus = corpusOf(R"({"I": {"Vfoo": 0.99, "V": 0.5, "IV": 0.4, "vi": 0.3, "ii": 0.2}})");
    // The quality of Vfoo cannot be read, so four of the five followers remain and V leads.
    auto const list = generateCorpusBased(contextIn(0, Mode::Major, "C", {"C"}), corpus);
    ASSERT_EQ(list.size(), 4U);
    EXPECT_EQ(list[0].roman, "V");

    std::string many = R"({"I": {)";
    char const* numerals[] = {"I", "ii", "iii", "IV", "V", "vi", "bVII", "bIII", "bVI", "II", "III", "VI"};
    char const* qualities[] = {"", "7", "maj7"};
    bool first = true;
    int count = 0;
    for (char const* numeral : numerals) {
        for (char const* quality : qualities) {
            if (!first) many += ", ";
            first = false;
            // Twelve numerals times three qualities give 36 followers, scored from 0.9 down to
            // 0.55 in steps of 0.01.
            many += "\"" + std::string(numeral) + quality + "\": " + std::to_string(0.9 - 0.01 * count++);
        }
    }
    many += "}}";
    auto const big = corpusOf(many);
    EXPECT_EQ(generateCorpusBased(contextIn(0, Mode::Major, "C", {"C"}), big).size(), 20U);  // 20 asked
    auto shuffle = contextIn(0, Mode::Major, "C", {"C"});
    shuffle.shuffleMode = true;
    // Shuffle mode returns all 36 followers, past the cap that normal mode applies.
    EXPECT_EQ(generateCorpusBased(shuffle, big).size(), 36U);
}

}  // namespace
}  // namespace tonquill
