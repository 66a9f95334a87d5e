#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "tonquill/voicing/solver/placement.hpp"

namespace tonquill {
namespace {

struct Outcome {
    std::vector<std::vector<int>> placements;
    std::uint64_t stepsLeft = 0;
    bool exhausted = false;
};

Outcome placeWith(detail::PitchClassPlacer* placer, std::vector<int> const& list, std::vector<std::int64_t> const& bases,
                  detail::PlacementWindow const& window, std::uint64_t steps, std::size_t stopAfter) {
    Outcome outcome;
    detail::PlacementBudget budget;
    budget.stepsLeft = steps;
    auto const take = [&](std::vector<int> const& voicing) {
        outcome.placements.push_back(voicing);
        return outcome.placements.size() < stopAfter;
    };
    if (placer) {
        placer->place(list, bases, window, budget, take);
    } else {
        detail::placePitchClasses(list, bases, window, budget, take);
    }
    outcome.stepsLeft = budget.stepsLeft;
    outcome.exhausted = budget.exhausted;
    return outcome;
}

// One placer serves every placement of a thread, keeping rows per window between calls: whatever
// it kept, each placement must come out as from a fresh placer, step for step, also when the
// budget runs out or the sink stops early.
TEST(PlacementTest, ReusedPlacerMatchesAFreshOne) {
    std::mt19937 random(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<std::vector<std::int64_t>> const grids = {
        {36, 48, 60, 72}, {24, 36, 48, 60, 72, 84}, {48, 55, 60, 67, 72}, {60}};
    detail::PitchClassPlacer shared;
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        auto const& bases = grids[static_cast<std::size_t>(pick(0, static_cast<int>(grids.size()) - 1))];
        std::vector<int> list(static_cast<std::size_t>(pick(1, 6)));
        for (int& pc : list) pc = pick(0, 19) == 0 ? pick(-2, 14) : pick(0, 11);  // now and then off the classes
        detail::PlacementWindow window;
        window.low = pick(20, 70);
        window.high = window.low + pick(-2, 50);
        window.minSpan = pick(0, 2) == 0 ? pick(0, 24) : 0;
        window.maxSpan = pick(0, 2) == 0 ? pick(0, 40) : 127;
        if (pick(0, 1) == 1) window.below = window.low - pick(1, 5);
        window.lowestMask = pick(0, 2) == 0 ? static_cast<std::uint16_t>(pick(1, 0x0FFF)) : std::uint16_t{0x0FFF};
        std::uint64_t const steps = pick(0, 3) == 0 ? static_cast<std::uint64_t>(pick(0, 60)) : 1'000'000;
        std::size_t const stopAfter = pick(0, 4) == 0 ? static_cast<std::size_t>(pick(1, 3)) : 1'000'000;
        // Cut-offs only change steps: compare them only where the budget cannot run out.
        bool const cutOffs = steps == 1'000'000 && pick(0, 1) == 1;
        shared.allowCutOffs(cutOffs);
        Outcome const fresh = placeWith(nullptr, list, bases, window, steps, stopAfter);
        Outcome const reused = placeWith(&shared, list, bases, window, steps, stopAfter);
        ASSERT_EQ(reused.placements, fresh.placements) << "round " << round;
        ASSERT_EQ(reused.exhausted, fresh.exhausted) << "round " << round;
        if (!cutOffs) {
            ASSERT_EQ(reused.stepsLeft, fresh.stepsLeft) << "round " << round;
        }
        found += fresh.placements.empty() ? 0 : 1;
    }
    EXPECT_GT(found, 600);
}

}  // namespace
}  // namespace tonquill
