/*
 * Checks that a DistanceBlock measuring up to kLanes "from" voicings against one "to" voicing
 * gives, in every lane, the distance a one-pair VoiceAlignment gives. The check runs under three
 * sweep forms: the widest, the 128-bit one and the scalar one. When a cell buffer is supplied,
 * each lane's interleaved matrix must let VoiceAlignment::adopt and walkBack recover the pairs a
 * fresh align finds. The same matrix must let VoiceLeadScorer price the transition exactly as it
 * does from the voicings. DistanceBlock::fits sets what a block may take.
 */
#include "tonquill/voicing/solver/score/batch_distance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../voicing_test_support.hpp"
#include "tonquill/voicing/progression/voice_lead_style_profile.hpp"
#include "tonquill/voicing/solver/score/alignment.hpp"
#include "tonquill/voicing/solver/score/scoring.hpp"
#include "tonquill/voicing/solver/vector/kernel_form.hpp"

namespace tonquill {
namespace {

using Notes = std::vector<int>;

// Reference distance for one pair; measure is enough for distance(), and the pairs are compared
// later through align.
std::int64_t alignedDistance(Notes const& from, Notes const& to) {
    VoiceAlignment alignment;
    alignment.measure(from, to);
    return alignment.distance();
}

// Every lane must give the distance the one-pair alignment gives, whatever the lengths of the
// lanes and of the other voicing, sorted or not, with repeated notes and the ends of the range;
// in each form of the sweep (the widest the processor has, the 128-bit one and the scalar one).
enum class SweepForm { Widest, Narrow, Scalar };

// SetUp opens the scope object matching the parameter, and the optionals keep it alive until the
// fixture is destroyed, so the chosen form covers the whole test body. For Widest neither optional
// is set.
class VoicerPortBatchDistanceTest : public ::testing::TestWithParam<SweepForm> {
protected:
    void SetUp() override {
        if (GetParam() == SweepForm::Narrow) m_narrow.emplace();
        if (GetParam() == SweepForm::Scalar) m_scalar.emplace(SolverKernel::DistanceSweep);
    }

private:
    std::optional<detail::NarrowKernelScope> m_narrow;
    std::optional<ScalarKernelScope> m_scalar;
};

TEST_P(VoicerPortBatchDistanceTest, EveryLaneMatchesTheAlignment) {
    // Built once from a fixed C7 segment; it is used only by the pricing check in even rounds.
    VoiceLeadScorer scorer(
        voiceLeadSegmentOptions({48, 52, 55, 60}, {test_support::chordOf("C7")}, VoicingStyle::Anthem, true));
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> length(1, 13);
    for (int round = 0; round < 3000; ++round) {
        int const low = std::uniform_int_distribution<int>(0, 100)(random);
        // width is drawn so that low + width never passes 127, which keeps every note inside 0-127
        // as fits requires. Lengths 1-13 match the sizes fits accepts.
        int const width = std::uniform_int_distribution<int>(0, 127 - low)(random);
        std::uniform_int_distribution<int> note(low, low + width);
        auto const voicing = [&] {
            Notes notes(static_cast<std::size_t>(length(random)));
            for (int& n : notes) n = note(random);
            // About one voicing in four is left unsorted, since lanes must agree with the
            // alignment either way.
            if (random() % 4 != 0) std::sort(notes.begin(), notes.end());
            return notes;
        };
        // Between 1 and kLanes lanes are filled, so partly full blocks are exercised too.
        std::size_t const lanes = 1 + random() % DistanceBlock::kLanes;
        std::vector<Notes> from;
        for (std::size_t k = 0; k < lanes; ++k) from.push_back(voicing());
        Notes const to = voicing();
        std::vector<Notes const*> pointers;
        for (auto const& notes : from) pointers.push_back(&notes);
        DistanceBlock block;
        block.assign(pointers);
        std::int16_t out[DistanceBlock::kLanes];
        std::vector<std::int16_t> cells(DistanceBlock::kCells);
        // Even rounds pass a cell buffer so the matrices are kept; odd rounds pass nullptr and
        // check the distances alone.
        block.distancesTo(to, out, round % 2 == 0 ? cells.data() : nullptr);
        for (std::size_t k = 0; k < DistanceBlock::kLanes; ++k) {
            if (k < lanes) {
                ASSERT_EQ(out[k], alignedDistance(from[k], to)) << "round " << round << " lane " << k;
            } else {
                // Lanes with no voicing must report 0x7fff, the largest int16, rather than a real
                // distance.
                ASSERT_EQ(out[k], 0x7fff) << "unused lane " << k;
            }
        }
        if (round % 2 != 0) continue;
        // Each lane's kept matrix walks back to the pairs the alignment's own matrix gives.
        for (std::size_t k = 0; k < lanes; ++k) {
            VoiceAlignment own;
            own.align(from[k], to);
            VoiceAlignment adopted;
            // Lane k's cells are interleaved: cell (i, j) sits at (i * kCellColumns + j) * kLanes
            // + k. That gives a row stride of kCellColumns * kLanes and a column step of kLanes.
            // The lane's distance out[k] is passed in as given.
            adopted.adopt(from[k], to, cells.data() + k, DistanceBlock::kCellColumns * DistanceBlock::kLanes,
                          DistanceBlock::kLanes, out[k]);
            adopted.walkBack();
            ASSERT_EQ(adopted.distance(), own.distance());
            ASSERT_TRUE(std::ranges::equal(adopted.pairs(), own.pairs())) << "round " << round << " lane " << k;
            // The same matrix in any layout walks back to the same pairs: here row after row.
            std::size_t const columns = to.size() + 1;
            // Repacks lane k densely, e.g. 3 from-notes and 2 to-notes give 4 rows of 3 cells,
            // read with row stride columns and step 1.
            std::vector<std::int16_t> rows((from[k].size() + 1) * columns);
            for (std::size_t i = 0; i <= from[k].size(); ++i) {
                for (std::size_t j = 0; j < columns; ++j) {
                    rows[i * columns + j] = cells[(i * DistanceBlock::kCellColumns + j) * DistanceBlock::kLanes + k];
                }
            }
            VoiceAlignment strided;
            strided.adopt(from[k], to, rows.data(), columns, 1, out[k]);
            strided.walkBack();
            ASSERT_TRUE(std::ranges::equal(strided.pairs(), own.pairs())) << "round " << round << " lane " << k;
            // The scorer prices the pair on the block's matrix as it does from the two voicings.
            auto const fromOutline = scorer.outline(from[k]);
            auto const toOutline = scorer.outline(to);
            // After the scorer adopts the lane's matrix, transitionOfMeasured must equal
            // transition computed from the two voicings, to the exact double.
            scorer.adoptAlignment(from[k], to, cells.data() + k, DistanceBlock::kCellColumns * DistanceBlock::kLanes,
                                  DistanceBlock::kLanes, out[k]);
            double const priced = scorer.transitionOfMeasured(from[k], to, fromOutline, toOutline, true);
            ASSERT_EQ(priced, scorer.transition(from[k], to, fromOutline, toOutline, true))
                << "round " << round << " lane " << k;
        }
    }
}

// One run per sweep form. The lambda names each run; "Unknown" only gives the switch a return for
// values outside the enum.
INSTANTIATE_TEST_SUITE_P(EveryForm, VoicerPortBatchDistanceTest,
                         ::testing::Values(SweepForm::Widest, SweepForm::Narrow, SweepForm::Scalar),
                         [](auto const& info) {
                             switch (info.param) {
                                 case SweepForm::Widest: return std::string("Widest");
                                 case SweepForm::Narrow: return std::string("Narrow");
                                 case SweepForm::Scalar: return std::string("Scalar");
                             }
                             return std::string("Unknown");
                         });

// A block takes 1 to 13 notes, each in 0-127, sorted or not. An empty list, 14 notes, -1 or 128
// are refused.
TEST(VoicerPortBatchDistanceBlockTest, TakesOnlyVoicingsItCanHold) {
    EXPECT_TRUE(DistanceBlock::fits(Notes{0, 127}));
    EXPECT_TRUE(DistanceBlock::fits(Notes(13, 60)));
    EXPECT_FALSE(DistanceBlock::fits(Notes{}));
    EXPECT_FALSE(DistanceBlock::fits(Notes(14, 60)));
    EXPECT_FALSE(DistanceBlock::fits(Notes{-1, 60}));
    EXPECT_FALSE(DistanceBlock::fits(Notes{60, 128}));
}

}  // namespace
}  // namespace tonquill
