// Feeds the host object messages of some hundred kilobytes in up to thirty chunks: a restore of a
// 128-row project and its render, a long text with edits of every slot, a deep trigger start and
// large mappings, a large modifier selection. Apart from external_intake, whose many small inputs
// would otherwise spend most of their run on mutations of these.
#include <cstddef>
#include <cstdint>

#include "external_intake_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    return external_intake_harness::runMessages(data, size);
}
