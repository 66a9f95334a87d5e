// Speed of the project document codec on a 128-slot project, and of a one-section change that
// shares every other section.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/document/project_document.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// Starts from the serialised initial document so every other section is valid, and reuses its
// gesture defaults as each chord slot's attack and attack orders.
json makeDocumentJson(int slotCount) {
    json document = projectDocumentToJson(makeInitialProjectDocument());
    json const fullAttack = document["gesture"]["newChordAttack"];
    json const pages = document["gesture"]["newChordAttackOrders"];
    json slots = json::array();
    for (int i = 0; i < slotCount; ++i) {
        // Every eighth slot (i = 7, 15, ...) is a two-beat rest, so 128 slots give 16 rests and
        // 112 identical Am7/G chord slots.
        if (i % 8 == 7) {
            slots.push_back({{"id", "slot-" + std::to_string(i)}, {"type", "rest"}, {"duration", 2.0},
                             {"lockState", "none"}});
            continue;
        }
        slots.push_back({{"id", "slot-" + std::to_string(i)},
                         {"type", "chord"},
                         {"duration", 4.0},
                         {"lockState", "none"},
                         {"chord",
                          {{"original", "Am7/G"}, {"root", "A"}, {"quality", "m7"}, {"symbol", "Am7/G"},
                           {"category", "minor"}, {"roman", "vi7"}, {"degree", 6.0}, {"bassNote", "G"},
                           {"intervals", {0, 3, 7, 10}}}},
                         {"inversion", 1},
                         {"octaveShift", 0},
                         {"voicingStyle", "closed"},
                         {"isAutoVoiced", true},
                         {"velocity", 100},
                         {"attack", fullAttack},
                         {"attackOrders", pages},
                         {"gesturePresetId", nullptr}});
    }
    // Replaces the initial slots wholesale; the input text is a fixed string, not one derived from
    // the slots.
    document["progression"]["slots"] = std::move(slots);
    document["progression"]["input"] = "Am7/G | ...";
    return document;
}

// Times reading from an already parsed JSON value; the text variant below adds json::parse to each
// iteration, so the gap between the two is the cost of parsing text.
void BM_ReadDocument128(benchmark::State& state) {
    json const document = makeDocumentJson(128);
    for (auto _ : state) benchmark::DoNotOptimize(projectDocumentFromJson(document));
}
BENCHMARK(BM_ReadDocument128)->Unit(benchmark::kMicrosecond);

void BM_ReadDocumentText128(benchmark::State& state) {
    std::string const text = makeDocumentJson(128).dump();
    for (auto _ : state) benchmark::DoNotOptimize(projectDocumentFromJson(json::parse(text)));
}
BENCHMARK(BM_ReadDocumentText128)->Unit(benchmark::kMicrosecond);

// The document is read once outside the loop, so only projectDocumentToJson is timed; the text
// variant adds dump() to each iteration.
void BM_WriteDocument128(benchmark::State& state) {
    ProjectDocument const document = projectDocumentFromJson(makeDocumentJson(128));
    for (auto _ : state) benchmark::DoNotOptimize(projectDocumentToJson(document));
}
BENCHMARK(BM_WriteDocument128)->Unit(benchmark::kMicrosecond);

void BM_WriteDocumentText128(benchmark::State& state) {
    ProjectDocument const document = projectDocumentFromJson(makeDocumentJson(128));
    for (auto _ : state) benchmark::DoNotOptimize(projectDocumentToJson(document).dump());
}
BENCHMARK(BM_WriteDocumentText128)->Unit(benchmark::kMicrosecond);

// A key change: one new section, seven shared pointers, no slot copied.
void BM_ChangeKeySection128(benchmark::State& state) {
    // The parent is built once; each iteration copies it, which copies the section pointers rather
    // than the sections themselves.
    ProjectDocument const parent = projectDocumentFromJson(makeDocumentJson(128));
    KeySection const key{"Eb", "minor", "natural", 0, false};
    for (auto _ : state) {
        ProjectDocument child = parent;
        // Only the key section is replaced with a new shared section; the other sections stay
        // shared with the parent.
        child.key = std::make_shared<KeySection const>(key);
        benchmark::DoNotOptimize(child);
        // If copying the document had duplicated the progression, the two pointers would differ
        // and the run is reported as an error rather than a time.
        if (child.progression != parent.progression) state.SkipWithError("progression was copied");
    }
}
// Reported in nanoseconds, since each iteration copies pointers and allocates one small section.
BENCHMARK(BM_ChangeKeySection128)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace tonquill
