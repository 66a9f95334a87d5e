// The per-object mailbox in which the trigger compile worker leaves a finished program for the
// object's main thread. Owned by the host object; written by the worker under its mutex.
#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "performance/trigger_program.hpp"

namespace tonquill {

struct TriggerCompileMailbox {
    std::mutex mutex;                              // guards result and notify
    std::optional<LoweredTriggerProgram> result;   // newest finished compile not yet installed
    std::function<void()> notify;                  // asks the main thread to install; empty once the object goes
};

}  // namespace tonquill
