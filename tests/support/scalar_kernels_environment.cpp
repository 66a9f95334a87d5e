// Linked into a test program to run it with every solver kernel in its scalar form.
#include <gtest/gtest.h>

#include "tonquill/voicing/solver/vector/kernel_form.hpp"

namespace {

class ScalarKernelsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { tonquill::forceScalarKernels(true); }
    void TearDown() override { tonquill::forceScalarKernels(false); }
};

// Registered before main(): gtest_main runs every registered environment.
[[maybe_unused]] ::testing::Environment* const gScalarKernels =
    ::testing::AddGlobalTestEnvironment(new ScalarKernelsEnvironment);

}  // namespace
