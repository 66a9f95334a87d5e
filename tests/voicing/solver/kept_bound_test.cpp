// The enumeration's cut-offs for the best-500 selection (register, rule and roughness bounds) must
// keep exactly the list, scores and order that scoring every voicing keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/progression/voice_lead_style_profile.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/enumerate/candidates.hpp"
#include "tonquill/voicing/solver/enumerate/step_limit_detail.hpp"
#include "tonquill/voicing/solver/search/voicer_port.hpp"

namespace tonquill {
namespace {

struct Kept {
    std::size_t rawCount = 0;
    std::vector<std::vector<int>> voicings;
    std::vector<double> unary;
};

// The kept list of one chord solved alone; the debug log switches the cut-offs off.
Kept keptList(Chord const& chord, VoicerPortOptions const& options, bool bounded) {
    clearVoicerPortCaches();
    setVoicerPortDebugEnabled(!bounded);
    KeptCandidateLists memo;
    voiceWithVoicerPort({chord}, options, {}, nullptr, &memo);
    setVoicerPortDebugEnabled(false);
    consumeVoicerPortDebugLog();
    auto const* entry = memo.find(options, voicerPortChordSetup(chord, options), voicerPortChordTraits(chord));
    EXPECT_NE(entry, nullptr);
    if (!entry) return {};
    // Scores the search never read are still ceilings: work every one out.
    VoiceLeadScorer const scorer(options);
    auto row = *entry->unary;
    VoicerPortCacheState caches;
    for (std::size_t j = 0; j < row.values.size(); ++j) row.exactAt(j, *entry->kept, voicerPortChordTraits(chord), scorer, caches);
    return {entry->rawCount, *entry->kept, row.values};
}

TEST(VoicerPortKeptBound, CutOffsKeepWhatScoringEverythingKeeps) {
    std::vector<char const*> const pool = {"C13#11", "F7alt", "Bb13b9", "Eb9#11", "Ab13", "Db7#9b13", "Gb13sus4",
                                           "B7b9#11", "Dm11", "Gmaj9#11", "E7b9b13/G#", "A13/C#", "Fm9"};
    std::vector<std::vector<int>> const anchors = {
        {38, 45, 50, 57, 62, 66, 69}, {36, 43, 52, 58, 62, 67, 71, 74}, {41, 48, 55, 60, 64, 69, 74}, {40, 47, 53, 57, 62, 65, 71, 76}};
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> pickChord(0, pool.size() - 1);
    std::uniform_int_distribution<std::size_t> pickAnchor(0, anchors.size() - 1);
    bool anyCut = false;
    for (auto style : {VoicingStyle::Anthem, VoicingStyle::Split, VoicingStyle::KennyBarron, VoicingStyle::GuideColor}) {
        for (bool bassChanges : {true, false}) {
            for (int round = 0; round < 3; ++round) {
                auto const chord = Chord::parse(pool[pickChord(random)]).value();
                auto options = voiceLeadSegmentOptions(anchors[pickAnchor(random)], {chord}, style, bassChanges);
                if (round == 1) {
                    // Every rule on, so each term the bound takes in is exercised.
                    for (VoicerPortRule* rule : {&options.lowIntervalRule, &options.splitFifthRule, &options.lowClusterRule,
                                                 &options.lowTensionRule, &options.nonRootBassRule,
                                                 &options.bassIntervalRule, &options.highNonRootBassRule,
                                                 &options.lowRootBassRule, &options.wideSpanRule}) {
                        *rule = {-0.75, 0xFF};
                    }
                    options.lowTensionVoices = 2;
                }
                Kept const plain = keptList(chord, options, false);
                Kept const bounded = keptList(chord, options, true);
                std::string const label = chord.symbol(true) + " style " + std::to_string(static_cast<int>(style)) +
                                          " round " + std::to_string(round);
                EXPECT_EQ(bounded.voicings, plain.voicings) << label;
                EXPECT_EQ(bounded.unary, plain.unary) << label;
                anyCut = anyCut || bounded.rawCount < plain.rawCount;
            }
        }
    }
    EXPECT_TRUE(anyCut);
}

TEST(VoicerPortKeptBound, CutOffsStayExactForUnusualCoefficientSigns) {
    // A count coefficient that rewards distance, a middle coefficient of zero and an infinite top
    // weight (NaN ceilings) take the bound's other branches; the kept list must not move.
    struct Case {
        char const* label;
        std::size_t feature;
        double weight;
    };
    Case const cases[] = {{"count rewards", 2, -1.0}, {"count zero", 2, 0.0}, {"middle zero", 5, 0.0},
                          {"middle doubled", 5, 2.0}, {"top infinite", 3, std::numeric_limits<double>::infinity()}};
    auto const anchor = std::vector<int>{36, 43, 52, 58, 62, 67, 71, 74};
    bool anyCut = false;
    for (Case const& c : cases) {
        for (char const* symbol : {"C13#11", "Bb13b9"}) {
            auto const chord = Chord::parse(symbol).value();
            auto options = voiceLeadSegmentOptions(anchor, {chord}, VoicingStyle::Anthem, true);
            options.featureWeights[c.feature] = {c.weight, 0xFF};
            Kept const plain = keptList(chord, options, false);
            Kept const bounded = keptList(chord, options, true);
            std::string const label = std::string(c.label) + " " + symbol;
            EXPECT_FALSE(plain.voicings.empty()) << label;
            EXPECT_EQ(bounded.voicings, plain.voicings) << label;
            // An infinite weight turns every score into NaN; those compare as equal here.
            EXPECT_TRUE(std::equal(bounded.unary.begin(), bounded.unary.end(), plain.unary.begin(), plain.unary.end(),
                                   [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }))
                << label;
            anyCut = anyCut || bounded.rawCount < plain.rawCount;
        }
    }
    EXPECT_TRUE(anyCut);
}

TEST(VoicerPortKeptBound, WalkOutOfStepsFallsBackToTheEnumeration) {
    // Too few steps for the walk: the enumeration runs as before and its voicings so far are kept.
    auto const chord = Chord::parse("C13#11").value();
    auto const options = voiceLeadSegmentOptions({36, 43, 52, 58, 62, 67, 71, 74}, {chord}, VoicingStyle::Anthem, true);
    detail::PlacementStepLimitScope const shortSearch(20'000);
    Kept const kept = keptList(chord, options, true);
    EXPECT_FALSE(kept.voicings.empty());
    EXPECT_LE(kept.voicings.size(), 500u);
    EXPECT_EQ(kept.voicings.size(), kept.unary.size());
}

}  // namespace
}  // namespace tonquill
