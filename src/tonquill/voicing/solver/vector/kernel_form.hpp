// Which form the solver's processor-specific kernels run: the widest the processor has, or their
// plain scalar forms (every form gives the same values, bit for bit). Tests force the scalar forms
// to check them on any machine; a build with TONQUILL_SCALAR_KERNELS has no other.
//
// Every kernel is called one way: `kernel(form, inputs...)`, with the form its caller read through
// kernelForm() (a scorer or alignment when it is made, a distance block when it is filled, the
// nearest sums at the call), and each form of it, scalar included, sits in this folder beside the
// others. A kernel runs the form it is given and no other (the kernel form test holds each to it).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "tonquill/voicing/solver/vector/compiler.hpp"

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

// The kernels forced to their scalar form, one bit each, and whether the wide forms are off.
struct KernelChoice {
    std::uint8_t scalar = 0;
    bool narrow = false;
};
extern constinit thread_local KernelChoice tKernelChoice;
extern constinit std::atomic<bool> gScalarKernels;

// A kernel's forms, one name each: Scalar (plain code, every build), Narrow (128-bit lanes: SSE2 on
// x86-64, NEON on arm64) and Wide (AVX2, on x86-64 for the kernels built a second time for it).
enum class KernelForm : std::uint8_t { Scalar, Narrow, Wide };

// False in a build with TONQUILL_SCALAR_KERNELS: no vector form is built at all.
#if defined(TONQUILL_SCALAR_KERNELS)
inline constexpr bool kVectorFormsBuilt = false;
#else
inline constexpr bool kVectorFormsBuilt = true;
#endif
#if defined(TONQUILL_WIDE_FORMS)
inline constexpr bool kWideFormsBuilt = true;
#else
inline constexpr bool kWideFormsBuilt = false;
#endif

// Whether the processor runs the wide forms: set while the program starts (false before that, so a
// kernel run then takes its narrow form, which gives the same values).
extern bool const gProcessorRunsWide;

// The kernels with a wide form.
constexpr bool hasWideForm(SolverKernel kernel) {
    return kernel == SolverKernel::DistanceSweep || kernel == SolverKernel::PackedRows ||
           kernel == SolverKernel::NearestSums;
}

// Whether `kernel` can run `form` in this build on this processor: a kernel is only ever asked for
// such a form.
inline bool kernelHasForm(SolverKernel kernel, KernelForm form) {
    switch (form) {
        case KernelForm::Scalar: return true;
        case KernelForm::Narrow: return kVectorFormsBuilt;
        case KernelForm::Wide: return kWideFormsBuilt && hasWideForm(kernel) && gProcessorRunsWide;
    }
    return false;
}

// The one place a form is picked: the form `kernel` runs on the calling thread, which it is then
// given as its first argument. Read once per solve or per call, never per lane.
inline KernelForm kernelForm(SolverKernel kernel) {
#if defined(TONQUILL_SCALAR_KERNELS)
    (void)kernel;
    return KernelForm::Scalar;
#else
    KernelChoice const choice = tKernelChoice;
    if (((choice.scalar >> static_cast<unsigned>(kernel)) & 1u) != 0 || gScalarKernels.load(std::memory_order_relaxed)) {
        return KernelForm::Scalar;
    }
    if (!choice.narrow && kernelHasForm(kernel, KernelForm::Wide)) return KernelForm::Wide;
    return KernelForm::Narrow;
#endif
}

// The marks of the kernel form test: built with TONQUILL_KERNEL_MARKS (the test's own copy of the
// kernels), each form's body records on its thread that it ran; otherwise a mark is nothing at all.
// The marked kernels sit in a namespace of their own, so both copies link into one program.
#if defined(TONQUILL_KERNEL_MARKS)
inline constexpr std::size_t kSolverKernelCount = std::size(kSolverKernels);
// Per kernel, one bit per form (1 << form) that ran since the test cleared it.
inline thread_local std::uint8_t tFormsRan[kSolverKernelCount] = {};
#define TONQUILL_FORM_RAN(kernel, form)                                             \
    (::tonquill::detail::tFormsRan[static_cast<unsigned>(::tonquill::SolverKernel::kernel)] |= \
     static_cast<std::uint8_t>(1u << static_cast<unsigned>(::tonquill::detail::KernelForm::form)))
#define TONQUILL_KERNEL_BODIES marked
#else
#define TONQUILL_FORM_RAN(kernel, form) ((void)0)
#define TONQUILL_KERNEL_BODIES bodies
#endif

// While alive, the calling thread runs no wide form (the narrow ones instead), so tests check those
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
