// SHA-256 throughput and the cost of the content revisions of typical presets.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tonquill/document/content_revision.hpp"
#include "tonquill/document/document_contract.hpp"
#include "tonquill/document/rhythm_pattern.hpp"
#include "tonquill/document/sha256.hpp"

namespace {

using nlohmann::json;

// Fills the input with the low byte of i * 131 + 7, for example i = 2 gives 269, stored as 13, so
// the data varies from byte to byte and is the same on every run.
void BM_Sha256(benchmark::State& state) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    // The digest buffer is reused by every iteration and passed to DoNotOptimize so the hash
    // cannot be dropped.
    std::array<std::uint8_t, tonquill::kSha256DigestSize> digest{};
    for (auto _ : state) {
        tonquill::sha256(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    // Reports iterations times input size as bytes processed, so the four sizes from 64 bytes to 1
    // MiB show throughput rather than time alone.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(64)->Arg(1024)->Arg(64 * 1024)->Arg(1 << 20);

void BM_GesturePresetRevision(benchmark::State& state) {
    // Takes the velocity, attack and attack orders from the contract's gesture defaults, so the
    // revision is computed over a snapshot of real default values.
    auto const& gesture = tonquill::projectDocumentContract().at("defaults").at("gesture");
    json const snapshot = {{"velocity", 100},
                           {"attack", gesture.at("newChordAttack")},
                           {"attackOrders", gesture.at("newChordAttackOrders")}};
    for (auto _ : state) benchmark::DoNotOptimize(tonquill::presetRevision("Soft Strum", snapshot));
}
BENCHMARK(BM_GesturePresetRevision);

void BM_RhythmPresetRevision(benchmark::State& state) {
    // "bossa" (15 events) is a typical preset; "sixteenth" (48 events) the largest allowed.
    auto const& pattern = tonquill::rhythmPatterns()[static_cast<std::size_t>(state.range(0))];
    // Converts the pattern's events to JSON objects with offset, duration, part and velocity
    // before timing starts, so only rhythmPresetRevision is measured.
    json events = json::array();
    for (auto const& e : pattern.events) {
        events.push_back({{"offset", e.offset}, {"duration", e.duration}, {"part", e.part}, {"velocity", e.velocity}});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(tonquill::rhythmPresetRevision(pattern.name, pattern.lengthSteps, events));
    }
    state.SetLabel(pattern.id);
}
BENCHMARK(BM_RhythmPresetRevision)->Arg(9)->Arg(6);

}  // namespace
