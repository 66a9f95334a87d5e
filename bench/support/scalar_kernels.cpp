// Linked into a benchmark program to run it with every solver kernel in its scalar form. With
// TONQUILL_SCALAR_KERNEL set to one kernel's name ("distance sweep", ...), only that kernel runs
// scalar, and with "sse2" none does but the AVX2 forms give way to the 128-bit ones: a form is
// worth keeping only where its rows run slower without it.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "tonquill/voicing/solver/vector/kernel_form.hpp"

namespace {

// The benchmarks run on the thread that builds this, so thread scopes opened here hold for them.
struct KernelFormChoice {
    std::optional<tonquill::ScalarKernelScope> oneScalar;
    std::optional<tonquill::detail::NarrowKernelScope> narrow;

    KernelFormChoice() {
        char const* const chosen = std::getenv("TONQUILL_SCALAR_KERNEL");
        if (chosen == nullptr) {
            tonquill::forceScalarKernels(true);
            return;
        }
        std::string_view const name = chosen;
        if (name == "sse2") {
            narrow.emplace();
            return;
        }
        for (tonquill::SolverKernel const kernel : tonquill::kSolverKernels) {
            if (tonquill::solverKernelName(kernel) == name) oneScalar.emplace(kernel);
        }
        if (!oneScalar) {
            std::fprintf(stderr, "TONQUILL_SCALAR_KERNEL: no kernel is named \"%s\"\n", chosen);
            std::exit(2);
        }
    }
};

KernelFormChoice const gKernelFormChoice;

}  // namespace
