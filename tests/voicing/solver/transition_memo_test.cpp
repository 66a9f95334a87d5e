#include "tonquill/voicing/solver/search/transition_memo.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tonquill {
namespace {

SharedCandidateList listOf(std::size_t size) {
    return std::make_shared<std::vector<CandidateVoicing> const>(size);
}

// A row is made on its first store; entries never stored read as unknown even though the row's
// values are left unset, an exact score can be replaced by a ceiling and back, and entries across
// the flag words of a row keep apart.
TEST(VoicerPortTransitionMemoTest, StoresAndFindsWithinRows) {
    TransitionTable table(listOf(3), listOf(130));
    std::size_t bytes = 0;
    EXPECT_FALSE(table.find(1, 5).has_value());
    ASSERT_TRUE(table.store(1, 5, -2.5, true, bytes, TransitionMemo::kByteBudget));
    std::size_t const rowBytes = bytes;
    EXPECT_EQ(rowBytes, 130 * sizeof(double) + 2 * 3 * sizeof(std::uint64_t));
    for (std::size_t j : {0u, 4u, 6u, 64u, 69u, 129u}) EXPECT_FALSE(table.find(1, j).has_value()) << j;
    EXPECT_FALSE(table.find(0, 5).has_value());
    EXPECT_FALSE(table.find(2, 5).has_value());

    struct Case {
        std::size_t j;
        double value;
        bool exact;
    };
    for (Case const& c : {Case{5, 1.25, false}, Case{69, -7.0, true}, Case{129, 0.5, false}, Case{5, -3.0, true},
                          Case{64, 4.0, true}}) {
        ASSERT_TRUE(table.store(1, c.j, c.value, c.exact, bytes, TransitionMemo::kByteBudget));
        auto const known = table.find(1, c.j);
        ASSERT_TRUE(known.has_value()) << c.j;
        EXPECT_EQ(known->value, c.value) << c.j;
        EXPECT_EQ(known->exact, c.exact) << c.j;
    }
    EXPECT_EQ(bytes, rowBytes);  // later stores into the row cost nothing more
    EXPECT_EQ(table.find(1, 5)->value, -3.0);
    EXPECT_EQ(table.find(1, 69)->value, -7.0);
    EXPECT_FALSE(table.find(1, 65).has_value());
}

TEST(VoicerPortTransitionMemoTest, RefusesOutOfRangeAndPastTheBudget) {
    TransitionTable table(listOf(2), listOf(10));
    std::size_t bytes = 0;
    EXPECT_FALSE(table.store(2, 0, 1.0, true, bytes, 1 << 20));
    EXPECT_FALSE(table.store(0, 10, 1.0, true, bytes, 1 << 20));
    EXPECT_EQ(bytes, 0u);
    std::size_t const rowBytes = 10 * sizeof(double) + 2 * sizeof(std::uint64_t);
    // Room for one row only: the second row is refused and stays unknown, the first still takes stores.
    ASSERT_TRUE(table.store(0, 3, 1.0, true, bytes, rowBytes + rowBytes / 2));
    EXPECT_FALSE(table.store(1, 3, 2.0, true, bytes, rowBytes + rowBytes / 2));
    EXPECT_FALSE(table.find(1, 3).has_value());
    EXPECT_TRUE(table.store(0, 9, 2.0, false, bytes, rowBytes + rowBytes / 2));
    EXPECT_FALSE(table.store(0, 10, 2.0, false, bytes, rowBytes + rowBytes / 2));
    EXPECT_EQ(bytes, rowBytes);
}

}  // namespace
}  // namespace tonquill
