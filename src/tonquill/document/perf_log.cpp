#include "tonquill/document/perf_log.hpp"

#include <mutex>
#include <utility>

namespace tonquill {

namespace {

struct PerfLogState {
    std::mutex mutex;
    bool enabled = false;
    std::vector<std::string> lines;
};

// Constant-initialised: ready before any static initialiser of another file can call in.
constinit PerfLogState gPerfLog;

PerfLogState& perfLogState() { return gPerfLog; }

}  // namespace

void setTonquillPerfLogEnabled(bool enabled) {
    auto& state = perfLogState();
    std::vector<std::string> discarded;
    {
        std::lock_guard lock(state.mutex);
        state.enabled = enabled;
        if (!enabled) discarded.swap(state.lines);
    }
    // The discarded lines are freed outside the lock.
}

bool tonquillPerfLogEnabled() {
    auto& state = perfLogState();
    std::lock_guard lock(state.mutex);
    return state.enabled;
}

void appendTonquillPerfLog(std::string const& line) {
    auto& state = perfLogState();
    std::lock_guard lock(state.mutex);
    if (state.enabled) state.lines.push_back(line);
}

std::vector<std::string> consumeTonquillPerfLog() {
    auto& state = perfLogState();
    std::vector<std::string> taken;
    {
        std::lock_guard lock(state.mutex);
        taken.swap(state.lines);
    }
    return taken;
}

}  // namespace tonquill
