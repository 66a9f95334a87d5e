/*
 * Checks the voicer port caches. LruCache evicts the least recently used entry when it exceeds its
 * count, and, for candidate lists, when it exceeds a byte weight. Each thread gets its own pair of
 * caches through voicerPortThreadCaches: candidate lists keyed by VoicerPortCandidateKey, and
 * roughness values keyed by note lists. VoicerPortCacheState objects can also be built on their
 * own, and a per-thread debug log is gated by a flag. The fixture clears the calling thread's
 * caches and turns debugging off before and after each test, so no test sees another's entries.
 */
#include "tonquill/voicing/solver/base/cache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tonquill {
namespace {

// Keys differ only in floor, so each n gives a distinct key for the eviction cases.
VoicerPortCandidateKey keyNumber(int n) {
    VoicerPortCandidateKey key;
    key.pitchClasses = {0, 4, 7};
    key.floor = n;
    return key;
}

// A const shared list holding `voicings` copies of one three-note voicing; the count changes only
// the list's weight.
SharedCandidateList listOf(std::size_t voicings) {
    return std::make_shared<std::vector<CandidateVoicing> const>(voicings, CandidateVoicing{60, 64, 67});
}

class VoicerPortCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearVoicerPortCaches();
        setVoicerPortDebugEnabled(false);
    }
    void TearDown() override {
        clearVoicerPortCaches();
        setVoicerPortDebugEnabled(false);
    }
};

struct EvictionCase {
    char const* name;
    int touchedBeforeOverflow;  // key read again after the fill, -1 for none
    int expectedDropped;
};

TEST_F(VoicerPortCacheTest, CandidateCacheEvictsLeastRecentlyUsedAtCapacity) {
    // The thread's candidate cache holds 256 entries, so after keys 0-255 the put of key 256
    // evicts the least recently used. Reading key 0 again makes key 1 the oldest; reading key 100
    // leaves key 0 the oldest.
    EvictionCase const cases[] = {
        {"untouched: first inserted goes", -1, 0},
        {"first read again: second goes", 0, 1},
        {"middle read again: first still goes", 100, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        clearVoicerPortCaches();
        auto& caches = voicerPortThreadCaches();
        for (int i = 0; i < 256; ++i) caches.candidates.put(keyNumber(i), listOf(1));
        ASSERT_EQ(voicerPortCandidateCacheSize(), 256u);
        if (c.touchedBeforeOverflow >= 0) {
            // A successful get counts as a use and promotes the key.
            ASSERT_NE(caches.candidates.get(keyNumber(c.touchedBeforeOverflow)), nullptr);
        }
        caches.candidates.put(keyNumber(256), listOf(1));
        EXPECT_EQ(voicerPortCandidateCacheSize(), 256u);
        EXPECT_FALSE(caches.candidates.contains(keyNumber(c.expectedDropped)));
        for (int i = 0; i <= 256; ++i) {
            if (i != c.expectedDropped) {
                EXPECT_TRUE(caches.candidates.contains(keyNumber(i))) << i;
            }
        }
    }
}

TEST_F(VoicerPortCacheTest, RoughnessCacheHolds4096Values) {
    auto& caches = voicerPortThreadCaches();
    EXPECT_EQ(caches.roughness.capacity(), 4096u);
    // 4097 puts into a capacity of 4096 push out only the first key {0, 1}; the last value stored
    // is 4096 * 0.5 = 2048.
    for (int i = 0; i < 4097; ++i) caches.roughness.put({i, i + 1}, i * 0.5);
    EXPECT_EQ(voicerPortRoughnessCacheSize(), 4096u);
    EXPECT_FALSE(caches.roughness.contains({0, 1}));
    ASSERT_NE(caches.roughness.get({4096, 4097}), nullptr);
    EXPECT_EQ(*caches.roughness.get({4096, 4097}), 2048.0);
}

TEST_F(VoicerPortCacheTest, PutOfPresentKeyReplacesAndPromotesWithoutGrowing) {
    VoicerPortCacheState state(3, 3);
    state.roughness.put({1}, 1.0);
    state.roughness.put({2}, 2.0);
    state.roughness.put({3}, 3.0);
    // Re-putting {1} replaces 1.0 with 10.0, keeps the size at 3 and moves {1} to the front of
    // order(), the most recently used end.
    state.roughness.put({1}, 10.0);
    EXPECT_EQ(state.roughness.size(), 3u);
    EXPECT_EQ(state.roughness.order().front(), (CandidateVoicing{1}));
    EXPECT_EQ(*state.roughness.get({1}), 10.0);
    state.roughness.put({4}, 4.0);  // {2} is now the least recently used
    EXPECT_FALSE(state.roughness.contains({2}));
    EXPECT_TRUE(state.roughness.contains({1}));
}

// Roughness fills the cache by a lookup and, on a miss, an insert reusing that lookup's hash: on any
// sequence of keys that must leave the cache exactly as get then put would (order, values, evictions).
TEST_F(VoicerPortCacheTest, InsertAfterMissMatchesPut) {
    // Both caches hold 5 and see the same keys. One is filled by get then put, the other by the
    // hashing get then insertMissing with that hash.
    RoughnessCache viaPut(5);
    RoughnessCache viaMiss(5);
    std::mt19937 random(3);
    // Keys of one to three notes drawn from ten values repeat often, so hits, misses and evictions
    // all occur.
    std::uniform_int_distribution<int> note(0, 9);
    std::uniform_int_distribution<int> size(1, 3);
    for (int step = 0; step < 2000; ++step) {
        std::vector<int> key(static_cast<std::size_t>(size(random)));
        for (int& n : key) n = note(random);
        double const value = step * 0.25;
        double const* const byPut = viaPut.get(key);
        if (!byPut) viaPut.put(key, value);
        std::uint32_t hash = 0;
        double const* const byMiss = viaMiss.get(key, hash);
        ASSERT_EQ(byMiss == nullptr, byPut == nullptr) << step;
        if (byMiss) {
            ASSERT_EQ(*byMiss, *byPut) << step;
        } else {
            viaMiss.insertMissing(key, hash, value);
        }
        ASSERT_EQ(viaMiss.order(), viaPut.order()) << step;
        ASSERT_EQ(viaMiss.size(), viaPut.size()) << step;
    }
    // Keys too long to keep are neither found nor stored.
    std::vector<int> const tooLong(RoughnessCache::kMaxNotes + 1, 60);
    std::uint32_t hash = 0;
    EXPECT_EQ(viaMiss.get(tooLong, hash), nullptr);
    viaMiss.insertMissing(tooLong, hash, 1.0);
    EXPECT_FALSE(viaMiss.contains(tooLong));
}

TEST_F(VoicerPortCacheTest, HitReturnsTheStoredListWithoutCopying) {
    auto& caches = voicerPortThreadCaches();
    auto const list = listOf(2);
    caches.candidates.put(keyNumber(1), list);
    SharedCandidateList const* hit = caches.candidates.get(keyNumber(1));
    ASSERT_NE(hit, nullptr);
    // get hands back a pointer to the stored shared pointer, whose target is the very list
    // inserted.
    EXPECT_EQ(hit->get(), list.get());
    EXPECT_EQ(caches.candidates.get(keyNumber(2)), nullptr);
}

TEST_F(VoicerPortCacheTest, CandidateCacheAlsoBoundsTheBytesItHolds) {
    CandidateListWeight const weigh;
    std::size_t const four = weigh(listOf(4));
    EXPECT_GT(four, weigh(listOf(1)));
    LruCache<VoicerPortCandidateKey, SharedCandidateList, VoicerPortCandidateKeyHash,
                       CandidateListWeight>
        cache(256, 2 * four + four / 2);
    cache.put(keyNumber(0), listOf(4));
    cache.put(keyNumber(1), listOf(4));
    EXPECT_EQ(cache.weight(), 2 * four);
    cache.put(keyNumber(2), listOf(4));  // over the budget: the oldest list goes
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.weight(), 2 * four);
    EXPECT_FALSE(cache.contains(keyNumber(0)));
    // Replacing key 1 subtracts the old list's weight and adds the new one's: four +
    // weigh(listOf(1)).
    cache.put(keyNumber(1), listOf(1));  // replacing re-weighs
    EXPECT_EQ(cache.weight(), four + weigh(listOf(1)));
    cache.clear();
    EXPECT_EQ(cache.weight(), 0u);
}

