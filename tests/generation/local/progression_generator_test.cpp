// CorpusRandomGenerator over small fixture corpora: template choice and filters, the sequential debug
// walk, substitution pools and draws, the Dark & Exotic trace, and stops on unreadable tokens.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../suggestions/test_support.hpp"
#include "generation_fixture.hpp"
#include "tonquill/generation/corpus/roman_tokens.hpp"
#include "tonquill/generation/local/progression_generator.hpp"
#include "tonquill/generation/local/roman_display.hpp"

namespace tonquill {
namespace {

using testing::chordsOf;
using testing::templateOf;
using testing::templatesOf;
using Tokens = std::vector<std::string>;

std::string const kFlat = "\xE2\x99\xAD";  // ♭

// Switches on the debug trace and the sequential walk, so the template choice follows `index` and
// the test can predict it.
LocalProgressionRequest sequential(std::string genre, int length, Key key, int index = 0) {
    LocalProgressionRequest request;
    request.genre = std::move(genre);
    request.length = length;
    request.key = key;
    request.debugTrace = true;
    request.debugSequential = true;
    request.debugSequenceIndex = index;
    return request;
}

// Tonic 0 is C and tonic 4 is E.
Key const kCMajor{0, Mode::Major, MinorScaleType::Natural};
Key const kEMinor{4, Mode::Minor, MinorScaleType::Natural};

TEST(LocalGenerator, DisplayNamesOfTokensAndKeys) {
    struct Case {
        char const* token;
        std::string display;
    };
    // A lower-case numeral drops its redundant "m", while "Vm" keeps it; an empty token stays
    // empty.
    Case const cases[] = {{"bVIImaj", kFlat + "VII"}, {"iim", "ii"},        {"viidim7", "vii\xC2\xB0" "7"},
                          {"iim7b5", "ii\xC3\xB8"},   {"iim9b5", "ii\xC3\xB8" "9"}, {"V7", "V7"},
                          {"#iv", "\xE2\x99\xAF" "iv"}, {"Vm", "Vm"},       {"", ""},
                          {"viidim", "vii\xC2\xB0"}};
    for (auto const& c : cases) EXPECT_EQ(formatRomanForDisplay(c.token), c.display) << c.token;

    // Pitch class 6 is Gb under flats and F# under fifths; 10 is A# under sharps, and 8 is Ab
    // under fifths.
    EXPECT_EQ(keyRootNameForPreference(SpellingPreference::Flats, 6), "Gb");
    EXPECT_EQ(keyRootNameForPreference(SpellingPreference::Sharps, 10), "A#");
    EXPECT_EQ(keyRootNameForPreference(SpellingPreference::Fifths, 6), "F#");
    EXPECT_EQ(keyRootNameForPreference(SpellingPreference::Fifths, 8), "Ab");

    // Case and separators are ignored, so a space and a hyphen match; an empty name matches only
    // an empty name.
    EXPECT_TRUE(namesMatchNormalized("", ""));
    EXPECT_TRUE(namesMatchNormalized("Phrygian Dominant", "phrygian-dominant"));
    EXPECT_FALSE(namesMatchNormalized("Phrygian", ""));
}

// An automatic minor key is named as musicians and Key::name name it under "fifths" (C# minor,
// G# minor, but Eb and Bb minor); the flat and sharp tables stay as they are.
TEST(LocalGenerator, AutomaticKeyRootNames) {
    struct Case {
        SpellingPreference preference;
        PitchClass tonic;
        Mode mode;
        char const* name;
    };
    // Under fifths the minor key on 1 is C# while the major key on 1 is Db, so the mode changes
    // the spelling of the same tonic.
    Case const cases[] = {
        {SpellingPreference::Fifths, 1, Mode::Minor, "C#"},  {SpellingPreference::Fifths, 8, Mode::Minor, "G#"},
        {SpellingPreference::Fifths, 3, Mode::Minor, "Eb"},  {SpellingPreference::Fifths, 10, Mode::Minor, "Bb"},
        {SpellingPreference::Fifths, 6, Mode::Minor, "F#"},  {SpellingPreference::Fifths, 9, Mode::Minor, "A"},
        {SpellingPreference::Fifths, 1, Mode::Major, "Db"},  {SpellingPreference::Fifths, 8, Mode::Major, "Ab"},
        {SpellingPreference::Fifths, 6, Mode::Major, "F#"},  {SpellingPreference::Flats, 1, Mode::Minor, "Db"},
        {SpellingPreference::Flats, 8, Mode::Minor, "Ab"},   {SpellingPreference::Sharps, 3, Mode::Minor, "D#"},
        {SpellingPreference::Sharps, 10, Mode::Minor, "A#"}, {SpellingPreference::Sharps, 1, Mode::Major, "C#"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(automaticKeyRootName(c.preference, Key{c.tonic, c.mode, MinorScaleType::Natural}), c.name)
            << int(c.tonic) << (c.mode == Mode::Minor ? " minor" : " major");
    }
}

TEST(LocalGenerator, SequentialSeedIsTheRequestHash) {
    LocalProgressionRequest request;
    request.genre = "a";
    request.length = 4;
    request.debugSequenceIndex = 7;
    // A fixed hash value for genre "a", length 4 and index 7; any change to the request fields
    // moves it.
    EXPECT_EQ(sequentialGenerationSeed(request), 2649357421u);
    request.debugSequenceIndex = -3;  // counted as 0
    LocalProgressionRequest zero = request;
    zero.debugSequenceIndex = 0;
    // A negative index gives the same seed as 0.
    EXPECT_EQ(sequentialGenerationSeed(request), sequentialGenerationSeed(zero));
}

TEST(LocalGenerator, SequentialWalkIsDeterministic) {
    auto const templates = templatesOf({{"rock",
                                         {{4,
                                           {templateOf({"I", "IV", "V", "I"}), templateOf({"I", "vi", "IV", "V"}),
                                            templateOf({"I", "V", "vi", "IV"}), templateOf({"vi", "IV", "I", "V"}),
                                            templateOf({"I", "iii", "IV", "V"})}}}}});
    // Only the first three templates start from a token that has followers here.
    auto const chords = chordsOf(R"({"I": {"ii": 0.4, "iii": 0.3, "vi": 0.2, "IV": 0.1}, "vi": {"ii": 0.5, "V": 0.5},
                                    "IV": {"V": 0.6, "ii": 0.4}})");
    CorpusRandomGenerator const generator;
    auto const request = sequential("Rock", 4, kCMajor, 7);
    auto const first = generator.generateFrom(request, chords, templates, 1.0f);
    auto const second = generator.generateFrom(request, chords, templates, 1.0f);
    // With five candidates, index 7 selects the third template, index 2.
    EXPECT_EQ(first.candidateIndex, 2u);
    EXPECT_EQ(first.candidateCount, 5u);
    EXPECT_EQ(first.selectedRoman, (Tokens{"I", "V", "vi", "IV"}));
    EXPECT_EQ(first.generatedRoman, second.generatedRoman);
    ASSERT_EQ(first.chords.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(first.chords[i].root, second.chords[i].root);
        EXPECT_EQ(first.chords[i].quality, second.chords[i].quality);
        EXPECT_EQ(first.chords[i].roman, second.chords[i].roman);
    }
    // Five indices on, the walk is back at the same template.
    auto const later = generator.generateFrom(sequential("Rock", 4, kCMajor, 12), chords, templates, 1.0f);
    // Index 12 lands on candidate 2 as index 7 did, which is consistent with a walk that repeats
    // every candidateCount indices.
    EXPECT_EQ(later.candidateIndex, 2u);
    EXPECT_EQ(first.poolIndex, 2u);
    EXPECT_EQ(first.sourceIndex, 40u);
    EXPECT_EQ(first.sourceLength, 4u);
}

TEST(LocalGenerator, TemperatureZeroKeepsTheTemplate) {
    auto const templates = templatesOf({{"rock", {{4, {templateOf({"I", "bVII", "IV", "I"})}}}}});
    auto const chords = chordsOf(R"({"I": {"V": 1.0}, "bVII": {"V": 1.0}})");
    CorpusRandomGenerator const generator;
    auto request = sequential("rock", 4, Key{7, Mode::Major, MinorScaleType::Natural});
    // Turning off the sequential walk still leaves one template to choose, and temperature 0
    // leaves every token in place.
    request.debugSequential = false;
    auto const result = generator.generateFrom(request, chords, templates, 0.0f);
    EXPECT_EQ(result.generatedRoman, (Tokens{"I", "bVII", "IV", "I"}));
    EXPECT_FALSE(result.substituted);
    ASSERT_EQ(result.chords.size(), 4u);
    EXPECT_EQ(result.chords[1].root, 5);  // bVII of G is F
    EXPECT_EQ(result.chords[1].roman, kFlat + "VII");
    EXPECT_EQ(result.key, (Key{7, Mode::Major, MinorScaleType::Natural}));
    EXPECT_TRUE(result.substitutionTrace.empty());
}

TEST(LocalGenerator, FiltersModesAndKeys) {
    auto const templates = templatesOf(
        {{"modalcolorsdarkexotic",
          {{4,
            {templateOf({"I", "bII", "iv", "I"}, "phrygian-dominant", "dark"),
             templateOf({"i", "bII", "iv", "i"}, "", "dark"),
             templateOf({"i", "ii\xC3\xB8", "V7", "i"}, "harmonic", "melodic set", {}, "melodic")}}}}});
    auto const chords = chordsOf(R"({"x": {"y": 1.0}})");
    CorpusRandomGenerator const generator;

    auto request = sequential("Modal Colors: Dark & Exotic", 4, kCMajor);
    // "Phrygian Dominant" matches "phrygian-dominant" after normalisation, and only the first
    // template carries that family.
    request.modeFamily = "Phrygian Dominant";
    auto result = generator.generateFrom(request, chords, templates, 0.0f);
    EXPECT_EQ(result.candidateCount, 1u);
    EXPECT_EQ(result.modeFamily, "phrygian-dominant");
    EXPECT_EQ(result.subcategory, "dark");

    request.modeFamily = "harmonic";
    request.subcategory = "Dark";  // no match with "melodic set"
    // No template passes both filters, so no chords are produced.
    EXPECT_TRUE(generator.generateFrom(request, chords, templates, 0.0f).chords.empty());

    // A manual minor key skips templates that read as major.
    request = sequential("Modal Colors: Dark & Exotic", 4, kEMinor);
    result = generator.generateFrom(request, chords, templates, 0.0f);
    // The first template opens on a major "I" and is dropped for the E minor key, leaving 2
    // candidates.
    EXPECT_EQ(result.candidateCount, 2u);

    // An automatic key takes the template's mode and its melodic minor scale.
    request = sequential("Modal Colors: Dark & Exotic", 4, Key{2, Mode::Major, MinorScaleType::Natural}, 2);
    // With an automatic key no template is filtered out by mode, so all 3 remain.
    request.autoKey = true;
    result = generator.generateFrom(request, chords, templates, 0.0f);
    EXPECT_EQ(result.candidateCount, 3u);
    // Index 2 picks the third template, whose minor reading and melodic scale become the key on
    // tonic 2.
    EXPECT_EQ(result.key, (Key{2, Mode::Minor, MinorScaleType::Melodic}));
    request.debugSequenceIndex = 0;
    // Index 0 picks the major first template, so the same tonic comes back as major with the
    // natural scale.
    EXPECT_EQ(generator.generateFrom(request, chords, templates, 0.0f).key,
              (Key{2, Mode::Major, MinorScaleType::Natural}));

    // No pool for the length, or no template corpus at all.
    EXPECT_TRUE(generator.generateFrom(sequential("Modal Colors: Dark & Exotic", 6, kEMinor), chords, templates, 0.0f)
                    .chords.empty());
    EXPECT_TRUE(generator.generateFrom(request, chords, LocalProgressionCorpus{}, 0.0f).chords.empty());
}

TEST(LocalGenerator, StopsOnAnUnreadableToken) {
    auto const templates = templatesOf({{"rock", {{4, {templateOf({"I", "IV", "N6", "I"})}}}}});
    CorpusRandomGenerator const generator;
    auto const result = generator.generateFrom(sequential("rock", 4, kCMajor), ChordCorpus{}, templates, 0.5f);
    // The N6 token stops generation: no chords, a default Key, and the selected template reported
    // for diagnosis.
    EXPECT_TRUE(result.stoppedOnInvalidToken);
    EXPECT_EQ(result.invalidToken, "N6");
    EXPECT_EQ(result.invalidTokenMessage, "Local progression corpus contains an unsupported roman token");
    EXPECT_TRUE(result.chords.empty());
    EXPECT_EQ(result.key, Key{});
    EXPECT_EQ(result.selectedRoman, (Tokens{"I", "IV", "N6", "I"}));

    // A key root spelling that names no letter cannot spell any chord.
    auto const plain = templatesOf({{"rock", {{4, {templateOf({"I", "IV", "V", "I"})}}}}});
    auto request = sequential("rock", 4, kCMajor);
    // "h" is not a note letter, so even the first token "I" cannot be spelled and is reported with
    // a different message.
    request.keyRootSpelling = "h";
    auto const unnamed = generator.generateFrom(request, ChordCorpus{}, plain, 0.0f);
    EXPECT_TRUE(unnamed.stoppedOnInvalidToken);
    EXPECT_EQ(unnamed.invalidToken, "I");
    EXPECT_EQ(unnamed.invalidTokenMessage,
              "Local progression corpus contains a roman token with no analyzable function");
}

TEST(LocalGenerator, SlashTokensKeepBothPartsForDisplay) {
    auto const templates = templatesOf({{"rock", {{4, {templateOf({"I", "V/V", "bVII/IV", "I"})}}}}});
    CorpusRandomGenerator const generator;
    auto const result = generator.generateFrom(sequential("rock", 4, kCMajor), ChordCorpus{}, templates, 0.0f);
    ASSERT_EQ(result.chords.size(), 4u);
    EXPECT_EQ(result.chords[1].roman, "V/V");
    // bVII over IV in C: the chord root is Bb and the bass is F, pitch class 5.
    EXPECT_EQ(result.chords[2].roman, kFlat + "VII/IV");
    EXPECT_EQ(result.chords[2].bass, 5);
}

// Pop + EDM draws from the first three accepted diatonic followers and one strong chromatic one.
TEST(LocalGenerator, PopEdmPools) {
    auto const templates = templatesOf({{"popedm", {{3, {templateOf({"I", "V", "I"})}}}}});
    CorpusRandomGenerator const generator;
    // Runs 200 sequential indices and collects every token produced at the middle position, so the
    // set shows which followers of "I" the draw can reach.
    auto chosen = [&](char const* followers) {
        auto const chords = chordsOf(followers);
        std::set<std::string> seen;
        for (int index = 0; index < 200; ++index) {
            auto const result =
                generator.generateFrom(sequential("Pop + EDM", 3, kCMajor, index), chords, templates, 1.0f);
            seen.insert(result.generatedRoman.at(1));
        }
        return seen;
    };
    // ii, iii and IV carry the three largest weights; vi and IVmaj7 never appear.
    EXPECT_EQ(chosen(R"({"I": {"ii": 0.3, "iii": 0.25, "IV": 0.2, "vi": 0.15, "IVmaj7": 0.1}})"),
              (std::set<std::string>{"ii", "iii", "IV"}));
    EXPECT_EQ(chosen(R"({"I": {"ii": 0.3, "bVII": 0.2, "iii": 0.15, "bVI": 0.1}})"),
              (std::set<std::string>{"ii", "iii", "bVII"}));
    // Accidentals written as glyphs, as our tokens write them, are chromatic too.
    EXPECT_EQ(chosen(R"({"I": {"ii": 0.3, "\u266dVII": 0.2, "iii": 0.15, "\u266dVI": 0.1, "IV": 0.05}})"),
              (std::set<std::string>{"ii", "iii", "IV", kFlat + "VII"}));
    // Weak chromatic followers only: the draw runs over every accepted follower.
    EXPECT_EQ(chosen(R"({"I": {"bVII": 0.1, "bVI": 0.05}})"), (std::set<std::string>{"bVII", "bVI"}));
}

// With the committed major-key corpus: after bVI the strong chromatic follower joins the draw next to
// the three diatonic ones, and the weaker chromatic followers stay out.
TEST(LocalGenerator, PopEdmChromaticPoolFillsWithTheCommittedCorpus) {
    ChordCorpus const& chords = test::repositoryChordCorpus();
    // Takes up to 12 followers of ♭VI from the committed corpus and splits the chromatic ones at
    // 15 %, the threshold that decides which chromatic followers may join the draw.
    CorpusTransitionList const followers = chords.getFollowing(kFlat + "VI", 12);
    std::set<std::string> strongChromatic;
    std::set<std::string> weakChromatic;
    for (auto const& [token, p] : followers) {
        if (hasChromaticPrefix(token)) (p * 100.0f >= 15.0f ? strongChromatic : weakChromatic).insert(token);
    }
    // Both groups must exist, or the test below could not tell them apart.
    ASSERT_FALSE(strongChromatic.empty());
    ASSERT_FALSE(weakChromatic.empty());

    auto const templates = templatesOf({{"popedm", {{3, {templateOf({kFlat + "VI", "IV", "I"})}}}}});
    CorpusRandomGenerator const generator;
    std::set<std::string> seen;
    for (int index = 0; index < 200; ++index) {
        auto const result = generator.generateFrom(sequential("Pop + EDM", 3, kCMajor, index), chords, templates, 1.0f);
        ASSERT_EQ(result.generatedRoman.size(), 3u);
        seen.insert(result.generatedRoman[1]);
    }
    std::set<std::string> chromatic;
    for (auto const& token : seen) {
        if (hasChromaticPrefix(token)) chromatic.insert(token);
    }
    // Exactly one chromatic follower appears in 200 draws, and it must be a strong one.
    ASSERT_EQ(chromatic.size(), 1u) << ::testing::PrintToString(seen);
    EXPECT_TRUE(strongChromatic.contains(*chromatic.begin())) << *chromatic.begin();
    EXPECT_EQ(seen.size(), 4u) << ::testing::PrintToString(seen);  // three diatonic followers and the chromatic one
}

TEST(LocalGenerator, DarkExoticTraceNamesEveryRejection) {
    auto const templates = templatesOf({{"modalcolorsdarkexotic",
                                         {{4,
                                           {templateOf({"bII", "i", "iv", "v"}, "", "Phrygian",
                                                       {"bII", "i", "iv", "v", "VII"})}}}}});
    auto const chords = chordsOf(R"({"bII": {"III": 0.3, "v": 0.25, "VI": 0.2, "VII": 0.15, "ii": 0.1}})");
    CorpusRandomGenerator const generator;
    auto const result =
        generator.generateFrom(sequential("Modal Colors: Dark & Exotic", 4, kEMinor), chords, templates, 1.0f);
    // At position 2 all five followers of bII are refused: III, VI and ii lie outside the
    // vocabulary, and v and VII are in it but would lose the Phrygian identity. At position 3 the
    // previous chord "i" has no followers in this corpus.
    EXPECT_EQ(result.substitutionTrace,
              (Tokens{"position 2: no eligible candidate (outside subcategory vocabulary=3, would lose Phrygian "
                      "identity=2)",
                      "position 3: no following-chord candidates"}));
    // No substitution happened, yet the template still yields its four chords.
    EXPECT_FALSE(result.substituted);
    EXPECT_EQ(result.chords.size(), 4u);

    // Without debugTrace nothing is traced.
    auto quiet = sequential("Modal Colors: Dark & Exotic", 4, kEMinor);
    quiet.debugTrace = false;
    EXPECT_TRUE(generator.generateFrom(quiet, chords, templates, 1.0f).substitutionTrace.empty());
}

// Dark & Exotic draws by weight; followers of weight zero still get a fair draw.
TEST(LocalGenerator, DarkExoticZeroWeightsDrawUniformly) {
    auto const templates = templatesOf({{"modalcolorsdarkexotic",
                                         {{4,
                                           {templateOf({"i", "bVI", "bII", "i"}, "", "Phrygian",
                                                       {"i", "bVI", "bII", "i", "bVII", "v"})}}}}});
    // Both followers of "i" have weight 0, so a weighted draw alone could not choose between them;
    // both must still turn up over 100 indices.
    auto const chords = chordsOf(R"({"i": {"bVII": 0.0, "v": 0.0}})");
    CorpusRandomGenerator const generator;
    std::set<std::string> seen;
    for (int index = 0; index < 100; ++index) {
        auto const result = generator.generateFrom(sequential("Modal Colors: Dark & Exotic", 4, kEMinor, index),
                                                   chords, templates, 1.0f);
        ASSERT_EQ(result.generatedRoman.size(), 4u);
        EXPECT_EQ(result.generatedRoman[2], "bII");  // a bII position never changes
        seen.insert(result.generatedRoman[1]);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"bVII", "v"}));
}

}  // namespace
}  // namespace tonquill
