/*
 * Checks how LocalProgressionCorpus loads binary images built by the test image builder. It covers
 * name-key normalisation, which format versions are accepted, and that a rejected file empties
 * both the pool and vocabulary tables. It also covers later groups replacing earlier ones,
 * minor-scale parsing, source fields and class bytes per version, and what survives a truncated
 * file or an inflated candidate count. The helpers make each candidate its own source. popImage
 * holds one "pop" genre with a single length-4 group of two candidates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_builder.hpp"
#include "tonquill/generation/corpus/local_progression_corpus.hpp"

namespace tonquill {
namespace {

using testing::LocalCandidateImage;
using testing::LocalGenreImage;
using testing::LocalGroupImage;
using testing::LocalImage;

// Adapts a byte vector to the pointer-and-size loader; the result is whatever loadFromBinary
// returns.
bool load(LocalProgressionCorpus& corpus, std::vector<std::uint8_t> const& bytes) {
    return corpus.loadFromBinary(bytes.data(), bytes.size());
}

// romans is taken by value so it can be copied into romans and then moved into sourceRomans.
LocalCandidateImage candidate(std::vector<std::string> romans, std::string modeFamily = "major",
                             std::string subcategory = "") {
    LocalCandidateImage made;
    made.romans = romans;
    made.modeFamily = std::move(modeFamily);
    made.subcategory = std::move(subcategory);
    // Reads the size before the move on the next line; moving first would leave sourceLength at
    // zero.
    made.sourceLength = static_cast<std::uint8_t>(romans.size());
    made.sourceRomans = std::move(romans);
    return made;
}

// Defaults to version 5, the newest version the next test shows loading.
LocalImage popImage(std::uint16_t version = 5) {
    LocalImage image;
    image.version = version;
    image.genres = {{"pop", {{4, {candidate({"I", "V", "vi", "IV"}), candidate({"vi", "IV", "I", "V"})}}}}};
    return image;
}

// Going by these cases, everything except ASCII letters and digits is dropped and letters are
// lowercased, so the UTF-8 bytes vanish. The vocabulary key normalises genre, mode family and
// subcategory, then joins them with a 0x1F byte, keeping empty parts.
TEST(LocalCorpusNames, NormalisedKeys) {
    EXPECT_EQ(normalizeCorpusNameKey("Modal Colors: Dark & Exotic"), "modalcolorsdarkexotic");
    EXPECT_EQ(normalizeCorpusNameKey("Pop + EDM"), "popedm");
    EXPECT_EQ(normalizeCorpusNameKey("Caf\xC3\xA9 9"), "caf9");
    EXPECT_EQ(normalizeCorpusNameKey(""), "");
    EXPECT_EQ(localVocabularyKey("Rock", "", ""), "rock\x1F\x1F");
    EXPECT_EQ(localVocabularyKey("Pop", "Phrygian Dominant", "dark-1"), "pop\x1Fphrygiandominant\x1F" "dark1");
}

// Versions 0 and 6 must fail. In each accepted version a candidate's index is its position in its
// group, so the second candidate reads back as 1.
TEST(LocalCorpusBinary, VersionsOneToFiveLoad) {
    for (std::uint16_t version = 0; version <= 6; ++version) {
        LocalProgressionCorpus corpus;
        bool const ok = load(corpus, popImage(version).file());
        EXPECT_EQ(ok, version >= 1 && version <= 5) << version;
        if (!ok) continue;
        auto const* pool = corpus.getPool("pop", 4);
        ASSERT_NE(pool, nullptr) << version;
        ASSERT_EQ(pool->size(), 2u);
        EXPECT_EQ((*pool)[1].romans, (std::vector<std::string>{"vi", "IV", "I", "V"}));
        EXPECT_EQ((*pool)[1].index, 1);
    }
}

// Each corpus is first filled by a good load, so a passing check proves a failed load clears
// earlier content rather than merely adding nothing. The four bad inputs are a seven-byte file, a
// wrong magic, no genres, and a genre without groups.
TEST(LocalCorpusBinary, RejectedFilesLeaveBothTablesEmpty) {
    LocalImage noGenres;
    LocalImage wrongMagic = popImage();
    wrongMagic.magic = "TQCP";
    LocalImage noGroups;
    noGroups.genres = {{"pop", {}}};
    std::vector<std::vector<std::uint8_t>> const files = {popImage().file(7), wrongMagic.file(), noGenres.file(),
                                                          noGroups.file()};
    for (auto const& bytes : files) {
        LocalProgressionCorpus corpus;
        ASSERT_TRUE(load(corpus, popImage().file()));
        EXPECT_FALSE(load(corpus, bytes));
        EXPECT_TRUE(corpus.pools().empty());
        EXPECT_TRUE(corpus.vocabularies().empty());
    }
    LocalProgressionCorpus corpus;
    // A null buffer fails even though a nonzero size is claimed.
    EXPECT_FALSE(corpus.loadFromBinary(nullptr, 64));
}

// A genre with no groups registers no pool. A group with zero candidates registers an empty pool,
// and only for its own length.
TEST(LocalCorpusBinary, EmptyGenresAndGroups) {
    LocalImage image;
    image.genres = {{"jazz", {}}, {"rock", {{3, {}}}}};
    LocalProgressionCorpus corpus;
    ASSERT_TRUE(load(corpus, image.file()));
    EXPECT_EQ(corpus.getPool("jazz", 3), nullptr);
    auto const* pool = corpus.getPool("rock", 3);
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(pool->empty());
    EXPECT_EQ(corpus.getPool("rock", 4), nullptr);
}

// Two genre entries share "pop" and length 2. The second group replaces the first rather than
// appending, and indices restart at 0.
TEST(LocalCorpusBinary, LaterGroupReplacesAnEarlierOne) {
    LocalImage image;
    image.genres = {{"pop", {{2, {candidate({"I", "V"}), candidate({"IV", "I"})}}}},
                    {"pop", {{2, {candidate({"ii", "V"})}}}}};
    LocalProgressionCorpus corpus;
    ASSERT_TRUE(load(corpus, image.file()));
    auto const* pool = corpus.getPool("pop", 2);
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->size(), 1u);
    EXPECT_EQ((*pool)[0].romans, (std::vector<std::string>{"ii", "V"}));
    EXPECT_EQ((*pool)[0].index, 0);
}

// Matching is case-insensitive and an empty string gives no type. Any other word, such as
// "harmonic", fails the whole load.
TEST(LocalCorpusBinary, MinorScaleTypes) {
    struct Case {
        char const* text;
        bool loads;
        std::optional<MinorScaleType> type;
    };
    Case const cases[] = {
        {"", true, std::nullopt},
        {"natural", true, MinorScaleType::Natural},
        {"MELODIC", true, MinorScaleType::Melodic},
        {"Natural", true, MinorScaleType::Natural},
        {"harmonic", false, std::nullopt},
    };
    for (auto const& c : cases) {
        LocalImage image = popImage();
        image.genres[0].groups[0].candidates[0].minorScaleType = c.text;
        LocalProgressionCorpus corpus;
        EXPECT_EQ(load(corpus, image.file()), c.loads) << c.text;
        if (c.loads) {
            EXPECT_EQ(corpus.getPool("pop", 4)->front().minorScaleType, c.type) << c.text;
        }
    }
}

TEST(LocalCorpusBinary, OlderVersionsAreTheirOwnSource) {
    LocalImage image = popImage(3);
    // Only romans changes, so sourceLength written by candidate() stays 4.
    image.genres[0].groups[0].candidates[1].romans = {"vi", "IV", "I"};  // R need not match the length
    LocalProgressionCorpus corpus;
    ASSERT_TRUE(load(corpus, image.file()));
    auto const& second = corpus.getPool("pop", 4)->at(1);
    // Before version 4 the source fields are filled from the candidate itself: sourceRomans copies
    // romans and sourceIndex copies the position. sourceLength stays 4 although romans was cut to
    // three.
    EXPECT_EQ(second.sourceRomans, second.romans);
    EXPECT_EQ(second.sourceIndex, 1);
    EXPECT_EQ(second.sourceLength, 4);
    EXPECT_EQ(second.modeFamily, "major");
}

// Version 4 stores its own source fields, and source romans join the vocabulary. The set holds I,
// V, vi and IV from the romans plus bVII from the source, so five entries. The lookup uses
// "Pop"/"Major" to show that arguments are normalised.
TEST(LocalCorpusBinary, VersionFourSourcesJoinTheVocabulary) {
    LocalImage image = popImage(4);
    auto& written = image.genres[0].groups[0].candidates[0];
    written.sourceRomans = {"I", "V", "bVII", "IV", "I"};
    written.sourceIndex = 17;
    written.sourceLength = 5;
    // An out-of-range case class of 9 is stored but loads as 2.
    written.caseClass = 9;  // read as 2
    LocalProgressionCorpus corpus;
    ASSERT_TRUE(load(corpus, image.file()));
    auto const& first = corpus.getPool("pop", 4)->front();
    EXPECT_EQ(first.sourceIndex, 17);
    EXPECT_EQ(first.sourceLength, 5);
    EXPECT_EQ(first.numeralCaseClass, 2);
    auto const* vocabulary = corpus.getVocabulary("Pop", "Major", "");
    ASSERT_NE(vocabulary, nullptr);
    EXPECT_EQ(vocabulary->size(), 5u);  // I V vi IV bVII
    EXPECT_TRUE(vocabulary->count("bVII"));
}

// Version 1 derives both bytes from the romans. The case class is 0 when every lettered token is
// uppercase, 1 when every one is lowercase, and 2 when they mix or none has a letter. The
// accidental count counts every 'b' and '#' character, so "bVI7b9" gives 2.
TEST(LocalCorpusBinary, VersionOneDerivesTheClassBytes) {
    struct Case {
        std::vector<std::string> romans;
        std::uint8_t caseClass;
        std::uint8_t accidentals;
    };
    Case const cases[] = {
        {{"I", "bVII", "IV"}, 0, 1},
        {{"ii", "#iv", "vi"}, 1, 1},
        {{"I", "vi"}, 2, 0},
        {{"", "b#", "7"}, 2, 2},  // no token has a numeral letter
        {{"bVI7b9"}, 0, 2},       // every b counts, not only leading ones
    };
    for (auto const& c : cases) {
        LocalImage image;
        image.version = 1;
        image.genres = {{"pop", {{1, {candidate(c.romans)}}}}};
        LocalProgressionCorpus corpus;
        ASSERT_TRUE(load(corpus, image.file()));
        auto const& loaded = corpus.getPool("pop", 1)->front();
        EXPECT_EQ(loaded.numeralCaseClass, c.caseClass) << c.romans.front();
        EXPECT_EQ(loaded.accidentalCount, c.accidentals) << c.romans.front();
    }
}

// Cutting 1 to 11 bytes off the end lands inside the second candidate. The load fails but keeps
// the first candidate, and no vocabulary is built because that only happens after a complete load.
TEST(LocalCorpusBinary, CutInsideACandidateKeepsTheCompleteOnes) {
    LocalImage const image = popImage();
    auto const whole = image.plain();
    for (std::size_t cut = 1; cut < 12; ++cut) {
        LocalProgressionCorpus corpus;
        EXPECT_FALSE(load(corpus, image.file(whole.size() - cut)));
        auto const* pool = corpus.getPool("pop", 4);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->size(), 1u);
        EXPECT_EQ(corpus.getVocabulary("pop", "major", ""), nullptr);
    }
}

// The group claims 65535 candidates but holds two. The load fails after keeping both, and a
// capacity under 100 shows nothing was reserved for the claimed count.
TEST(LocalCorpusBinary, LyingCandidateCountFailsWithoutReservingForIt) {
    LocalImage image = popImage();
    image.genres[0].groups[0].candidateCount = 65535;
    LocalProgressionCorpus corpus;
    EXPECT_FALSE(load(corpus, image.file()));
    auto const* pool = corpus.getPool("pop", 4);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->size(), 2u);
    EXPECT_LT(pool->capacity(), 100u);
}

// Pools are keyed by the genre name exactly as stored, while vocabulary keys use the normalised
// name.
TEST(LocalCorpusBinary, GenresAreMatchedAsStored) {
    LocalImage image = popImage();
    image.genres[0].name = "Pop + EDM";
    LocalProgressionCorpus corpus;
    ASSERT_TRUE(load(corpus, image.file()));
    EXPECT_EQ(corpus.getPool("popedm", 4), nullptr);
    EXPECT_NE(corpus.getPool("Pop + EDM", 4), nullptr);
    EXPECT_NE(corpus.getVocabulary("popedm", "major", ""), nullptr);
    // rfind with position 0 is a prefix test: the first vocabulary key starts with "popedm".
    EXPECT_EQ(corpus.vocabularies().begin()->first.rfind("popedm", 0), 0u);
}

}  // namespace
}  // namespace tonquill
