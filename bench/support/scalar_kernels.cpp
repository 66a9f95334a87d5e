// Linked into a benchmark program to run it with every solver kernel in its scalar form.
#include "tonquill/voicing/solver/vector/kernel_form.hpp"

namespace {

[[maybe_unused]] bool const gScalarKernels = (tonquill::forceScalarKernels(true), true);

}  // namespace
