// Which form the solver's processor-specific kernels run: the widest the processor has, or their
// plain scalar forms (every form gives the same values, bit for bit). Tests force the scalar forms
// to check them on any machine; a build with TONQUILL_SCALAR_KERNELS has no other.
//
// Every kernel is called one way: `kernel(form, inputs...)`, with the form its caller read through
// kernelForm() (a scorer or alignment when it is made, a distance sweep or nearest sums at the call),
// and each form of it, scalar included, sits in this folder beside the others.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace tonquill {

// The kernels, each with a vector form and a scalar one.
enum class SolverKernel : std::uint8_t {
    DistanceSweep,    // a distance block's sixteen lanes against one voicing
    PackedRows,       // the alignment's cost matrix, a row in 16-bit lanes
    NearestSums,      // the alignment floor's nearest-note sums
    ParallelCheck,    // parallel fifths and octaves among up to 16 aligned MIDI voices
    VoiceOverlap,     // overlap of neighbouring aligned voices
    RoughnessShares,  // the roughness floor's (numerator, energy) pairs, summed side by side
};
inline constexpr SolverKernel kSolverKernels[] = {
    SolverKernel::DistanceSweep, SolverKernel::PackedRows,   SolverKernel::NearestSums,
    SolverKernel::ParallelCheck, SolverKernel::VoiceOverlap, SolverKernel::RoughnessShares,
};
std::string_view solverKernelName(SolverKernel kernel);

// The form `kernel` runs on the calling thread now: "avx2", "sse2", "neon", "vector" (the generic
// lanes on another processor) or "scalar".
std::string_view kernelFormName(SolverKernel kernel);

// Every thread of the process runs the scalar forms from now on (a whole test program).
void forceScalarKernels(bool forced);

// While alive, the calling thread runs the scalar form of every kernel (or of one). A solve reads
// the choice when it starts: a scope opened halfway through a solve does not change it.
class ScalarKernelScope {
public:
    ScalarKernelScope();
    explicit ScalarKernelScope(SolverKernel kernel);
    ~ScalarKernelScope();
    ScalarKernelScope(ScalarKernelScope const&) = delete;
    ScalarKernelScope& operator=(ScalarKernelScope const&) = delete;

private:
    std::uint8_t m_previous;
};

namespace detail {

// The kernels forced to their scalar form, one bit each, and whether the AVX2 forms are off.
struct KernelChoice {
    std::uint8_t scalar = 0;
    bool narrow = false;
};
extern constinit thread_local KernelChoice tKernelChoice;
extern constinit std::atomic<bool> gScalarKernels;

enum class KernelForm : std::uint8_t { Scalar, Vector, Wide };

// False in a build with TONQUILL_SCALAR_KERNELS: no vector form is built at all.
#if defined(TONQUILL_SCALAR_KERNELS)
inline constexpr bool kVectorFormsBuilt = false;
#else
inline constexpr bool kVectorFormsBuilt = true;
#endif

// The form the calling thread runs `kernel` in: read once per solve or per call, never per lane.
inline KernelForm kernelForm(SolverKernel kernel) {
#if defined(TONQUILL_SCALAR_KERNELS)
    (void)kernel;
    return KernelForm::Scalar;
#else
    KernelChoice const choice = tKernelChoice;
    if (((choice.scalar >> static_cast<unsigned>(kernel)) & 1u) != 0 || gScalarKernels.load(std::memory_order_relaxed)) {
        return KernelForm::Scalar;
    }
    return choice.narrow ? KernelForm::Vector : KernelForm::Wide;
#endif
}

// True when `form` is a vector one: a test the compiler drops in a build without vector forms.
inline bool isVectorForm(KernelForm form) { return kVectorFormsBuilt && form != KernelForm::Scalar; }

// While alive, the calling thread runs no AVX2 form (the 128-bit ones instead), so tests check those
// on machines that have both.
class NarrowKernelScope {
public:
    NarrowKernelScope();
    ~NarrowKernelScope();
    NarrowKernelScope(NarrowKernelScope const&) = delete;
    NarrowKernelScope& operator=(NarrowKernelScope const&) = delete;

private:
    bool m_previous;
};

}  // namespace detail

}  // namespace tonquill
