#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "corpus/corpus_build.hpp"
#include "corpus/file_io.hpp"
#include "corpus/modal_templates.hpp"
#include "corpus/template_selection.hpp"
#include "corpus/token_validation.hpp"
#include "generation/chord_corpus.hpp"
#include "generation/corpus_roman.hpp"
#include "generation/corpus_scramble.hpp"
#include "generation/local_progression_corpus.hpp"
#include "theory/roman_mode_inference.hpp"
#include "theory/roman_numeral_parse.hpp"

namespace tonquill::corpus_tool {
namespace {

std::string const kData = std::string(TONQUILL_SOURCE_DIR) + "/data/corpus";
std::string const kResources = std::string(TONQUILL_SOURCE_DIR) + "/resources";

std::vector<std::uint8_t> bytesOf(std::string const& path) {
    std::string const text = readTextFile(path);
    return {text.begin(), text.end()};
}

// One rebuild and one load of the committed files for the whole suite.
struct Corpora {
    BuiltCorpus built = buildCorpus(kData);
    std::vector<std::uint8_t> chordFile = bytesOf(kResources + "/cc.bin");
    std::vector<std::uint8_t> localFile = bytesOf(kResources + "/pc.bin");
    ChordCorpus chords;
    LocalProgressionCorpus local;
    std::vector<std::string> strings;  // the string table of cc.bin
    bool chordsLoaded = chords.loadFromBinary(chordFile.data(), chordFile.size());
    bool localLoaded = local.loadFromBinary(localFile.data(), localFile.size());

