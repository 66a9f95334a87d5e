// TriggerCompileMailbox: where the compile worker leaves an object's finished trigger program.
// Filled by TriggerCompileWorker on its thread; emptied by TriggerCompileClient on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "tonquill/performance/trigger_program.hpp"

namespace tonquill {

// A finished compile. The generation travels beside the program so that a stale result is
// recognised even when lowering produced no program at all.
struct TriggerCompileResult {
    std::uint64_t generation = 0;
    LoweredTriggerProgram lowered;
};

// One per object, shared with queued jobs through weak pointers. `notify` is called by the
// worker, with `mutex` held, right after it stored a result; an empty notify means the owner
// is going away and results are dropped.
struct TriggerCompileMailbox {
    std::mutex mutex;
    std::optional<TriggerCompileResult> result;
    std::function<void()> notify;
};

}  // namespace tonquill