TEST_F(VoicerPortCacheTest, ClearingOneThreadLeavesOtherThreadsAndSessionCaches) {
    voicerPortThreadCaches().candidates.put(keyNumber(1), listOf(1));
    voicerPortThreadCaches().roughness.put({60, 64}, 0.5);
    VoicerPortCacheState session;
    session.candidates.put(keyNumber(2), listOf(1));

    std::size_t otherBefore = 99;
    std::size_t otherAfter = 99;
    // The new thread starts with empty caches, and its clear leaves the main thread's entries in
    // place.
    std::thread other([&] {
        otherBefore = voicerPortCandidateCacheSize();
        voicerPortThreadCaches().candidates.put(keyNumber(3), listOf(1));
        clearVoicerPortCaches();
        otherAfter = voicerPortCandidateCacheSize();
    });
    other.join();
    EXPECT_EQ(otherBefore, 0u);
    EXPECT_EQ(otherAfter, 0u);
    EXPECT_EQ(voicerPortCandidateCacheSize(), 1u);
    EXPECT_EQ(voicerPortRoughnessCacheSize(), 1u);

    // Clearing empties only the calling thread's caches; the separately built session state keeps
    // its entry.
    clearVoicerPortCaches();
    EXPECT_EQ(voicerPortCandidateCacheSize(), 0u);
    EXPECT_EQ(voicerPortRoughnessCacheSize(), 0u);
    EXPECT_EQ(session.candidates.size(), 1u);
}

