// The session command run from documents rich in what slots hold (custom rhythms, advanced attacks
// with long orders, gesture edits on every slot), up to the row bound of 128 rows, and from
// progression texts of a hundred kilobytes. Apart from session_commands: a run of one of these
// documents costs up to a hundred runs of a small input under the sanitizers, and mutations of them
// would take most of that target's time.
#include <cstddef>
#include <cstdint>

#include "session_commands_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    return session_commands_harness::runSessionCommands(data, size);
}
