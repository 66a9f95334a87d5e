/*
 * Tests for the corpus build tool. Token lists and song sections are counted into bigram and
 * trigram tables. Weighted sources are combined into chord-corpus tables and written as a
 * scrambled binary image that ChordCorpus loads. Genre checks and template selection from source
 * progressions are also covered. So are the local-progression image round trip and the identity
 * rules that modal templates must keep.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "corpus/chord_corpus_builder.hpp"
#include "corpus/corpus_import.hpp"
#include "corpus/genre_split.hpp"
#include "corpus/local_corpus_builder.hpp"
#include "corpus/modal_templates.hpp"
#include "corpus/template_selection.hpp"
#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/corpus/local_progression_corpus.hpp"
#include "tonquill/generation/corpus/scramble.hpp"

namespace tonquill::corpus_tool {
namespace {

using Tokens = std::vector<std::string>;
std::string const kFlatSeven = "\xE2\x99\xAD" "VII";
std::string const kFlatTwo = "\xE2\x99\xAD" "II";

// Runs the same path as a shipped file: build the image, scramble it, then load it. A failed load
// is recorded, but the corpus is still returned so the caller's checks run.
ChordCorpus loaded(ChordCorpusTables const& tables) {
    auto bytes = chordCorpusImage(tables);
    scrambleCorpusBytes(CorpusFile::Chord, bytes);
    ChordCorpus corpus;
    EXPECT_TRUE(corpus.loadFromBinary(bytes.data(), bytes.size()));
    return corpus;
}

TEST(ChordCorpusBuilder, CountsStayInsideEachSong) {
    // Without looping, n-grams stay inside each list, so (V, IV) across the two songs is absent,
    // and two-token songs give no trigrams.
    auto const counts = countTokenLists({{"I", "V"}, {"IV", "I"}}, false);
    EXPECT_EQ(counts.bigrams.size(), 2u);
    EXPECT_FALSE(counts.bigrams.contains({"V", "IV"}));
    EXPECT_TRUE(counts.trigrams.empty());
    // Looping wraps the four tokens around, adding (iv, i). It gives exactly four trigrams, one
    // starting at each position.
    auto const loops = countTokenLists({{"i", kFlatTwo, "i", "iv"}}, true);
    EXPECT_EQ(loops.bigrams.at({"iv", "i"}), 1u);
    EXPECT_EQ(loops.trigrams.size(), 4u);
}

// Each distinct n-gram counts at most once per section. (i, kFlatSeven) occurs 50 times in the
// riff and once in the second section, so it totals 2. (kFlatSeven, iv) occurs only in the riff,
// so it totals 1.
TEST(ChordCorpusBuilder, ATransitionCountsOncePerSection) {
    // A riff played 50 times through one section weighs as much as a change played once elsewhere.
    Tokens riff;
    for (int i = 0; i < 50; ++i) riff.insert(riff.end(), {"i", kFlatSeven});
    riff.push_back("iv");
    auto const counts = countSections({{riff}, {{"i", kFlatSeven, "i"}}}, false);
    EXPECT_EQ(counts.bigrams.at({"i", kFlatSeven}), 2u);
    EXPECT_EQ(counts.bigrams.at({kFlatSeven, "i"}), 2u);
    EXPECT_EQ(counts.bigrams.at({kFlatSeven, "iv"}), 1u);
    EXPECT_EQ(counts.trigrams.at({"i", kFlatSeven, "i"}), 2u);
    EXPECT_EQ(counts.trigrams.at({kFlatSeven, "i", kFlatSeven}), 1u);
    // The lines of one section share its count, and no n-gram spans two lines.
    auto const lines = countSections({{{"I", "V", "I"}, {"I", "V"}}}, false);
    EXPECT_EQ(lines.bigrams.at({"I", "V"}), 1u);
    EXPECT_FALSE(lines.bigrams.contains({"I", "I"}));
}

// Sections are keyed by the id before "@". "0002.1" and "0002.2" are different sections, and each
// mode is filtered first. Major has "0001", "0002.2" and "0003#1", the last holding both its lines
// in order.
TEST(ChordCorpusBuilder, SectionsFollowTheLineIdsOfOneMode) {
    std::vector<TokenSong> const lines{{"0001", "C", Mode::Major, {"I", "V"}},
                                       {"0002.1@1", "A", Mode::Minor, {"i", "iv"}},
                                       {"0002.1@2", "A", Mode::Minor, {"V", "i"}},
                                       {"0002.2", "C", Mode::Major, {"I", "IV"}},
                                       {"0003#1@1", "E", Mode::Major, {"IV", "I"}},
                                       {"0003#1@2", "E", Mode::Major, {"V", "I"}}};
    auto const major = songSections(lines, Mode::Major);
    ASSERT_EQ(major.size(), 3u);
    EXPECT_EQ(major[2], (TokenSection{{"IV", "I"}, {"V", "I"}}));
    auto const minor = songSections(lines, Mode::Minor);
    ASSERT_EQ(minor.size(), 1u);
    EXPECT_EQ(minor[0].size(), 2u);
    EXPECT_EQ(sectionOf("Early_Choral/Bach/001#2@3"), "Early_Choral/Bach/001#2");
}

// The third argument sets the trigram context threshold that the trigram test probes.
TEST(ChordCorpusBuilder, SourcesWeighTheSameWhateverTheirSize) {
    // Source a: 90 x (I, V); source b: 10 x (I, IV). Equal weights give P(V | I) = P(IV | I) = 0.5.
    WeightedCounts a{"a", 1.0, {}};
    a.counts.bigrams[{"I", "V"}] = 90;
    WeightedCounts b{"b", 1.0, {}};
    b.counts.bigrams[{"I", "IV"}] = 10;
    auto const corpus = loaded(combineCounts({a, b}, 3));
    EXPECT_FLOAT_EQ(corpus.getTransitionProb("I", "V"), 0.5f);
    EXPECT_FLOAT_EQ(corpus.getTransitionProb("I", "IV"), 0.5f);
}

TEST(ChordCorpusBuilder, TrigramsNeedAContextSeenThreeTimes) {
    WeightedCounts s{"s", 1.0, countTokenLists({{"I", "IV", "V"}, {"I", "IV", "I"}, {"I", "IV", "V"}, {"ii", "V", "I"}}, false)};
    auto const tables = combineCounts({s}, 3);
    auto const corpus = loaded(tables);
    EXPECT_EQ(tables.trigrams.size(), 2u);  // only the context (I, IV)
    EXPECT_NEAR(corpus.getTransitionProbWithContext("I", "IV", "V"), 2.0 / 3.0, 1e-6);
    EXPECT_FLOAT_EQ(corpus.getTransitionProbWithContext("ii", "V", "I"), corpus.getTransitionProb("V", "I"));
    EXPECT_EQ(tables.strings, (Tokens{"I", "IV", "V", "ii"}));
}

// Building twice from equal counts must give byte-identical images, so the committed files can be
// compared by bytes.
TEST(ChordCorpusBuilder, SameCountsGiveTheSameBytes) {
    WeightedCounts s{"s", 1.0, countTokenLists({{"I", "vi", "IV", "V", "I"}, {"i", kFlatSeven, "i"}}, false)};
    EXPECT_EQ(chordCorpusImage(combineCounts({s}, 1)), chordCorpusImage(combineCounts({s}, 1)));
}

// A plain VII counts as an idiom in minor but not in major. Adding a seventh, or a b5 rather than
// a power-chord 5, stops a token from counting.
TEST(GenreSplit, RockIdiomsDecideAtFivePercent) {
    EXPECT_TRUE(isRockIdiom("I5", Mode::Major));
    EXPECT_TRUE(isRockIdiom(kFlatSeven, Mode::Major));
    EXPECT_TRUE(isRockIdiom("\xE2\x99\xAD" "VI/I", Mode::Major));
    EXPECT_FALSE(isRockIdiom("VII", Mode::Major));
    EXPECT_TRUE(isRockIdiom("VII", Mode::Minor));
    EXPECT_FALSE(isRockIdiom("VII7", Mode::Minor));
    EXPECT_FALSE(isRockIdiom("V7b5", Mode::Major));
    Tokens song(19, "I");
    EXPECT_FALSE(isRockSong(song, Mode::Major));
    // One idiom in 20 tokens is exactly 5 %, which already marks the song as rock.
    song.push_back("IV5");  // 1 of 20
    EXPECT_TRUE(isRockSong(song, Mode::Major));
}

TEST(TemplateSelection, TonicWindowsRankedBySongsThatShareThem) {
    std::vector<SourceProgression> sources{
        {{"I", "vi", "IV", "V", "I", "IV", "V", "I"}, Mode::Major, 1},
        {{"ii", "I", "vi", "IV", "V", "I"}, Mode::Major, 1},
        {{"i", "iv", "V", "i"}, Mode::Minor, 1},
    };
    auto const chosen = selectTemplates(sources, {4, Mode::Major, 2, false});
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].romans, (Tokens{"I", "vi", "IV", "V"}));
    EXPECT_EQ(chosen[0].sourceIndex, 0u);
    EXPECT_EQ(chosen[0].sourceRomans, sources[0].tokens);
    EXPECT_EQ(chosen[1].romans, (Tokens{"I", "IV", "V", "I"}));
    auto const minor = selectTemplates(sources, {4, Mode::Minor, 5, false});
    ASSERT_EQ(minor.size(), 1u);
    EXPECT_EQ(minor[0].sourceIndex, 2u);
    EXPECT_TRUE(isTonicToken("Imaj7", false));
    EXPECT_FALSE(isTonicToken("II7", false));
    EXPECT_FALSE(isTonicToken("I/III", false));
    EXPECT_TRUE(isTonicToken("im7", true));
}

// The pool keeps insertion order, major then minor. The minor template carries a natural minor
// scale type, and the major template has none. Fields written into the image (source index, source
// tokens, subcategory) read back unchanged.
TEST(LocalCorpusBuilder, ImageLoadsWithAllFields) {
    ProgressionTemplate minor{{"i", kFlatTwo, "i", "iv"}, Mode::Minor, "Phrygian", "Phrygian", 3, {"iv", "i", kFlatTwo, "i", "iv"}};
    ProgressionTemplate major{{"I", "IV", "V7b9", "I"}, Mode::Major, "", "", 0, {"I", "IV", "V7b9", "I"}};
    auto bytes = localCorpusImage({{"modalcolorsdarkexotic", {{4, {major, minor}}}}});
    scrambleCorpusBytes(CorpusFile::LocalProgression, bytes);
    LocalProgressionCorpus corpus;
    ASSERT_TRUE(corpus.loadFromBinary(bytes.data(), bytes.size()));
    auto const* pool = corpus.getPool("modalcolorsdarkexotic", 4);
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->size(), 2u);
    EXPECT_FALSE((*pool)[0].minorScaleType.has_value());
    EXPECT_EQ((*pool)[0].accidentalCount, 1);
    EXPECT_EQ((*pool)[0].numeralCaseClass, 0);
    EXPECT_EQ((*pool)[1].minorScaleType, MinorScaleType::Natural);
    EXPECT_EQ((*pool)[1].numeralCaseClass, 1);  // lower case only: "♭II" counts for neither case
    EXPECT_EQ((*pool)[1].sourceIndex, 3);
    EXPECT_EQ((*pool)[1].sourceRomans, minor.sourceRomans);
    EXPECT_EQ((*pool)[1].subcategory, "Phrygian");
}

// An empty string means the progression keeps its family's identity. Otherwise the first problem
// found is named. Phrygian needs the tonic i, the flat-two chord beside it, and no major I. The
// Dorian line also rejects a major I.
TEST(ModalTemplates, IdentityRulesOfTheFamilies) {
    ModalTemplateLine phrygian{"modalcolorsdarkexotic", "Phrygian", "Phrygian", "E", Mode::Minor, {}};
    EXPECT_EQ(modalIdentityProblem({"i", kFlatTwo, "III", kFlatTwo}, phrygian), "");
    EXPECT_EQ(modalIdentityProblem({"i", "iv", "III", "iv"}, phrygian), "has no bII beside the tonic");
    EXPECT_EQ(modalIdentityProblem({"iv", kFlatTwo, "V", "iv"}, phrygian), "has no tonic i");
    EXPECT_EQ(modalIdentityProblem({"i", kFlatTwo, "I", "iv"}, phrygian), "holds the other tonic I");
    ModalTemplateLine dominant{"modalcolorsdarkexotic", "Phrygian", "Phrygian Dominant", "E", Mode::Major, {}};
    EXPECT_EQ(modalIdentityProblem({"iv", "\xE2\x99\xADIII", kFlatTwo, "I7"}, dominant), "");
    ModalTemplateLine dorian{"modalcolorslightdreamy", "Dorian", "Dorian", "D", Mode::Minor, {}};
    EXPECT_EQ(modalIdentityProblem({"i", "IV", "i", "v"}, dorian), "");
    EXPECT_EQ(modalIdentityProblem({"i", "IV", "I", "v"}, dorian), "holds the other tonic I");

    // In E, these chords tokenize to the progression rejected above for lacking the flat-two chord
    // beside the tonic, and tokenizing throws.
    EXPECT_THROW(tokenizeModalTemplates({{"modalcolorsdarkexotic", "Phrygian", "Phrygian", "E", Mode::Minor, {"Em", "Am", "G", "Am"}}}),
                 std::runtime_error);
    auto const ok = tokenizeModalTemplates({{"modalcolorsdarkexotic", "Phrygian", "Phrygian", "E", Mode::Minor, {"Em", "F", "G", "F"}}});
    EXPECT_EQ(ok.front().tokens, (Tokens{"i", kFlatTwo, "III", kFlatTwo}));
}

}  // namespace
}  // namespace tonquill::corpus_tool
