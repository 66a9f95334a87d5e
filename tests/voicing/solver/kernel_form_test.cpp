#include "tonquill/voicing/solver/vector/kernel_form.hpp"

#include <gtest/gtest.h>

#include <array>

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
#include "tonquill/voicing/solver/vector/distance_sweep.hpp"
#include "tonquill/voicing/solver/vector/packed_rows.hpp"
#include "tonquill/voicing/solver/vector/pair_checks.hpp"
#include "tonquill/voicing/solver/vector/paired_sums.hpp"

// This file runs the test's own copy of the kernels, each form's body marking that it ran.
#if !defined(TONQUILL_KERNEL_MARKS)
#error "kernel_form_test.cpp is built with TONQUILL_KERNEL_MARKS (tests/CMakeLists.txt)"
#endif

namespace tonquill {
namespace {

using Notes = std::vector<int>;
using Digest = std::vector<std::int64_t>;

bool hasAvx2Form(SolverKernel kernel) {
    return kernel == SolverKernel::DistanceSweep || kernel == SolverKernel::PackedRows ||
           kernel == SolverKernel::NearestSums;
}

// Whether this build and processor have the AVX2 form of `kernel`.
bool avx2FormBuilt(SolverKernel kernel) {
    return std::string(TONQUILL_EXPECTED_KERNEL_FORM) == "sse2" && hasAvx2Form(kernel) && processorHasAvx2();
}

// The form this build and processor must run, so that a build that quietly falls back to the
// scalar forms fails here. The build names the processor's vector form (from the target processor,
// not the compiler's macros); the scalar test program forces the scalar forms of every kernel.
std::string expectedForm(SolverKernel kernel) {
    std::string const built = TONQUILL_EXPECTED_KERNEL_FORM;
    if (built == "scalar") return built;
    if (detail::gScalarKernels.load()) return "scalar";
    if (avx2FormBuilt(kernel)) return "avx2";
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

// ---------------------------------------------------------------------------------------------
// Each kernel runs the form it is asked for and no other: every form this build and processor have
// is asked of every kernel directly, over the inputs that take each kernel down its edge paths, and
// the marks its forms' bodies leave (the test's copy of the kernels only) must name that form alone.

using detail::KernelForm;

constexpr std::array kForms = {KernelForm::Scalar, KernelForm::Narrow, KernelForm::Wide};

char const* formLabel(KernelForm form) {
    switch (form) {
        case KernelForm::Scalar: return "Scalar";
        case KernelForm::Narrow: return "Narrow";
        case KernelForm::Wide: return "Wide";
    }
    return "?";
}

// Runs `kernel` in `form` on a few inputs, its values into `digest`.
void runKernel(SolverKernel kernel, KernelForm form, Digest& digest) {
    std::vector<Notes> const voicings = {{60}, {48, 55, 64}, {36, 43, 52, 59, 62, 67, 71, 74, 77, 81, 84, 88, 91}};
    switch (kernel) {
        case SolverKernel::DistanceSweep: {
            // Lanes 0-2 hold the voicings, the rest unused; `to` each voicing; cells kept, then not.
            constexpr std::size_t kLanes = DistanceBlock::kLanes;
            std::array<std::int16_t, 14 * kLanes> rows{};
            std::array<std::int16_t, kLanes> counts{};
            counts.fill(-1);
            std::size_t fewest = 13;
            std::size_t most = 0;
            for (std::size_t lane = 0; lane < voicings.size(); ++lane) {
                Notes const& notes = voicings[lane];
                for (std::size_t r = 0; r <= notes.size(); ++r) {
                    rows[r * kLanes + lane] = static_cast<std::int16_t>(notes[r % notes.size()]);
                }
                counts[lane] = static_cast<std::int16_t>(notes.size());
                fewest = std::min(fewest, notes.size());
                most = std::max(most, notes.size());
            }
            std::vector<std::int16_t> cells(DistanceBlock::kCells);
            for (Notes const& to : voicings) {
                std::int16_t out[kLanes];
                detail::sweepDistances(form, {rows.data(), counts.data(), fewest, most}, to, out, cells.data());
                digest.insert(digest.end(), out, out + kLanes);
                detail::sweepDistances(form, {rows.data(), counts.data(), fewest, most}, to, out, nullptr);
                digest.insert(digest.end(), out, out + kLanes);
            }
            return;
        }
        case SolverKernel::PackedRows: {
            // The shorter voicing's cycle in one register of lanes and in two.
            for (std::size_t columns : {std::size_t{4}, std::size_t{14}}) {
                alignas(16) std::int16_t cycle[16] = {};
                for (std::size_t j = 0; j < columns; ++j) cycle[j] = static_cast<std::int16_t>(40 + 3 * j);
                Notes const& longer = voicings[2];
                std::vector<std::int16_t> cost((longer.size() + 1) * 16);
                detail::fillPackedRows(form, longer, cycle, columns, cost.data(), 16);
                for (std::size_t i = 0; i <= longer.size(); ++i) {
                    digest.insert(digest.end(), cost.begin() + static_cast<std::ptrdiff_t>(16 * i),
                                  cost.begin() + static_cast<std::ptrdiff_t>(16 * i + columns));
                }
            }
            return;
        }
        case SolverKernel::NearestSums: {
            // Within the kernel's bounds, and past them (nothing written).
            for (Notes const& a : voicings) {
                std::int64_t aToB = -1;
                std::int64_t bToA = -1;
                bool const done = detail::packedNearestSums(form, a, voicings[1], aToB, bToA);
                digest.insert(digest.end(), {done, aToB, bToA});
            }
            return;
        }
        case SolverKernel::ParallelCheck: {
            // None, one, and 16 voices in parallel fifths.
            for (std::size_t n : {std::size_t{1}, std::size_t{3}, std::size_t{16}}) {
                alignas(16) std::int16_t move[16] = {};
                alignas(16) std::int16_t pitchClass[16] = {};
                for (std::size_t k = 0; k < n; ++k) {
                    move[k] = 2;
                    pitchClass[k] = static_cast<std::int16_t>((7 * k) % 12);
                }
                digest.push_back(detail::anyParallelPerfect(form, move, pitchClass, n));
            }
            return;
        }
        case SolverKernel::VoiceOverlap: {
            // Two pairs (under the narrow form's three), three and eight, overlapping or not.
            std::array<int, 16> const apart = {40, 41, 44, 45, 48, 49, 52, 53, 56, 57, 60, 61, 64, 65, 68, 69};
            std::array<int, 16> crossed = apart;
            crossed[13] = 55;
            for (std::size_t n : {std::size_t{2}, std::size_t{3}, std::size_t{8}}) {
                digest.push_back(detail::anyVoiceOverlap(form, apart.data(), n));
                digest.push_back(detail::anyVoiceOverlap(form, crossed.data(), n));
            }
            return;
        }
        case SolverKernel::RoughnessShares: {
            // A table of four notes, each share its own value; sums of two to four notes.
            static detail::PairedShareTable<4> const table = [] {
                detail::PairedShareTable<4> t{};
                for (int m = 0; m < 4; ++m) {
                    t.self[m] = detail::PairedShare{1.0 + m, 2.0 * m};
                    for (int n = 0; n < 4; ++n) t.pair[m][n] = detail::PairedShare{0.5 * m + n, 0.25 * n};
                    t.rowOf[m] = t.pair[m];
                }
                return t;
            }();
            int const notes[] = {0, 3, 1, 2};
            for (std::size_t size = 2; size <= 4; ++size) {
                detail::PairedSums const sums = detail::sumPairedShares(form, notes, size, table);
                digest.insert(digest.end(), {std::bit_cast<std::int64_t>(sums.first), std::bit_cast<std::int64_t>(sums.second)});
            }
            return;
        }
    }
}

TEST(SolverKernelFormTest, EachKernelRunsTheFormAskedForAndNoOther) {
    for (SolverKernel kernel : kSolverKernels) {
        SCOPED_TRACE(std::string(solverKernelName(kernel)));
        auto const index = static_cast<std::size_t>(kernel);
        Digest scalar;
        for (KernelForm form : kForms) {
            if (!detail::kernelHasForm(kernel, form)) continue;
            SCOPED_TRACE(formLabel(form));
            detail::tFormsRan[index] = 0;
            Digest digest;
            runKernel(kernel, form, digest);
            EXPECT_EQ(unsigned{detail::tFormsRan[index]}, 1u << static_cast<unsigned>(form))
                << "forms that ran, one bit each (Scalar 1, Narrow 2, Wide 4)";
            if (form == KernelForm::Scalar) scalar = digest;
            EXPECT_EQ(digest, scalar);
        }
    }
    // The forms the kernels are asked for here are the ones kernelForm() hands out.
    for (SolverKernel kernel : kSolverKernels) {
        EXPECT_TRUE(detail::kernelHasForm(kernel, detail::kernelForm(kernel))) << solverKernelName(kernel);
        EXPECT_EQ(detail::kernelHasForm(kernel, KernelForm::Narrow), std::string(TONQUILL_EXPECTED_KERNEL_FORM) != "scalar");
        EXPECT_EQ(detail::kernelHasForm(kernel, KernelForm::Wide), avx2FormBuilt(kernel));
    }
}

// The roughness floor keeps its run-time form: a scorer takes the floor of the form it read, and the
// forms are two functions where vector forms are built.
TEST(SolverKernelFormTest, RoughnessFloorIsPickedByItsForm) {
    bool const vector = std::string(TONQUILL_EXPECTED_KERNEL_FORM) != "scalar";
    EXPECT_EQ(roughnessFloorIn(KernelForm::Scalar) != roughnessFloorIn(KernelForm::Narrow), vector);
    std::vector<Notes> const voicings = {{60, 64, 67}, {36, 43, 52, 59, 62, 67, 71}, {48, 55, 64, 70, 74, 79, 81, 86, 91}};
    for (Notes const& notes : voicings) {
        EXPECT_EQ(std::bit_cast<std::int64_t>(roughnessFloorIn(KernelForm::Scalar)(notes)),
                  std::bit_cast<std::int64_t>(roughnessFloorIn(KernelForm::Narrow)(notes)));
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
