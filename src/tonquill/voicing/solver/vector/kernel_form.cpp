/*
 * Holds the state that kernelForm() reads and the scopes that change it. State is a per-thread
 * KernelChoice for scalar and narrow overrides, a process-wide scalar flag, and a processor check
 * made once at start-up. Each scope saves the thread's previous value and restores it when
 * destroyed. The name functions turn a kernel's current form into text.
 */
#include "tonquill/voicing/solver/vector/kernel_form.hpp"

#include "tonquill/voicing/solver/vector/compiler.hpp"

namespace tonquill {

namespace detail {
// constinit zero-initialisation means every thread starts with no overrides.
constinit thread_local KernelChoice tKernelChoice{};
constinit std::atomic<bool> gScalarKernels{false};
bool const gProcessorRunsWide = processorHasAvx2();
}  // namespace detail

namespace {

// The name of the narrow forms on the processor built for.
constexpr std::string_view kNarrowName =
#if defined(__x86_64__) && defined(__SSE2__)
    "sse2";
#elif defined(__aarch64__)
    "neon";
#else
    "vector";
#endif

}  // namespace

std::string_view solverKernelName(SolverKernel kernel) {
    switch (kernel) {
        case SolverKernel::DistanceSweep: return "distance sweep";
        case SolverKernel::PackedRows: return "packed rows";
        case SolverKernel::NearestSums: return "nearest sums";
        case SolverKernel::ParallelCheck: return "parallel check";
        case SolverKernel::VoiceOverlap: return "voice overlap";
        case SolverKernel::RoughnessShares: return "roughness shares";
    }
    return "?";
}

// Names the form kernelForm() picks now on this thread, so open scopes and the global flag show in
// it.
std::string_view kernelFormName(SolverKernel kernel) {
    switch (detail::kernelForm(kernel)) {
        case detail::KernelForm::Scalar: return "scalar";
        case detail::KernelForm::Narrow: return kNarrowName;
        case detail::KernelForm::Wide: return "avx2";
    }
    return "?";
}

void forceScalarKernels(bool forced) { detail::gScalarKernels.store(forced, std::memory_order_relaxed); }

ScalarKernelScope::ScalarKernelScope() : m_previous(detail::tKernelChoice.scalar) {
    // 0xff sets every bit, so all six kernels are covered at once.
    detail::tKernelChoice.scalar = 0xff;
}

ScalarKernelScope::ScalarKernelScope(SolverKernel kernel) : m_previous(detail::tKernelChoice.scalar) {
    // Ors the kernel's bit into the bits already set (ParallelCheck, 3, adds 8), so an enclosing
    // scope's kernels stay scalar.
    detail::tKernelChoice.scalar = static_cast<std::uint8_t>(m_previous | (1u << static_cast<unsigned>(kernel)));
}

// This restores the whole saved mask, so scopes that close out of order would undo each other's
// bits.
ScalarKernelScope::~ScalarKernelScope() { detail::tKernelChoice.scalar = m_previous; }

namespace detail {

// Setting narrow makes kernelForm() skip the wide forms.
NarrowKernelScope::NarrowKernelScope() : m_previous(tKernelChoice.narrow) { tKernelChoice.narrow = true; }

NarrowKernelScope::~NarrowKernelScope() { tKernelChoice.narrow = m_previous; }

}  // namespace detail

}  // namespace tonquill
