/*
 * Exercises ChordCorpus through the scrambled images that ChordImage builds: binary loads of
 * whole, cut, lying and malformed files, JSON loads, and the follower, probability, context and
 * bridge queries. Most tests use smallImage, whose strings are indexed I=0, IV=1, V=2, vi=3, ii=4,
 * so the record indices below refer to that order. A rejected load is checked against a corpus
 * that was loaded beforehand, which shows that a failed load leaves the earlier contents in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "image_builder.hpp"
#include "tonquill/generation/corpus/chord_corpus.hpp"

namespace tonquill {
namespace {

using testing::ChordImage;

// Hands the whole byte vector to loadFromBinary as one pointer and length.
bool load(ChordCorpus& corpus, std::vector<std::uint8_t> const& bytes) {
    return corpus.loadFromBinary(bytes.data(), bytes.size());
}

// I -> IV 0.5, I -> V 0.3, I -> vi 0.2, IV -> V 0.6, IV -> I 0.4, V -> I 0.9, vi -> IV 0.7;
// trigram (I, IV) -> V 0.8 and (I, IV) -> ii 0.1.
ChordImage smallImage() {
    ChordImage image;
    image.strings = {"I", "IV", "V", "vi", "ii"};
    image.bigrams = {{0, 1, 0.5f}, {0, 2, 0.3f}, {0, 3, 0.2f}, {1, 2, 0.6f},
                     {1, 0, 0.4f}, {2, 0, 0.9f}, {3, 1, 0.7f}};
    image.trigrams = {{0, 1, 2, 0.8f}, {0, 1, 4, 0.1f}};
    return image;
}

// Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's fatal assertions only work in functions
// returning void, so a failed load is reported and the test goes on with whatever the corpus
// holds.
ChordCorpus loadedSmallCorpus() {
    ChordCorpus corpus;
    EXPECT_TRUE(load(corpus, smallImage().file()));
    return corpus;
}

TEST(ChordCorpusBinary, RejectedFilesLeaveTheCorpusAsItWas) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        char const* name;
        std::vector<std::uint8_t> bytes;
    };
    ChordImage wrongMagic = smallImage();
    wrongMagic.magic = "TQLP";
    ChordImage wrongVersion = smallImage();
    wrongVersion.version = 2;
    ChordImage noStrings;
    noStrings.stringCount = 0;
    noStrings.bigramCount = 0;
    ChordImage onlyOutside;
    onlyOutside.strings = {"I", "V"};
    onlyOutside.bigrams = {{0, 2, 0.5f}};  // index 2 is one past the string table
    ChordImage onlyNan;
    onlyNan.strings = {"I", "V"};
    onlyNan.bigrams = {{0, 1, nan}, {1, 0, std::numeric_limits<float>::infinity()}};
    ChordImage cutBeforeBigram = smallImage();
    ChordImage lyingStrings = smallImage();
    lyingStrings.stringCount = 65535;  // runs out of bytes inside the string table

    // file(n) keeps only the first n bytes of the unscrambled image, so these cases end the data
    // early at chosen points.
    Case const cases[] = {
        {"seven bytes", smallImage().file(7)},
        {"header only, no strings", noStrings.file(8)},
        {"wrong magic", wrongMagic.file()},
        {"wrong version", wrongVersion.file()},
        {"only an index outside the table", onlyOutside.file()},
        {"only non-finite probabilities", onlyNan.file()},
        {"cut before the first bigram", cutBeforeBigram.file(8 + 15 + 4 + 4)},
        {"string count beyond the file", lyingStrings.file()},
    };
    for (auto const& c : cases) {
        ChordCorpus corpus = loadedSmallCorpus();
        EXPECT_FALSE(load(corpus, c.bytes)) << c.name;
        EXPECT_EQ(corpus.getTransitionProb("V", "I"), 0.9f) << c.name;
        EXPECT_EQ(corpus.bigramTransitions(), 7u) << c.name;
    }
    // A null buffer with a non-zero size is refused, and a fresh corpus keeps zero rows.
    ChordCorpus corpus;
    EXPECT_FALSE(corpus.loadFromBinary(nullptr, 100));
    EXPECT_EQ(corpus.bigramRowCount(), 0u);
}

TEST(ChordCorpusBinary, SkipsBadRecordsAndKeepsTheLastOfAPair) {
    ChordImage image;
    image.strings = {"I", "V", ""};
    image.bigrams = {{0, 2, 0.5f},  // index 2 is a zero-length token: valid
                     {0, 3, 0.9f},  // outside the table: skipped
                     {0, 1, 0.2f},
                     {0, 1, 0.4f},  // the later record for the pair wins
                     {0, 1, std::numeric_limits<float>::quiet_NaN()}};  // never stored
    ChordCorpus corpus;
    ASSERT_TRUE(load(corpus, image.file()));
    EXPECT_EQ(corpus.getTransitionProb("I", "V"), 0.4f);
    EXPECT_EQ(corpus.getTransitionProb("I", ""), 0.5f);
    // Followers come highest first, so the zero-length token at 0.5 precedes V at 0.4.
    EXPECT_EQ(corpus.getFollowing("I", 5), (CorpusTransitionList{{"", 0.5f}, {"V", 0.4f}}));
    // Two distinct pairs were stored, I -> "" and I -> V: the duplicate I -> V records count once,
    // and the NaN and out-of-table records add nothing.
    EXPECT_EQ(corpus.bigramTransitions(), 2u);
    EXPECT_EQ(corpus.trigramTransitions(), 0u);
}

TEST(ChordCorpusBinary, CutFileKeepsCompleteRecordsBeforeTheCut) {
    ChordImage const image = smallImage();
    auto const whole = image.plain();
    ChordCorpus corpus;
    // A trigram record is three u16 indices and an f32, and the second trigram is the last record,
    // so dropping three bytes cuts into its probability; the load still succeeds.
    ASSERT_TRUE(load(corpus, image.file(whole.size() - 3)));  // inside the second trigram record
    EXPECT_EQ(corpus.getFollowing("I", 10).size(), 3u);
    // The first trigram survived whole, while (I, IV) -> ii from the cut record is absent and
    // reads 0.
    EXPECT_EQ(corpus.getTransitionProbWithContext("I", "IV", "V"), 0.8f);
    EXPECT_EQ(corpus.getTransitionProbWithContext("I", "IV", "ii"), 0.0f);
    EXPECT_EQ(corpus.trigramTransitions(), 1u);
}

TEST(ChordCorpusBinary, LyingRecordCountsReadOnlyWhatIsThere) {
    ChordImage image = smallImage();
    image.bigramCount = 0xFFFFFFFFu;  // the trigram section is then read as bigram records
    image.trigrams.clear();
    ChordCorpus corpus;
    auto bytes = image.file();
    // After the seven real bigram records only the four-byte trigram count remains, which is
    // shorter than an eight-byte bigram record, so reading stops there and the load still succeeds
    // with the real records.
    ASSERT_TRUE(load(corpus, bytes));
    EXPECT_EQ(corpus.getTransitionProb("V", "I"), 0.9f);
}

TEST(ChordCorpusQueries, FollowersTakeTheFirstNHighestFirst) {
    ChordCorpus const corpus = loadedSmallCorpus();
    struct Case {
        char const* token;
        int n;
        CorpusTransitionList expected;
    };
    // I's followers are 0.5, 0.3 and 0.2; a zero or negative n yields nothing, and an n past the
    // row size yields the whole row.
    Case const cases[] = {
        {"I", 0, {}},
        {"I", -1, {}},
        {"I", 2, {{"IV", 0.5f}, {"V", 0.3f}}},
        {"I", 50, {{"IV", 0.5f}, {"V", 0.3f}, {"vi", 0.2f}}},
        {"ii", 5, {}},   // a token with no row
        {"IX", 5, {}},   // an unknown token
    };
    for (auto const& c : cases) EXPECT_EQ(corpus.getFollowing(c.token, c.n), c.expected) << c.token << " " << c.n;
}

TEST(ChordCorpusQueries, TransitionProbabilitiesFallBackToTheBigram) {
    ChordCorpus const corpus = loadedSmallCorpus();
    EXPECT_EQ(corpus.getTransitionProb("I", "V"), 0.3f);
    EXPECT_EQ(corpus.getTransitionProb("V", "vi"), 0.0f);
    EXPECT_EQ(corpus.getTransitionProb("IX", "I"), 0.0f);
    EXPECT_EQ(corpus.getTransitionProbWithContext("I", "IV", "V"), 0.8f);
    EXPECT_EQ(corpus.getTransitionProbWithContext("I", "IV", "I"), 0.4f);  // context row lacks I
    EXPECT_EQ(corpus.getTransitionProbWithContext("V", "IV", "V"), 0.6f);  // unknown context
    // With a context row the top follower is V at 0.8; for (vi, IV) there is no trigram row, so
    // IV's bigram row answers and its best entry is V at 0.6.
    EXPECT_EQ(corpus.getFollowingWithContext("I", "IV", 1), (CorpusTransitionList{{"V", 0.8f}}));
    EXPECT_EQ(corpus.getFollowingWithContext("vi", "IV", 1), (CorpusTransitionList{{"V", 0.6f}}));
}

TEST(ChordCorpusQueries, BridgesMultiplyTheTwoSteps) {
    ChordCorpus const corpus = loadedSmallCorpus();
    // I -> IV -> V = 0.5 * 0.6, I -> vi -> IV only reaches IV, I -> V -> I reaches I.
    EXPECT_EQ(corpus.getBridge("I", "V", 5), (CorpusTransitionList{{"IV", 0.5f * 0.6f}}));
    EXPECT_EQ(corpus.getBridge("I", "I", 5),
              (CorpusTransitionList{{"V", 0.3f * 0.9f}, {"IV", 0.5f * 0.4f}}));
    // n keeps only the best bridges: the bridge via V scores 0.27, against 0.2 via IV.
    EXPECT_EQ(corpus.getBridge("I", "I", 1), (CorpusTransitionList{{"V", 0.3f * 0.9f}}));
    EXPECT_TRUE(corpus.getBridge("I", "I", 0).empty());
    EXPECT_TRUE(corpus.getBridge("vi", "vi", 5).empty());  // nothing leads between them
    EXPECT_TRUE(corpus.getBridge("ii", "V", 5).empty());  // from has no row
}

TEST(ChordCorpusQueries, ContextKeysJoinWithoutEscaping) {
    ChordImage image;
    image.strings = {"a,b", "c", "a", "b,c", "d"};
    image.bigrams = {{1, 4, 0.1f}, {3, 4, 0.2f}};
    image.trigrams = {{0, 1, 4, 0.7f}};  // context "a,b,c"
    ChordCorpus corpus;
    ASSERT_TRUE(load(corpus, image.file()));
    // Both calls join to the same key "a,b,c" because the separator is not escaped, so each one
    // finds the single trigram.
    EXPECT_EQ(corpus.getTransitionProbWithContext("a,b", "c", "d"), 0.7f);
    EXPECT_EQ(corpus.getTransitionProbWithContext("a", "b,c", "d"), 0.7f);
}

TEST(ChordCorpusJson, ReadsTablesAndMetadata) {
    ChordCorpus corpus;
    ASSERT_TRUE(corpus.loadFromJson(R"({"bigrams": {"I": {"V": 0.25, "IV": 0.75}, "V": {}},
        "trigrams": {"I,V": {"I": 0.5}},
        "metadata": {"totalSongs": 12, "totalChords": 3.9, "distinctRomans": 1e30}})"));
    // "V": {} still counts as a row, which gives two rows.
    EXPECT_EQ(corpus.bigramRowCount(), 2u);
    EXPECT_EQ(corpus.getFollowing("I", 5), (CorpusTransitionList{{"IV", 0.75f}, {"V", 0.25f}}));
    EXPECT_EQ(corpus.getTransitionProbWithContext("I", "V", "I"), 0.5f);
    EXPECT_EQ(corpus.totalSongs(), 12u);
    // totalChords 3.9 is stored as 3, with the fraction dropped.
    EXPECT_EQ(corpus.totalChords(), 3u);
    EXPECT_EQ(corpus.distinctRomans(), 0xFFFFFFFFu);  // saturates instead of overflowing
    EXPECT_EQ(corpus.bigramTransitions(), 0u);          // counters come from metadata alone
}

TEST(ChordCorpusJson, OutcomesOfOddDocuments) {
    struct Case {
        char const* text;
        bool loaded;
        std::size_t rows;
    };
    // rows is checked after failed loads too: a document that fails part way can leave rows
    // stored, while an empty bigrams object, an array at the top level or an array of bigrams
    // stores none.
    Case const cases[] = {
        {R"({"bigrams": {"I": {}}})", true, 1},          // an empty follower object is a row
        {R"({"bigrams": {}})", false, 0},
        {R"([1, 2])", false, 0},
        {R"({"bigrams": {"I": {"V": "high"}}})", false, 1},  // keeps what was stored before the error
        {R"({"bigrams": {"I": {"V": 1e300}}})", true, 1},  // not finite as a float: entry skipped
        {R"({"bigrams": []})", false, 0},
    };
    for (auto const& c : cases) {
        ChordCorpus corpus;
        EXPECT_EQ(corpus.loadFromJson(c.text), c.loaded) << c.text;
        EXPECT_EQ(corpus.bigramRowCount(), c.rows) << c.text;
    }
    ChordCorpus corpus = loadedSmallCorpus();
    EXPECT_FALSE(corpus.loadFromJson("{not json"));
    EXPECT_EQ(corpus.getTransitionProb("V", "I"), 0.9f);  // a parse error changes nothing
}

TEST(ChordCorpusQueries, SortedTransitionsCutsToN) {
    // sortedTransitions is static; it orders an unordered map highest first and cuts the result to
    // n, so the map's own order never shows.
    std::unordered_map<std::string, float> const map{{"a", 0.1f}, {"b", 0.7f}, {"c", 0.4f}};
    EXPECT_EQ(ChordCorpus::sortedTransitions(map, 2), (CorpusTransitionList{{"b", 0.7f}, {"c", 0.4f}}));
    EXPECT_TRUE(ChordCorpus::sortedTransitions(map, 0).empty());
    EXPECT_EQ(ChordCorpus::sortedTransitions(map, 9).size(), 3u);
}

}  // namespace
}  // namespace tonquill
