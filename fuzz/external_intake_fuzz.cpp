// Feeds the host object arbitrary messages from small ones (a document of four slots at most).
// Messages of some hundred kilobytes in many chunks cost up to a hundred small runs under the
// sanitizers, so they have a target of their own (external_intake_large).
#include <cstddef>
#include <cstdint>

#include "external_intake_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    return external_intake_harness::runMessages(data, size);
}
