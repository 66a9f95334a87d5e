/*
 * Checks voicing roughness and the harmonic partial tables it reads. Partials of the notes are
 * merged into distinct frequency indexes and given amplitude 1/k for harmonic k. Pair weights
 * between nearby distinct frequencies are summed with both amplitudes and divided by the total
 * energy. The tests pin worked values, the per-list cache and its eviction, finite results for
 * notes far outside the table, and bit-exact agreement between the pair-table walk and a plain
 * summation. They also check the floor bound and the layout of the table rows and note masks.
 */
#include "tonquill/voicing/solver/score/roughness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "tonquill/voicing/solver/score/harmonic_partial_table.hpp"

namespace tonquill {
namespace {

// The extreme ints probe note arithmetic that could overflow or index far outside the table.
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// The empty voicing and a single note have no pair and give 0. Among two-note voicings the octave
// is smoothest and the minor second roughest.
TEST(RoughnessTest, WorkedValues) {
    struct Case {
        std::vector<int> voicing;
        double expected;
        double tolerance;
    };
    Case const cases[] = {
        {{}, 0.0, 0.0},
        {{60}, 0.0, 0.0},
        {{60, 72}, 0.0018, 0.0001},   // octave
        {{60, 61}, 0.48, 0.005},      // minor second
        {{60, 67}, 0.023, 0.0005},    // fifth
        {{60, 64, 67}, 0.12, 0.002},  // major triad
        {{60, 60}, 0.0014, 0.0001},   // unison, only from a fixed voicing
        {{67, 60}, 0.023, 0.0005},    // order does not change the value
    };
    // Default caches are used, so values go through the cache as in the solver.
    VoicerPortCacheState caches;
    for (auto const& c : cases) {
        double const value = voicingRoughness(c.voicing, caches);
        EXPECT_NEAR(value, c.expected, c.tolerance) << ::testing::PrintToString(c.voicing);
        EXPECT_GE(value, 0.0);
    }
    EXPECT_LT(voicingRoughness({60, 72}, caches), voicingRoughness({60, 67}, caches));
    EXPECT_LT(voicingRoughness({60, 67}, caches), voicingRoughness({60, 61}, caches));
}

// Caches built with roughness capacity 0 store nothing, yet return the same value. The key is the
// list as given, so a reordered triad becomes a second entry. It is compared with DOUBLE_EQ
// because amplitudes are added in note order, which can move the last bit.
TEST(RoughnessTest, CachedValueEqualsComputedAndKeyIsTheListAsGiven) {
    VoicerPortCacheState caches;
    VoicerPortCacheState uncached(256, 0);
    double const computed = voicingRoughness({60, 64, 67}, caches);
    EXPECT_EQ(caches.roughness.size(), 1u);
    EXPECT_EQ(voicingRoughness({60, 64, 67}, caches), computed);
    EXPECT_EQ(voicingRoughness({60, 64, 67}, uncached), computed);
    EXPECT_EQ(uncached.roughness.size(), 0u);

    EXPECT_DOUBLE_EQ(voicingRoughness({67, 60, 64}, caches), computed);
    EXPECT_EQ(caches.roughness.size(), 2u);

    // Fewer than two notes never touch the cache.
    voicingRoughness({60}, caches);
    voicingRoughness({}, caches);
    EXPECT_EQ(caches.roughness.size(), 2u);

    // A planted value is served as is: the cache is consulted before computing.
    caches.roughness.put({50, 51}, 7.5);
    EXPECT_EQ(voicingRoughness({50, 51}, caches), 7.5);
}

// With capacity 4, the fifth pair inserted pushes out the first one inserted, {60, 61}, and keeps
// the newest, {60, 65}.
TEST(RoughnessTest, RoughnessCacheEvictsAtItsCapacity) {
    VoicerPortCacheState caches(256, 4);
    for (int top = 61; top <= 65; ++top) voicingRoughness({60, top}, caches);
    EXPECT_EQ(caches.roughness.size(), 4u);
    EXPECT_FALSE(caches.roughness.contains({60, 61}));
    EXPECT_TRUE(caches.roughness.contains({60, 65}));
}

// Notes from unchecked documents must neither read outside the partial table nor produce NaN.
TEST(RoughnessTest, NotesOutsideTheMidiRangeStayFiniteAndSafe) {
    // Every case must give a finite, non-negative value, including pairs at both int limits.
    std::vector<int> const cases[] = {
        {-1, 11},     {127, 128},         {-12, 0, 7},          {200, 207},
        {kIntMin, 60}, {60, kIntMax},     {kIntMin, kIntMax},   {kIntMax, kIntMax},
        {-5000, -4999}, {0, 127},
    };
    VoicerPortCacheState caches;
    for (auto const& voicing : cases) {
        double const value = voicingRoughness(voicing, caches);
        EXPECT_TRUE(std::isfinite(value)) << ::testing::PrintToString(voicing);
        EXPECT_GE(value, 0.0) << ::testing::PrintToString(voicing);
    }
    // Just outside the table the same pitch formula carries on the trend of the table's edge notes.
    double const lowEdge = voicingRoughness({0, 12}, caches);
    double const belowTable = voicingRoughness({-1, 11}, caches);
    EXPECT_GT(belowTable, lowEdge);
    EXPECT_LT(belowTable, lowEdge * 1.1);
    double const highEdge = voicingRoughness({127, 128}, caches);
    double const aboveTable = voicingRoughness({128, 129}, caches);
    EXPECT_LT(aboveTable, highEdge);
    EXPECT_GT(aboveTable, highEdge * 0.85);
}

// The pair table must give what the partials give directly (up to the order amplitudes are added in).
TEST(RoughnessTest, PairTableAgreesWithDirectEvaluation) {
    // Random voicings of 2 to 13 notes are used, and every fourth round adds an octave doubling or
    // repeated note. The pair table must match direct evaluation within a relative 1e-12.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> note(0, 127);
    std::uniform_int_distribution<int> size(2, 13);
    for (int round = 0; round < 3000; ++round) {
        std::vector<int> voicing(static_cast<std::size_t>(size(random)));
        for (int& m : voicing) m = note(random);
        if (round % 4 == 0) voicing.push_back(voicing.front() + 12 <= 127 ? voicing.front() + 12 : voicing.front());
        double const direct = detail::roughnessFromPartials(voicing);
        double const tabled = detail::roughnessFromPairTable(voicing);
        ASSERT_NEAR(tabled, direct, 1e-12 * std::max(1.0, direct)) << ::testing::PrintToString(voicing);
    }
    // With a note at 200, outside the table, both routes must give the identical value.
    EXPECT_EQ(detail::roughnessFromPairTable({70, 200}), detail::roughnessFromPartials({70, 200}));
}

// Replies depend on roughness to the last bit, so the table walk must keep one summation: the
// amplitudes added per distinct frequency in note order, then energy and pair sums in ascending
// frequency order, as written out plainly here.
TEST(RoughnessTest, PairTableKeepsItsSummationOrderToTheLastBit) {
    HarmonicPartialTables const& table = harmonicPartialTables();
    ASSERT_TRUE(table.pairTableUsable);
    // Indexing the map by distinct index makes iteration run in ascending frequency. Amplitudes
    // for one index add up in note order, harmonic k adding 1/k. Because the distinct frequencies
    // are sorted, the inner loop can stop at the first offset past reach. The weight for the pair
    // (x, x + offset) sits at pairStart[x] + offset - 1.
    auto const plain = [&](std::vector<int> const& voicing) {
        std::map<std::size_t, double> amplitude;
        for (int m : voicing) {
            for (int k = 0; k < kHarmonicPartialCount; ++k) {
                amplitude[table.distinctIndex[m][k]] += 1.0 / static_cast<double>(k + 1);
            }
        }
        std::vector<std::pair<std::size_t, double>> const present(amplitude.begin(), amplitude.end());
        double energy = 0.0;
        for (auto const& [index, a] : present) energy += a * a;
        double roughness = 0.0;
        for (std::size_t x = 0; x < present.size(); ++x) {
            for (std::size_t y = x + 1; y < present.size(); ++y) {
                std::size_t const offset = present[y].first - present[x].first;
                if (offset > table.reach(present[x].first)) break;
                roughness += table.pairWeights[table.pairStart[present[x].first] + offset - 1] * present[x].second *
                             present[y].second;
            }
        }
        return roughness / energy;
    };
    std::mt19937 random(11);
    std::uniform_int_distribution<int> note(0, 127);
    std::uniform_int_distribution<int> size(2, 14);
    for (int round = 0; round < 2000; ++round) {
        std::vector<int> voicing(static_cast<std::size_t>(size(random)));
        for (int& m : voicing) m = note(random);
        // Octave doublings and repeated notes: partials of several notes merge.
        int const octaves = 12 * (1 + round % 3);
        int const up = voicing.front() + octaves;
        int const down = voicing.front() - octaves;
        int const doubled = up <= 127 ? up : (down >= 0 ? down : voicing.front());
        if (round % 5 == 1) voicing.push_back(doubled);
        if (round % 5 == 2) voicing.insert(voicing.begin() + 1, voicing.back());
        if (round % 3 == 0) std::sort(voicing.begin(), voicing.end());
        double const expected = plain(voicing);
        double const tabled = detail::roughnessFromPairTable(voicing);
        // memcmp compares the raw bits, so even a last-bit rounding difference fails the test.
        ASSERT_EQ(std::memcmp(&expected, &tabled, sizeof(double)), 0) << ::testing::PrintToString(voicing);
    }
}

// The floor lets the solver skip exact roughness; above the exact value it would change results.
TEST(RoughnessTest, FloorNeverExceedsTheValueAndStaysClose) {
    // The floor must never pass the exact value and must stay within a relative 1e-8 below it.
    // Repeated notes are included as fixed voicings may have them.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> note(0, 127);
    std::uniform_int_distribution<int> size(2, 14);
    VoicerPortCacheState caches;
    for (int round = 0; round < 3000; ++round) {
        std::vector<int> voicing(static_cast<std::size_t>(size(random)));
        for (int& m : voicing) m = note(random);
        if (round % 3 == 0) voicing.push_back(voicing.front());  // a repeated note, as fixed voicings may have
        double const exact = voicingRoughness(voicing, caches);
        double const floor = voicingRoughnessFloor(voicing);
        ASSERT_LE(floor, exact) << ::testing::PrintToString(voicing);
        ASSERT_GE(floor, exact * (1.0 - 1e-8)) << ::testing::PrintToString(voicing);
    }
    // A single note has no pair, and a note outside the table gives no floor, so both return 0.
    EXPECT_EQ(voicingRoughnessFloor({60}), 0.0);
    EXPECT_EQ(voicingRoughnessFloor({60, 200}), 0.0);  // outside the table: no floor
}

// Thirteen notes are never stored in the cache, so the size stays 0. Each call recomputes, and the
// result equals the pair-table walk itself.
TEST(RoughnessTest, VoicingsTooLongForTheTableAreComputedEveryTime) {
    VoicerPortCacheState caches;
    std::vector<int> const wide{36, 40, 43, 47, 50, 54, 57, 61, 64, 68, 71, 75, 78};
    double const first = voicingRoughness(wide, caches);
    EXPECT_EQ(caches.roughness.size(), 0u);
    EXPECT_EQ(voicingRoughness(wide, caches), first);
    EXPECT_EQ(first, detail::roughnessFromPairTable(wide));
}

// pairStart has one more entry than distinct, so row i runs up to pairStart[i + 1]. The weights
// are checked against harmonicPairCurve on every 37th index. The first pair past reach must have a
// negative curve value, which is why stopping at reach loses nothing.
TEST(HarmonicPartialTableTest, PairTableCoversExactlyTheClosePairs) {
    HarmonicPartialTables const& table = harmonicPartialTables();
    ASSERT_TRUE(table.pairTableUsable);
    ASSERT_EQ(table.pairStart.size(), table.distinct.size() + 1);
    EXPECT_TRUE(std::is_sorted(table.distinct.begin(), table.distinct.end()));
    for (std::size_t i = 0; i + 1 < table.distinct.size(); i += 37) {
        std::size_t const reach = table.reach(i);
        for (std::size_t offset = 1; offset <= reach; ++offset) {
            EXPECT_EQ(table.pairWeights[table.pairStart[i] + offset - 1],
                      harmonicPairCurve(table.distinct[i], table.distinct[i + offset]));
        }
        if (i + reach + 1 < table.distinct.size()) {
            EXPECT_LT(harmonicPairCurve(table.distinct[i], table.distinct[i + reach + 1]), 0.0) << i;
        }
    }
    // The rows the roughness walk reads name the same reach and weights, for every index.
    ASSERT_LE(table.distinct.size(), HarmonicPartialTables::kMostDistinct);
    // farthest[i] is the last index paired with i. rowWeights[i] is shifted back by i, so
    // rowWeights[i][j - 1] is the weight for the pair (i, j). Example: i = 5, j = 7 reads
    // pairStart[5] + 1.
    for (std::size_t i = 0; i < table.distinct.size(); ++i) {
        ASSERT_EQ(table.farthest[i], i + table.reach(i)) << i;
        ASSERT_EQ(table.rowWeights[i] + i, table.pairWeights.data() + table.pairStart[i]) << i;
    }
    // Each note's presence window holds exactly its partials' indexes.
    for (int m = 0; m < kHarmonicTableNotes; ++m) {
        auto const& mask = table.noteMasks[m];
        std::vector<std::size_t> fromMask;
        for (std::size_t w = 0; w < HarmonicPartialTables::kNoteMaskWords; ++w) {
            for (std::size_t bit = 0; bit < 64; ++bit) {
                if ((mask.words[w] >> bit) & 1u) fromMask.push_back((mask.firstWord + w) * 64 + bit);
            }
        }
        std::vector<std::size_t> const expected(std::begin(table.distinctIndex[m]), std::end(table.distinctIndex[m]));
        ASSERT_EQ(fromMask, expected) << m;
        ASSERT_LE(mask.firstWord + HarmonicPartialTables::kNoteMaskWords, table.presenceWords) << m;
    }
    // Octave-related partials share an index, and only those: by the octave rule.
    EXPECT_TRUE(table.octavesLineUp);
    // Each note splits into pitch class plus 12 times octave, and its share bit is 1 <<
    // pitchClass.
    for (int m = 0; m < kHarmonicTableNotes; ++m) {
        auto const& mask = table.noteMasks[m];
        ASSERT_TRUE(std::equal(std::begin(mask.indexes), std::end(mask.indexes), std::begin(table.distinctIndex[m])));
        ASSERT_EQ(mask.shareBit, 1u << mask.pitchClass);
        ASSERT_EQ(mask.pitchClass + 12 * mask.octave, m);
    }
    struct Shared {
        int octaves;
        std::uint32_t harmonics;  // bit k - 1 for harmonic k
    };
    // Zero octaves share all harmonics 1 to 11 (0x7ff). One octave gives 0x2aa, bits 1, 3, 5, 7
    // and 9, which are harmonics 2, 4, 6, 8 and 10. The sets shrink as the distance grows until
    // four octaves share none.
    for (auto const& c : {Shared{0, 0x7ff}, Shared{1, 0x2aa}, Shared{2, 0x88}, Shared{3, 0x80}, Shared{4, 0},
                          Shared{-1, 0x1f}, Shared{-2, 0x3}, Shared{-3, 0x1}, Shared{-4, 0}}) {
        EXPECT_EQ(harmonicsSharedAcross(c.octaves), c.harmonics) << c.octaves;
    }
    // Harmonic 4 of note 48 and harmonic 2 of note 60 are the same frequency, so they share an
    // index. Fundamentals a semitone apart do not.
    EXPECT_EQ(table.distinctIndex[48][3], table.distinctIndex[60][1]);
    EXPECT_NE(table.distinctIndex[60][0], table.distinctIndex[61][0]);
}

TEST(HarmonicPartialTableTest, FrequenciesFollowThePitchOfEachHarmonic) {
    struct Case {
        int midi;
        int harmonic;
        double hz;
    };
    Case const cases[] = {
        {69, 1, 440.0}, {69, 2, 880.0}, {57, 2, 440.0}, {60, 1, 261.6255653}, {60, 3, 784.8766960},
        {0, 1, 8.1757989}, {127, 11, 137982.390},
    };
    // Frequencies follow 440 Hz at note 69, multiplied by the harmonic number. For example, note
    // 57 harmonic 2 is 2 × 220 = 440.
    for (auto const& c : cases) {
        EXPECT_NEAR(harmonicPartialFrequency(c.midi, c.harmonic), c.hz, c.hz * 1e-6) << c.midi << " h" << c.harmonic;
    }
    // Whole octaves apart land on the identical value, so merging can join them.
    EXPECT_EQ(harmonicPartialFrequency(48, 4), harmonicPartialFrequency(60, 2));
    EXPECT_EQ(harmonicPartialFrequency(36, 8), harmonicPartialFrequency(60, 2));
    // Note 130 lies beyond the table, and the tabled function returns the formula's value there
    // exactly. Inside the table the two agree within 1e-9.
    EXPECT_EQ(harmonicPartialFrequency(130, 1), harmonicPartialFrequencyUntabled(130, 1));
    EXPECT_NEAR(harmonicPartialFrequencyUntabled(60, 3), harmonicPartialFrequency(60, 3), 1e-9);
    EXPECT_DOUBLE_EQ(harmonicPartialAmplitude(4), 0.25);
}

}  // namespace
}  // namespace tonquill
