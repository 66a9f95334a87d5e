// Trigger compile of a full 128-slot plan from request to installed program, and one
// "trigger_horizon" of a one-beat window (64 events) from message to queued reply.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "performance_bench_rows.hpp"
#include "tonquill/external/trigger_compile_client.hpp"
#include "tonquill/external/trigger_transport_router.hpp"
#include "tonquill/platform/stand_in_host.hpp"

namespace {

using namespace tonquill;
using nlohmann::json;

// Each iteration times one whole compile. requestCompile starts it, and the wait after it only
// pumps the host's main thread until the program's generation equals the client's. So installation
// has to finish on the main thread, or the wait never ends.
void BM_TriggerCompile128SlotsRequestToInstalled(benchmark::State& state) {
    host::StandInHost host;
    auto program = makeEmptyTriggerProgram();
    auto player = std::make_unique<TriggerProgramPlayer>();
    auto revision = std::make_shared<ResolvedDocumentRevision>();
    // The plan has 128 slots. The revision is shared with the hooks below, so the client compiles
    // this same plan on every iteration.
    revision->plan = std::make_shared<ResolvedPerformancePlan>(bench::densePlan(128, true));
    json const settings = {{"midiTriggersUseRhythm", true}};
    TriggerCompileHooks hooks;
    // The hooks capture revision and settings by reference, so both locals must outlive client.
    hooks.currentRevision = [&] { return revision; };
    hooks.ensureUserSettingsLoaded = [] { return std::optional<std::string>(); };
    hooks.userSettingsJson = [&]() -> json const& { return settings; };
    // Outgoing bridge messages are dropped, so the timing covers compiling and installing but no
    // sending.
    hooks.sendToBridge = [](std::string const&, json const&) {};
    TriggerCompileClient client(host, *program, *player, std::move(hooks));
    for (auto _ : state) {
        client.requestCompile(revision);
        while (program->generation != client.generation()) host.runMainThread();
    }
    // This is checked once after timing, so a compile that never enabled the program marks the run
    // as failed instead of reporting a time.
    if (!program->enabled) state.SkipWithError("the program was not installed");
}
BENCHMARK(BM_TriggerCompile128SlotsRequestToInstalled)->Unit(benchmark::kMillisecond);

void BM_TriggerHorizonOneBeat64Events(benchmark::State& state) {
    host::StandInHost host;
    auto program = makeEmptyTriggerProgram();
    // The program is filled by hand with generation 1, the same generation that every message
    // below carries.
    program->generation = 1;
    program->enabled = true;
    program->phraseLengthBeats = 4.0;
    program->rows[0] = bench::denseRhythmRow(16, 8, 4.0, 0.25);  // 4 hits of 8 notes per beat
    auto player = std::make_unique<TriggerProgramPlayer>();
    // Only the send callback writes this: it records the size of the last reply's events array.
    std::size_t events = 0;
    TriggerTransportRouter router(host, *program, *player,
                                  [&](std::string const&, json const& payload) { events = payload["events"].size(); });
    // This opens playback 9 on row 0, which every horizon message refers to. The shutdown after it
    // drains what this start queued, so the first timed horizon begins with an empty queue.
    router.handle("trigger_start", R"({"transportSchemaVersion":3,"requestId":1,"generation":1,"playback":9,"row":0,"velocity":100,"pageOverride":-1})");
    router.shutdown();
    std::vector<std::string> horizons;
    // The 64 messages are serialized before timing, so building JSON stays out of the measurement.
    // Message n asks for beats n to n+1 with requestId n.
    for (int beat = 1; beat <= 64; ++beat) {
        horizons.push_back(json{{"transportSchemaVersion", 3}, {"requestId", beat}, {"generation", 1}, {"playback", 9},
                                {"fromBeat", beat}, {"throughBeat", beat + 1}, {"pageOverride", -1}}.dump());
    }
    std::size_t next = 0;
    for (auto _ : state) {
        router.handle("trigger_horizon", horizons[next]);
        // This cycles through the windows: after horizons[63], next wraps back to 0.
        next = (next + 1) % horizons.size();
        router.shutdown();  // empties the queue; the reply was built and queued above
    }
    // One untimed horizon is run, and runMainThread then lets its queued reply reach the callback,
    // which sets events for beats 1 to 2.
    router.handle("trigger_horizon", horizons[0]);
    host.runMainThread();
    state.counters["events"] = static_cast<double>(events);
    // Zero means no reply arrived. A one-beat window with 4 hits of 8 notes is not expected to go
    // past 64.
    if (events == 0 || events > 64) state.SkipWithError("unexpected event count");
}
BENCHMARK(BM_TriggerHorizonOneBeat64Events)->Unit(benchmark::kMicrosecond);

}  // namespace
