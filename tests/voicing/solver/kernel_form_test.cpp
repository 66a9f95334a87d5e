#include "tonquill/voicing/solver/vector/kernel_form.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../voicing_test_support.hpp"
#include "tonquill/voicing/progression/voice_lead_style_profile.hpp"
#include "tonquill/voicing/solver/score/alignment.hpp"
#include "tonquill/voicing/solver/score/batch_distance.hpp"
#include "tonquill/voicing/solver/score/roughness.hpp"
#include "tonquill/voicing/solver/score/scoring.hpp"
#include "tonquill/voicing/solver/vector/compiler.hpp"

namespace tonquill {
namespace {

using Notes = std::vector<int>;
using Digest = std::vector<std::int64_t>;

bool hasAvx2Form(SolverKernel kernel) {
    return kernel == SolverKernel::DistanceSweep || kernel == SolverKernel::PackedRows ||
           kernel == SolverKernel::NearestSums;
}

// The form this build and processor must run, so that a build that quietly falls back to the
// scalar forms fails here. The build names the processor's vector form (from the target processor,
// not the compiler's macros); the scalar test program forces the scalar forms of every kernel.
std::string expectedForm(SolverKernel kernel) {
    std::string const built = TONQUILL_EXPECTED_KERNEL_FORM;
    if (built == "scalar") return built;
    if (detail::gScalarKernels.load()) return "scalar";
    if (built == "sse2" && hasAvx2Form(kernel) && processorHasAvx2()) return "avx2";
    return built;
}

TEST(SolverKernelFormTest, EachKernelRunsTheFormOfItsBuildAndProcessor) {
    for (SolverKernel kernel : kSolverKernels) {
        EXPECT_EQ(kernelFormName(kernel), expectedForm(kernel)) << solverKernelName(kernel);
    }
}

TEST(SolverKernelFormTest, ScalarScopeHoldsOnItsOwnThreadOnly) {
    {
        ScalarKernelScope scalar;
        for (SolverKernel kernel : kSolverKernels) EXPECT_EQ(kernelFormName(kernel), "scalar") << solverKernelName(kernel);
        std::thread([] {
            for (SolverKernel kernel : kSolverKernels) {
                EXPECT_EQ(kernelFormName(kernel), expectedForm(kernel)) << solverKernelName(kernel);
            }
        }).join();
        {
            // One kernel at a time, nested: the others keep the outer scope's choice.
            ScalarKernelScope again(SolverKernel::ParallelCheck);
            EXPECT_EQ(kernelFormName(SolverKernel::DistanceSweep), "scalar");
        }
        EXPECT_EQ(kernelFormName(SolverKernel::PackedRows), "scalar");
    }
    for (SolverKernel kernel : kSolverKernels) EXPECT_EQ(kernelFormName(kernel), expectedForm(kernel));
    {
        ScalarKernelScope one(SolverKernel::VoiceOverlap);
        for (SolverKernel kernel : kSolverKernels) {
            EXPECT_EQ(kernelFormName(kernel), kernel == SolverKernel::VoiceOverlap ? "scalar" : expectedForm(kernel))
                << solverKernelName(kernel);
        }
    }
    {
        // Without the AVX2 forms a kernel runs its 128-bit form.
        detail::NarrowKernelScope narrow;
        for (SolverKernel kernel : kSolverKernels) EXPECT_NE(kernelFormName(kernel), "avx2") << solverKernelName(kernel);
    }
}

// ---------------------------------------------------------------------------------------------
// Every form of each kernel gives the same values, bit for bit, on random inputs: the widest form,
// the 128-bit one and the scalar one, each run over the same inputs.

// A MIDI voicing of `size` notes, ascending with small steps (common moves, holds and
// parallels follow from moving it) or, one time in four, in any order with repeats.
Notes randomVoicing(std::mt19937& random, std::size_t size) {
    Notes notes(size);
    if (random() % 4 == 0) {
        for (int& n : notes) n = static_cast<int>(random() % 128);
        return notes;
    }
    int note = static_cast<int>(random() % 40);
    for (int& n : notes) n = note = std::min(127, note + static_cast<int>(random() % 6));
    return notes;
}

// The voicing moved: most voices by one common step, some held, some by their own step.
Notes moved(std::mt19937& random, Notes notes) {
    int const common = static_cast<int>(random() % 15) - 7;
    for (int& n : notes) {
        int const kind = static_cast<int>(random() % 8);
        int const step = kind < 5 ? common : kind < 7 ? 0 : static_cast<int>(random() % 15) - 7;
        n = std::clamp(n + step, 0, 127);
    }
    return notes;
}

// The sizes each case must cover: one note, a full register of 8 lanes and one past, 16 lanes and
// one past, and the most the kernel takes.
std::vector<std::size_t> const kEdgeSizes = {1, 2, 8, 9, 13};

Digest distanceSweep(std::mt19937& random) {
    Digest digest;
    std::vector<std::int16_t> cells(DistanceBlock::kCells);
    for (std::size_t lanes : {std::size_t{1}, std::size_t{16}, std::size_t{5}}) {
        for (std::size_t toSize : kEdgeSizes) {
            std::vector<Notes> from;
            for (std::size_t k = 0; k < lanes; ++k) from.push_back(randomVoicing(random, 1 + random() % 13));
            if (lanes > 1) from[1] = Notes(13, 60);
            std::vector<Notes const*> pointers;
            for (auto const& notes : from) pointers.push_back(&notes);
            DistanceBlock block;
            block.assign(pointers);
            Notes const to = randomVoicing(random, toSize);
            std::int16_t out[DistanceBlock::kLanes];
            std::fill(cells.begin(), cells.end(), std::int16_t{-1});
            block.distancesTo(to, out, cells.data());
            digest.insert(digest.end(), out, out + DistanceBlock::kLanes);
            // Only the cells of rows a lane reaches and of `to`'s columns are defined.
            std::size_t const rows = std::ranges::max(from, {}, &Notes::size).size() + 1;
            for (std::size_t i = 0; i < rows; ++i) {
                for (std::size_t j = 0; j <= to.size(); ++j) {
                    for (std::size_t k = 0; k < lanes; ++k) {
                        digest.push_back(cells[(i * DistanceBlock::kCellColumns + j) * DistanceBlock::kLanes + k]);
                    }
                }
            }
            block.distancesTo(to, out);
            digest.insert(digest.end(), out, out + DistanceBlock::kLanes);
        }
    }
    return digest;
}

Digest packedRows(std::mt19937& random) {
    Digest digest;
    VoiceAlignment alignment;
    for (std::size_t a : kEdgeSizes) {
        for (std::size_t b : kEdgeSizes) {
            Notes const from = randomVoicing(random, a);
            Notes const to = random() % 2 == 0 && a == b ? moved(random, from) : randomVoicing(random, b);
            alignment.align(from, to);
            digest.push_back(alignment.distance());
            for (auto const& pair : alignment.pairs()) digest.insert(digest.end(), {pair.from, pair.to});
        }
    }
    return digest;
}

Digest nearestSums(std::mt19937& random) {
    Digest digest;
    for (std::size_t a : kEdgeSizes) {
        for (std::size_t b : kEdgeSizes) {
            Notes const from = randomVoicing(random, a);
            Notes const to = randomVoicing(random, b);
            digest.push_back(VoiceLeadScorer::fullAlignmentFloor(from, to, 0));
        }
    }
    return digest;
}

// Both pair checks, through the features of a pair: up to 24 voices, so that 1, 16 and 17 aligned
// pairs all come up, with holds and parallels. `pairCounts` gathers the counts met.
Digest pairChecks(std::mt19937& random, std::set<std::size_t>* pairCounts) {
    Digest digest;
    VoiceLeadScorer scorer(voiceLeadSegmentOptions({48, 52, 55}, {test_support::chordOf("C")}, VoicingStyle::Closed,
                                                   true));
    for (int round = 0; round < 400; ++round) {
        std::size_t const size = 1 + static_cast<std::size_t>(round) % 24;
        Notes const from = randomVoicing(random, size);
        Notes const to = random() % 4 != 0 ? moved(random, from) : randomVoicing(random, 1 + random() % 24);
        auto const f = scorer.transitionFeatures(from, to);
        if (pairCounts) pairCounts->insert(scorer.alignment().pairs().size());
        digest.insert(digest.end(), {f.parallelPerfect, f.voiceOverlap, f.leadingDistance});
    }
    return digest;
}

// The roughness floor's paired sums, for voicings of every size the floor runs straight through and
// past them, notes anywhere in the table.
Digest roughnessShares(std::mt19937& random) {
    Digest digest;
    for (std::size_t size = 2; size <= 13; ++size) {
        for (int round = 0; round < 4; ++round) {
            Notes const notes = randomVoicing(random, size);
            digest.push_back(std::bit_cast<std::int64_t>(voicingRoughnessFloor(notes)));
        }
    }
    return digest;
}

struct KernelCase {
    SolverKernel kernel;
    std::function<Digest(std::mt19937&)> run;
};

TEST(SolverKernelFormTest, EveryFormGivesTheSameValues) {
    auto const pairs = [](std::mt19937& random) { return pairChecks(random, nullptr); };
    std::vector<KernelCase> const cases = {
        {SolverKernel::DistanceSweep, distanceSweep}, {SolverKernel::PackedRows, packedRows},
        {SolverKernel::NearestSums, nearestSums},     {SolverKernel::ParallelCheck, pairs},
        {SolverKernel::VoiceOverlap, pairs},         {SolverKernel::RoughnessShares, roughnessShares},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(solverKernelName(c.kernel)));
        for (unsigned seed = 1; seed <= 20; ++seed) {
            std::mt19937 random(seed);
            Digest const widest = c.run(random);
            Digest narrow;
            {
                detail::NarrowKernelScope scope;
                random.seed(seed);
                narrow = c.run(random);
            }
            Digest scalar;
            {
                ScalarKernelScope scope(c.kernel);
                ASSERT_EQ(kernelFormName(c.kernel), "scalar");
                random.seed(seed);
                scalar = c.run(random);
            }
            ASSERT_EQ(narrow, widest) << "seed " << seed;
            ASSERT_EQ(scalar, widest) << "seed " << seed;
        }
    }
}

TEST(SolverKernelFormTest, PairChecksMeetTheirEdges) {
    std::set<std::size_t> counts;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        pairChecks(random, &counts);
    }
    for (std::size_t edge : {1, 2, 3, 16, 17, 24}) EXPECT_TRUE(counts.count(edge)) << edge << " pairs";
}

}  // namespace
}  // namespace tonquill