TEST_F(VoicerPortCacheTest, KeysDifferingInAnyMemberAreDistinct) {
    std::vector<std::function<void(VoicerPortCandidateKey&)>> const changes = {
        [](auto& k) { k.pitchClasses = {4, 0, 7}; },
        [](auto& k) { k.requiredBassMask = 1; },
        [](auto& k) { k.lowestOctave = -3; },
        [](auto& k) { k.highestOctave = 2; },
        [](auto& k) { k.ceiling = 60; },
        [](auto& k) { k.floor = 40; },
        [](auto& k) { k.minSpan = 1; },
        [](auto& k) { k.maxSpan = 126; },
        [](auto& k) { k.allowBassChanges = true; },
        [](auto& k) { k.allowDoubling = false; },
        [](auto& k) { k.minNotes = 4; },
        [](auto& k) { k.maxNotes = 5; },
    };
    // Each change alters one member relative to this base, so equality and lookup must take every
    // member into account. Pitch class order counts too: {4, 0, 7} is distinct from {0, 4, 7}.
    VoicerPortCandidateKey base{{0, 4, 7}, 0, -2, 1, 59, 43, 0, 127, false, true, 3, 3};
    VoicerPortCacheState state;
    state.candidates.put(base, listOf(1));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        VoicerPortCandidateKey changed = base;
        changes[i](changed);
        EXPECT_FALSE(changed == base) << i;
        EXPECT_EQ(state.candidates.get(changed), nullptr) << i;
    }
    VoicerPortCandidateKey const same = base;
    EXPECT_EQ(VoicerPortCandidateKeyHash{}(same), VoicerPortCandidateKeyHash{}(base));
}

TEST_F(VoicerPortCacheTest, VoicingHashFoldsSignExtendedNotesFromTheCount) {
    // The expected hash starts from the note count (2) and folds in each note with this combine
    // step, after sign extension to 64 bits, so -5 enters as its 64-bit two's complement. Swapping
    // notes must change the hash.
    auto combine = [](std::uint64_t seed, std::uint64_t v) { return seed ^ (v + 0x9e3779b9ULL + (seed << 6) + (seed >> 2)); };
    std::uint64_t expected = 2;
    expected = combine(expected, 60);
    expected = combine(expected, static_cast<std::uint64_t>(std::int64_t{-5}));
    EXPECT_EQ(CandidateVoicingHash{}({60, -5}), static_cast<std::size_t>(expected));
    EXPECT_NE(CandidateVoicingHash{}({60, 64}), CandidateVoicingHash{}({64, 60}));
}

// Each step: operation, then the log a consume right after would return (checked only when set).
TEST_F(VoicerPortCacheTest, DebugLogFollowsItsFlag) {
    struct Step {
        std::function<void()> action;
        std::optional<std::vector<std::string>> consumed;
    };
    using Lines = std::vector<std::string>;
    // An append while off is dropped, and turning on twice keeps "a". A consume returns the lines
    // and empties the log, so the empty step gets {}; clear also empties it. After switching off,
    // consume returns nothing, so "d" is never seen, and "e" is lost like the first line.
    std::vector<Step> const steps = {
        {[] { appendVoicerPortDebugLog("lost while off"); }, Lines{}},
        {[] { setVoicerPortDebugEnabled(true); }, std::nullopt},
        {[] { appendVoicerPortDebugLog("a"); }, std::nullopt},
        {[] { setVoicerPortDebugEnabled(true); }, std::nullopt},
        {[] { appendVoicerPortDebugLog("b"); }, Lines{"a", "b"}},
        {[] {}, Lines{}},
        {[] { appendVoicerPortDebugLog("c"); }, std::nullopt},
        {[] { clearVoicerPortDebugLog(); }, Lines{}},
        {[] { appendVoicerPortDebugLog("d"); }, std::nullopt},
        {[] { setVoicerPortDebugEnabled(false); }, Lines{}},
        {[] { appendVoicerPortDebugLog("e"); }, Lines{}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].action();
        if (steps[i].consumed) {
            EXPECT_EQ(consumeVoicerPortDebugLog(), *steps[i].consumed) << "step " << i;
        }
    }
    EXPECT_FALSE(voicerPortDebugEnabled());
}

// The flag and log are per thread. The new thread starts with debugging off, and its own append
// and consume leave the main thread's "main" line in place.
TEST_F(VoicerPortCacheTest, DebugStateIsPerThread) {
    setVoicerPortDebugEnabled(true);
    appendVoicerPortDebugLog("main");
    bool otherFlag = true;
    std::vector<std::string> otherLines{"x"};
    std::thread other([&] {
        otherFlag = voicerPortDebugEnabled();
        setVoicerPortDebugEnabled(true);
        appendVoicerPortDebugLog("other");
        otherLines = consumeVoicerPortDebugLog();
    });
    other.join();
    EXPECT_FALSE(otherFlag);
    EXPECT_EQ(otherLines, std::vector<std::string>{"other"});
    EXPECT_TRUE(voicerPortDebugEnabled());
    EXPECT_EQ(consumeVoicerPortDebugLog(), std::vector<std::string>{"main"});
}

}  // namespace
}  // namespace tonquill
