#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "tonquill/voicing/solver/enumerate/list_placement.hpp"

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

// A random placement: grids of one class and of several, lists now and then off the classes,
// windows with and without a note below, spans, lowest-note rules, short budgets.
struct RandomCase {
    std::vector<std::int64_t> bases;
    std::vector<int> list;
    detail::PlacementWindow window;
    std::uint64_t steps = 0;
    std::size_t stopAfter = 0;
    bool cutOffs = false;
};

RandomCase randomCase(std::mt19937& random) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<std::vector<std::int64_t>> const grids = {
        {36, 48, 60, 72}, {24, 36, 48, 60, 72, 84}, {48, 55, 60, 67, 72}, {60}};
    RandomCase c;
    c.bases = grids[static_cast<std::size_t>(pick(0, static_cast<int>(grids.size()) - 1))];
    c.list.resize(static_cast<std::size_t>(pick(1, 6)));
    for (int& pc : c.list) pc = pick(0, 19) == 0 ? pick(-2, 14) : pick(0, 11);  // now and then off the classes
    c.window.low = pick(20, 70);
    c.window.high = c.window.low + pick(-2, 50);
    c.window.minSpan = pick(0, 2) == 0 ? pick(0, 24) : 0;
    c.window.maxSpan = pick(0, 2) == 0 ? pick(0, 40) : 127;
    if (pick(0, 1) == 1) c.window.below = c.window.low - pick(1, 5);
    c.window.lowestMask = pick(0, 2) == 0 ? static_cast<std::uint16_t>(pick(1, 0x0FFF)) : std::uint16_t{0x0FFF};
    c.steps = pick(0, 3) == 0 ? static_cast<std::uint64_t>(pick(0, 60)) : 1'000'000;
    c.stopAfter = pick(0, 4) == 0 ? static_cast<std::size_t>(pick(1, 3)) : 1'000'000;
    // Cut-offs only change steps: compare them only where the budget cannot run out.
    c.cutOffs = c.steps == 1'000'000 && pick(0, 1) == 1;
    return c;
}

// One placer serves every placement of a thread, keeping rows per window between calls: whatever
// it kept, each placement must come out as from a fresh placer, step for step, also when the
// budget runs out or the sink stops early.
TEST(PlacementTest, ReusedPlacerMatchesAFreshOne) {
    std::mt19937 random(7);
    detail::PitchClassPlacer shared;
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        RandomCase const c = randomCase(random);
        shared.allowCutOffs(c.cutOffs);
        Outcome const fresh = placeWith(nullptr, c.list, c.bases, c.window, c.steps, c.stopAfter);
        Outcome const reused = placeWith(&shared, c.list, c.bases, c.window, c.steps, c.stopAfter);
        ASSERT_EQ(reused.placements, fresh.placements) << "round " << round;
        ASSERT_EQ(reused.exhausted, fresh.exhausted) << "round " << round;
        if (!c.cutOffs) {
            ASSERT_EQ(reused.stepsLeft, fresh.stepsLeft) << "round " << round;
        }
        found += fresh.placements.empty() ? 0 : 1;
    }
    EXPECT_GT(found, 600);
}

// Over a note below, placements go straight to a collector until its limit, the rest to the sink:
// together, in order and each after the note below, they are the placements a sink alone takes,
// and the budget is spent alike.
TEST(PlacementTest, CollectedPlacementsMatchTheSink) {
    std::mt19937 random(11);
    detail::PitchClassPlacer shared;
    int collected = 0;
    for (int round = 0; round < 3000; ++round) {
        RandomCase c = randomCase(random);
        if (!c.window.below) c.window.below = c.window.low - 1;
        std::size_t const limit = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 6)(random));
        std::size_t const alreadyKept = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 2)(random));
        shared.allowCutOffs(c.cutOffs);
        Outcome const fresh = placeWith(nullptr, c.list, c.bases, c.window, c.steps, c.stopAfter);

        detail::FlatVoicings flat;
        std::size_t kept = alreadyKept;
        detail::PlacementCollector const collect{&flat, &kept, limit};
        std::vector<std::vector<int>> placements;
        std::size_t emitted = 0;
        detail::PlacementBudget budget;
        budget.stepsLeft = c.steps;
        auto const take = [&](std::vector<int> const& voicing) {
            std::vector<int> whole{static_cast<int>(*c.window.below)};
            whole.insert(whole.end(), voicing.begin(), voicing.end());
            placements.push_back(whole);
            ++emitted;
            // The sink counts only what it was given: stop as the fresh run did.
            return flat.count() + emitted < c.stopAfter;
        };
        shared.place(c.list, c.bases, c.window, budget, take, &collect);
        std::vector<std::vector<int>> all;
        flat.forEach([&](int const* first, int const* last) { all.emplace_back(first, last); });
        ASSERT_EQ(kept, alreadyKept + flat.count()) << "round " << round;
        ASSERT_LE(flat.count(), limit > alreadyKept ? limit - alreadyKept : 0) << "round " << round;
        all.insert(all.end(), placements.begin(), placements.end());

        std::vector<std::vector<int>> expected;
        for (auto const& voicing : fresh.placements) {
            std::vector<int> whole{static_cast<int>(*c.window.below)};
            whole.insert(whole.end(), voicing.begin(), voicing.end());
            expected.push_back(whole);
        }
        // A stopping sink is never reached while the collector takes them: compare up to where
        // the fresh run stopped.
        if (all.size() > expected.size() && fresh.placements.size() >= c.stopAfter) all.resize(expected.size());
        ASSERT_EQ(all, expected) << "round " << round;
        if (fresh.placements.size() < c.stopAfter) {
            ASSERT_EQ(budget.exhausted, fresh.exhausted) << "round " << round;
            if (!c.cutOffs) {
                ASSERT_EQ(budget.stepsLeft, fresh.stepsLeft) << "round " << round;
            }
        }
        collected += flat.count() == 0 ? 0 : 1;
    }
    EXPECT_GT(collected, 300);
}

}  // namespace
}  // namespace tonquill
