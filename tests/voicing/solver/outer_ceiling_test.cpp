#include "tonquill/voicing/solver/search/outer_ceiling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/solver/score/scoring.hpp"

namespace tonquill {
namespace {

using detail::OuterCeilingRows;
using detail::OuterCeilings;

// Voicings with `distinct` outlines (bass, top, count), each outline given to two voicings that
// differ inside, so groups hold more than one member.
std::vector<std::vector<int>> voicings(int distinct) {
    std::vector<std::vector<int>> list;
    for (int k = 0; k < distinct; ++k) {
        int const bass = 36 + k % 12;
        int const top = 64 + (k / 12) % 12;
        bool const wide = k / 144 != 0;
        list.push_back(wide ? std::vector<int>{bass, bass + 7, bass + 16, top} : std::vector<int>{bass, bass + 10, top});
        list.push_back(wide ? std::vector<int>{bass, bass + 4, bass + 19, top} : std::vector<int>{bass, bass + 15, top});
    }
    return list;
}

// Grouped ceilings must be the ungrouped ones to the bit, whichever candidates a scan reads and in
// whatever order: with the whole table, and past its size with one column held at a time.
TEST(VoicerPortOuterCeilingTest, GroupedCeilingsAreEachPairsOwn) {
    VoiceLeadScorer const scorer(VoicerPortOptions{});
    for (int const distinct : {20, 200}) {
        auto const previousList = voicings(distinct);
        auto const currentList = voicings(distinct);
        std::vector<VoicingOutline> previous;
        std::vector<VoicingOutline> current;
        for (auto const& v : previousList) previous.push_back(scorer.outline(v));
        for (auto const& v : currentList) current.push_back(scorer.outline(v));
        OuterCeilingRows groupedRows;
        OuterCeilingRows plainRows;
        OuterCeilings grouped(scorer, previous, current, true, groupedRows);
        OuterCeilings plain(scorer, previous, current, true, plainRows);
        grouped.group();
        ASSERT_EQ(grouped.groups() * grouped.candidateGroups() > OuterCeilings::kTableCells,
                  distinct == 200);

        std::mt19937 random(7);
        std::uniform_int_distribution<std::size_t> pickJ(0, current.size() - 1);
        std::uniform_int_distribution<std::size_t> pickP(0, previous.size() - 1);
        for (int round = 0; round < 400; ++round) {
            std::size_t const j = pickJ(random);
            double largest = -std::numeric_limits<double>::infinity();
            for (std::size_t p = 0; p < previous.size(); ++p) largest = std::max(largest, plain.of(p, j));
            EXPECT_EQ(grouped.largestInto(j), largest) << "candidate " << j;
            for (int pair = 0; pair < 8; ++pair) {
                std::size_t const p = pickP(random);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(grouped.of(p, j)), std::bit_cast<std::uint64_t>(plain.of(p, j)))
                    << p << " -> " << j;
                TransitionCeiling const base = scorer.ceilingBase(previous[p], current[j], true);
                EXPECT_EQ(grouped.base(p, j).value, base.value);
                // The view a keyed scan reads, after other candidates' columns were worked out.
                TransitionCeiling const& viewed = grouped.basesInto(j)(grouped.groupOf()[p]);
                EXPECT_EQ(viewed.value, base.value);
                EXPECT_EQ(viewed.magnitude, base.magnitude);
                EXPECT_EQ(grouped.shared(p, j)->quick, VoiceLeadScorer::quickAlignmentFloor(previous[p], current[j]));
                EXPECT_EQ(grouped.into(j)[grouped.groupOf()[p]], grouped.of(p, j));
            }
        }
    }
}

}  // namespace
}  // namespace tonquill
