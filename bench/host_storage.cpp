// Speed of the host storage on the local disk: loading the user settings, loading full rhythm
// and gesture libraries (256 presets), and creating one preset (dominated by the fsyncs).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "bench_home.hpp"
#include "tonquill/document/document_contract.hpp"
#include "tonquill/host/gesture_preset_library.hpp"
#include "tonquill/host/native_file_system.hpp"
#include "tonquill/host/rhythm_preset_library.hpp"
#include "tonquill/host/user_settings_store.hpp"

namespace tonquill::host {
namespace {

using nlohmann::json;

using bench::BenchHome;

// Times the host storage against one benchmark home that is built on first call and kept for the
// whole process: a user settings load, whole loads of 256-preset rhythm and gesture libraries, and
// single rhythm preset creates. Every benchmark calls benchHome() before it resolves any storage
// path. Each library benchmark first writes its file straight to disk through writeFullLibrary,
// using the definition's makeEntry and schema version, so the timed load reads a known full file.
// The create benchmark rewrites the library untimed, so each timed create sees a bounded library
// size.
std::string const& benchHome() {
    static BenchHome const home;
    return home.path;
}

// One event per step from 0 to 15, each one step long; steps 0, 4, 8 and 12 go to bass and the
// rest to top, and velocity rises from 60 at step 0 to 75 at step 15.
json sixteenStepEvents() {
    json events = json::array();
    for (int step = 0; step < 16; ++step) {
        events.push_back({{"offset", step}, {"duration", 1}, {"part", step % 4 == 0 ? "bass" : "top"},
                          {"velocity", 60 + step}});
    }
    return events;
}

// Takes a new chord's attack and attack orders from the document contract's defaults, so the
// payload follows whatever the contract holds, then forces the attack mode to advanced; at()
// throws if a default key is absent.
json advancedGesture() {
    auto const& defaults = projectDocumentContract().at("defaults").at("gesture");
    json gesture{{"velocity", 100}, {"attack", defaults.at("newChordAttack")},
                 {"attackOrders", defaults.at("newChordAttackOrders")}};
    gesture["attack"]["mode"] = "advanced";
    return gesture;
}

// Writes a library of `count` presets through an in-memory-free path: entries built by the kind.
void writeFullLibrary(PresetLibraryDefinition const& definition, json const& payload, int count) {
    json presets = json::array();
    for (int i = 0; i < count; ++i) {
        char id[40];
        // Each id is the index as eight hex digits before a fixed suffix, so preset 255 gets
        // 000000ff-0000-4000-8000-000000000000 and ids never collide within one library.
        std::snprintf(id, sizeof id, "%08x-0000-4000-8000-000000000000", i);
        presets.push_back(definition.makeEntry(id, "Preset " + std::to_string(i), payload));
    }
    json const library{{"schemaVersion", definition.schemaVersion}, {"presets", presets}};
    std::string const path = presetLibraryPath(definition.fileName);
    // Creates the folder first, since the stream cannot open a file whose parent is missing; the
    // ofstream is a temporary, so it is flushed and closed at the end of the statement.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << library.dump();
}

void BM_LoadUserSettings(benchmark::State& state) {
    benchHome();
    auto const paths = userSettingsPaths();
    // One untimed load first; if it fails the run is skipped instead of timing an error path.
    if (!loadUserSettings(paths).ok) state.SkipWithError("first load failed");
    for (auto _ : state) {
        auto result = loadUserSettings(paths);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_LoadUserSettings)->Unit(benchmark::kMicrosecond);

void BM_LoadFullRhythmLibrary(benchmark::State& state) {
    benchHome();
    // Writes 256 rhythm presets, each a 16-step pattern, before the library object is made.
    writeFullLibrary(rhythmPresetLibraryDefinition(), {{"lengthSteps", 16}, {"events", sixteenStepEvents()}}, 256);
    auto const library = makeRhythmPresetLibrary();
    for (auto _ : state) {
        // Each iteration rereads the whole file; a failed load stops the run with the library's
        // own message.
        auto result = library->load();
        if (!result.ok) state.SkipWithError(result.message.c_str());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_LoadFullRhythmLibrary)->Unit(benchmark::kMillisecond);

void BM_LoadFullGestureLibrary(benchmark::State& state) {
    benchHome();
    writeFullLibrary(gesturePresetLibraryDefinition(), advancedGesture(), 256);
    auto const library = makeGesturePresetLibrary();
    for (auto _ : state) {
        auto result = library->load();
        if (!result.ok) state.SkipWithError(result.message.c_str());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_LoadFullGestureLibrary)->Unit(benchmark::kMillisecond);

// One create into a library of 16 to 144 presets on the local disk: lock, read, validate,
// write, two fsyncs (file and folder), rename and read-back.
void BM_CreateRhythmPreset(benchmark::State& state) {
    benchHome();
    std::string const payload = json{{"lengthSteps", 16}, {"events", sixteenStepEvents()}}.dump();
    auto const library = makeRhythmPresetLibrary();
    // Starting at 128 makes the first iteration write the fresh library before any create is
    // timed.
    int created = 128;
    // Transaction ids t1, t2, … stay unique for the whole run, so no create reuses an earlier
    // transaction.
    std::int64_t transaction = 0;
    for (auto _ : state) {
        // Every 128 creates the library goes back to 16 presets, so a create sees at most 143
        // existing entries; the rewrite is kept out of the timing, and the payload is parsed back
        // to JSON because writeFullLibrary takes json while create takes the string.
        if (created == 128) {
            state.PauseTiming();
            writeFullLibrary(rhythmPresetLibraryDefinition(), json::parse(payload), 16);
            created = 0;
            state.ResumeTiming();
        }
        auto result = library->create("t" + std::to_string(++transaction), "New", payload);
        if (!result.ok) state.SkipWithError(result.message.c_str());
        ++created;
    }
}
// Wall time is used since the cost is disk I/O and fsync waits, which CPU time would not count.
BENCHMARK(BM_CreateRhythmPreset)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tonquill::host