    Corpora() {
        auto const plain = BinaryCorpusLoader::unpack(chordFile.data(), chordFile.size(), CorpusFile::Chord);
        std::size_t const count = plain[6] | (plain[7] << 8);
        std::size_t pos = 8;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t const length = plain[pos];
            strings.emplace_back(plain.begin() + static_cast<std::ptrdiff_t>(pos + 1),
                                 plain.begin() + static_cast<std::ptrdiff_t>(pos + 1 + length));
            pos += 1 + length;
        }
    }
};

Corpora const& corpora() {
    static Corpora const instance;
    return instance;
}

constexpr std::array<std::string_view, 6> kGenres{"popedm", "rock", "classical", "jazzneosoul", "modalcolorsdarkexotic",
                                                  "modalcolorslightdreamy"};

bool isSourced(std::string_view genre) { return !genre.starts_with("modalcolors"); }

TEST(CorpusFiles, RebuildFromDataGivesTheCommittedBytes) {
    auto const& c = corpora();
    EXPECT_TRUE(c.built.chordCorpus == c.chordFile) << "cc.bin drifted from data/corpus; run tonquill_corpus build";
    EXPECT_TRUE(c.built.localCorpus == c.localFile) << "pc.bin drifted from data/corpus; run tonquill_corpus build";
    EXPECT_EQ(c.built.lookupCoverage, readTextFile(kData + "/lookup-coverage.txt"));
    EXPECT_LT(c.chordFile.size() + c.localFile.size(), 8u * 1024 * 1024);
}

TEST(CorpusFiles, ReadersLoadBothFiles) {
    auto const& c = corpora();
    EXPECT_TRUE(c.chordsLoaded);
    EXPECT_TRUE(c.localLoaded);
    EXPECT_LE(c.strings.size(), 65535u);
    EXPECT_EQ(c.local.pools().size(), kGenres.size());
}

TEST(CorpusFiles, BigramRowsAreDistributionsOfPositiveProbabilities) {
    auto const& c = corpora();
    std::size_t rows = 0;
    for (auto const& token : c.strings) {
        auto const row = c.chords.getFollowing(token, 100000);
        if (row.empty()) continue;
        ++rows;
        double sum = 0;
        for (auto const& [next, p] : row) {
            ASSERT_TRUE(std::isfinite(p) && p > 0.0f) << token << " -> " << next;
            sum += p;
        }
        EXPECT_NEAR(sum, 1.0, 1e-4) << token;
    }
    EXPECT_EQ(rows, c.chords.bigramRowCount());
}

TEST(CorpusFiles, EveryTokenParsesRendersAndReadsBack) {
    auto const& c = corpora();
    for (auto const& token : c.strings) {
        ASSERT_TRUE(hasCorpusTokenShape(token)) << token;
        EXPECT_TRUE(parsesAndRendersEverywhere(token)) << token;
        EXPECT_TRUE(roundTripsInMode(token, Mode::Major) || roundTripsInMode(token, Mode::Minor)) << token;
    }
}

TEST(CorpusFiles, EveryGenreHasEveryLengthInBothModes) {
    auto const& c = corpora();
    for (auto genre : kGenres) {
        for (int length : {4, 6, 8}) {
            auto const* pool = c.local.getPool(std::string(genre), length);
            ASSERT_NE(pool, nullptr) << genre << " " << length;
            std::size_t const least = genre == "popedm" ? 32 : isSourced(genre) ? 24 : 12;
            for (Mode mode : {Mode::Major, Mode::Minor}) {
                std::set<std::vector<std::string>> distinct;
                for (auto const& candidate : *pool) {
                    if (inferRomanModeDetailed(candidate.romans).mode == mode) distinct.insert(candidate.romans);
                }
                EXPECT_GE(distinct.size(), least) << genre << " " << length << (mode == Mode::Major ? " major" : " minor");
            }
        }
    }
}

TEST(CorpusFiles, TemplatesCarryTheirSourcesModeAndFollowers) {
    auto const& c = corpora();
    std::set<std::string> const known(c.strings.begin(), c.strings.end());
    for (auto genre : kGenres) {
        for (int length : {4, 6, 8}) {
            for (auto const& candidate : *c.local.getPool(std::string(genre), length)) {
                ASSERT_EQ(candidate.romans.size(), static_cast<std::size_t>(length));
                Mode const mode = inferRomanModeDetailed(candidate.romans).mode;
                EXPECT_EQ(candidate.minorScaleType.has_value(), mode == Mode::Minor);
                EXPECT_FALSE(candidate.sourceRomans.empty());
                EXPECT_EQ(candidate.sourceLength, candidate.sourceRomans.size());
                auto const found = std::search(candidate.sourceRomans.begin(), candidate.sourceRomans.end(),
                                               candidate.romans.begin(), candidate.romans.end());
                EXPECT_TRUE(found != candidate.sourceRomans.end()) << genre;
                if (!isSourced(genre)) {
                    EXPECT_FALSE(candidate.modeFamily.empty());
                    EXPECT_FALSE(candidate.subcategory.empty());
                }
                for (auto const& token : candidate.romans) {
                    EXPECT_FALSE(c.chords.getFollowing(token, 1).empty()) << token;
                    EXPECT_TRUE(roundTripsInMode(token, mode)) << token;
                }
                // Source tokens are checked with the rest of the string table.
                for (auto const& token : candidate.sourceRomans) EXPECT_TRUE(known.contains(token)) << token;
            }
        }
    }
}

TEST(CorpusFiles, DarkExoticTemplatesKeepTheirIdentity) {
    auto const& c = corpora();
    for (int length : {4, 6, 8}) {
        for (auto const& candidate : *c.local.getPool("modalcolorsdarkexotic", length)) {
            ModalTemplateLine const line{"modalcolorsdarkexotic", candidate.modeFamily, candidate.subcategory, "C",
                                         Mode::Major, {}};
            EXPECT_EQ(modalIdentityProblem(candidate.romans, line), "") << candidate.subcategory;
            auto const* vocabulary = c.local.getVocabulary("modalcolorsdarkexotic", candidate.modeFamily, candidate.subcategory);
            ASSERT_NE(vocabulary, nullptr);
        }
    }
}

// The mode a listener hears must be the requested one: Key::detect of a sourced template's chords
// agrees with its mode in (nearly) every tonic.
TEST(CorpusFiles, SourcedTemplatesDetectInTheirModeInEveryTonic) {
    auto const& c = corpora();
    for (auto genre : kGenres) {
        if (!isSourced(genre)) continue;
        for (int length : {4, 6, 8}) {
            std::size_t agree = 0;
            std::size_t total = 0;
            for (auto const& candidate : *c.local.getPool(std::string(genre), length)) {
                Mode const mode = inferRomanModeDetailed(candidate.romans).mode;
                for (int tonic = 0; tonic < 12; ++tonic) {
                    Key const key{static_cast<PitchClass>(tonic), mode, MinorScaleType::Natural};
                    std::vector<ChordLike> chords;
                    for (auto const& token : candidate.romans) chords.push_back(*parseExtendedRoman(token, key));
                    agree += Key::detect(chords).mode == mode ? 1 : 0;
                    ++total;
                }
            }
            EXPECT_GE(agree * 10, total * 9) << genre << " " << length;
        }
    }
}

}  // namespace
}  // namespace tonquill::corpus_tool
