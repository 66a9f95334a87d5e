#include "tonquill/voicing/solver/score/scoring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

namespace tonquill {
namespace {

using Notes = std::vector<int>;

// The floor written out plainly: every later note of either voicing pays its distance to the
// nearest note of the other one, found by scanning all of them.
std::int64_t plainNearestSum(Notes const& notes, Notes const& other) {
    std::int64_t sum = 0;
    for (std::size_t i = 1; i < notes.size(); ++i) {
        std::int64_t nearest = INT64_MAX;
        for (int y : other) {
            std::int64_t const d = static_cast<std::int64_t>(notes[i]) - y;
            nearest = std::min(nearest, d < 0 ? -d : d);
        }
        sum += nearest;
    }
    return sum;
}

std::int64_t plainFloor(Notes const& a, Notes const& b, std::int64_t quick) {
    if (a.empty() || b.empty()) return 0;
    std::int64_t const d = static_cast<std::int64_t>(a.front()) - b.front();
    std::int64_t const start = d < 0 ? -d : d;
    return std::max(quick, start + std::max(plainNearestSum(a, b), plainNearestSum(b, a)));
}

TEST(VoicerPortAlignmentFloorTest, WorkedExamples) {
    struct Case {
        Notes a, b;
        std::int64_t floor;
    };
    Case const cases[] = {
        {{60}, {62}, 2},
        {{48, 55, 64}, {48, 55, 64}, 0},
        {{48, 52, 55}, {50, 53, 57}, 2 + 3},        // later notes of b: 53->52 (1), 57->55 (2)
        {{40, 60, 61, 62}, {40, 70}, 0 + 27},      // a's 60,61,62 to 70: 10+9+8; b's 70 to 62: 8
        {{30, 31}, {80, 81, 90}, 50 + 50 + 59},    // b's later notes to 31 outweigh a's 31 to 80
        {{55, 43, 67}, {60, 48}, 5 + 12},          // as given, unsorted: a's 43->48, 67->60
        {{60, 60, 64}, {60, 64, 64}, 0},           // repeated notes
        {{0, 127}, {127, 0}, 127 + 0},             // the ends of the MIDI range
        {{-1, 127}, {127, 0}, 128 + 1},            // a note below it
        {{36, 40, 43, 47, 50, 53, 57, 60}, {36, 41, 45, 48, 52, 55, 59, 62}, 0 + 10},  // eight lanes full
        {{36, 40, 43, 47, 50, 53, 57, 60, 64}, {36}, 0 + 126},                        // nine notes
    };
    for (auto const& c : cases) {
        EXPECT_EQ(VoiceLeadScorer::fullAlignmentFloor(c.a, c.b, 0), c.floor) << c.a.size() << "x" << c.b.size();
        EXPECT_EQ(VoiceLeadScorer::fullAlignmentFloor(c.a, c.b, 0), plainFloor(c.a, c.b, 0));
    }
    EXPECT_EQ(VoiceLeadScorer::fullAlignmentFloor({60}, {61}, 40), 40);  // the quick floor can be higher
    EXPECT_EQ(VoiceLeadScorer::fullAlignmentFloor({}, {61}, 40), 0);
}

// Ascending, unsorted and repeated note lists of every size up to twelve, including extreme notes.
TEST(VoicerPortAlignmentFloorTest, MatchesThePlainScanOnRandomVoicings) {
    std::mt19937 rng(20261214);
    auto voicing = [&](int shape) {
        std::uniform_int_distribution<int> size(1, 12);
        std::uniform_int_distribution<int> note(shape == 3 ? INT_MIN : 20, shape == 3 ? INT_MAX : 100);
        Notes v(static_cast<std::size_t>(size(rng)));
        for (int& n : v) n = note(rng);
        if (shape != 1) std::sort(v.begin(), v.end());
        if (shape == 0) v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    for (int round = 0; round < 20000; ++round) {
        Notes const a = voicing(round % 4);
        Notes const b = voicing((round / 4) % 4);
        ASSERT_EQ(VoiceLeadScorer::fullAlignmentFloor(a, b, 0), plainFloor(a, b, 0)) << round;
    }
}

}  // namespace
}  // namespace tonquill
