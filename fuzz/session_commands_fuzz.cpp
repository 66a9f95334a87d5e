// Drives one document session with document commands and render requests, one JSON text per line,
// from small documents. Rich documents (long attack orders, every slot edited, up to the row bound)
// and very long texts cost up to a hundred times a small input's run under the sanitizers, so they
// have a target of their own (session_rich_documents).
#include <cstddef>
#include <cstdint>

#include "session_commands_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    return session_commands_harness::runSessionCommands(data, size);
}
