// Cost of voicing whole progressions: 128 slots one by one (the renderer's row limit), and 16 chords
// through automatic voice leading cold, with a fresh session, and re-solved with a warm session.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "voicing/progression_voicing.hpp"
#include "voicing/voicer_port_cache.hpp"
#include "voicing/voicer_port_options.hpp"

namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 16> kChords{
    "Cmaj7", "Am7",  "Dm9",    "G13",  "Em7b5", "A7b9",  "Dm7",  "G7sus4",
    "Fmaj7", "Bb7",  "Ebmaj7", "Ab13", "Dbmaj9", "Gm7/C", "C/E",  "F6/9"};

json progressionRequest(std::size_t slots, bool voiceLead, std::string_view style) {
    static constexpr std::array<std::string_view, 5> kStyles{"closed", "anthem", "split", "guide-color",
                                                             "kenny-barron"};
    json list = json::array();
    for (std::size_t i = 0; i < slots; ++i) {
        std::string_view const slotStyle = style.empty() ? kStyles[i % kStyles.size()] : style;
        list.push_back({{"chord", std::string(kChords[i % kChords.size()])},
                        {"style", std::string(slotStyle)},
                        {"octave", 4},
                        {"inversion", static_cast<int>(i % 3)},
                        {"drop_bass", i % 4 == 0},
                        {"octave_shift", 0}});
    }
    return {{"slots", std::move(list)},
            {"key", {{"root", "C"}, {"mode", "major"}}},
            {"semitone_transpose", 2},
            {"auto_voice_lead", voiceLead},
            {"source", "bench"}};
}

void expectVoicings(benchmark::State& state, tonquill::CoreReply const& reply) {
    if (reply.type != "progression_voicings") state.SkipWithError(reply.payload.dump().c_str());
}

// The plain way over 128 slots of mixed styles; the target is under 2 ms per call.
void BM_PlainProgression128(benchmark::State& state) {
    json const request = progressionRequest(128, false, "");
    for (auto _ : state) {
        tonquill::CoreReply reply = tonquill::compileProgressionVoicings(request, nullptr);
        expectVoicings(state, reply);
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_PlainProgression128)->Unit(benchmark::kMicrosecond);

// 16 chords voice-led with the thread caches emptied before every call.
void BM_AutoProgression16Cold(benchmark::State& state) {
    json const request = progressionRequest(16, true, "closed");
    for (auto _ : state) {
        state.PauseTiming();
        tonquill::clearVoicerPortCaches();
        state.ResumeTiming();
        tonquill::CoreReply reply = tonquill::compileProgressionVoicings(request, nullptr);
        expectVoicings(state, reply);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_AutoProgression16Cold)->Unit(benchmark::kMillisecond);

// 16 chords voice-led with the thread caches left warm from earlier calls.
void BM_AutoProgression16WarmThreadCaches(benchmark::State& state) {
    json const request = progressionRequest(16, true, "closed");
    for (auto _ : state) {
        tonquill::CoreReply reply = tonquill::compileProgressionVoicings(request, nullptr);
        expectVoicings(state, reply);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_AutoProgression16WarmThreadCaches)->Unit(benchmark::kMillisecond);

// A document's session re-solving a progression whose last chord changes on every call, so only the
// unchanged leading chords are taken over.
void BM_AutoProgression16SessionLastChordEdited(benchmark::State& state) {
    json requests[2] = {progressionRequest(16, true, "closed"), progressionRequest(16, true, "closed")};
    requests[1]["slots"][15]["chord"] = "Fm6";
    tonquill::VoicerPortSessionState session;
    std::size_t turn = 0;
    for (auto _ : state) {
        tonquill::CoreReply reply = tonquill::compileProgressionVoicings(requests[turn++ % 2], &session);
        expectVoicings(state, reply);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_AutoProgression16SessionLastChordEdited)->Unit(benchmark::kMillisecond);

// 16 anthem chords (wider voicings, more candidates) voice-led with a fresh session per call.
void BM_AutoProgression16AnthemFreshSession(benchmark::State& state) {
    json const request = progressionRequest(16, true, "anthem");
    for (auto _ : state) {
        tonquill::VoicerPortSessionState session;
        tonquill::CoreReply reply = tonquill::compileProgressionVoicings(request, &session);
        expectVoicings(state, reply);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_AutoProgression16AnthemFreshSession)->Unit(benchmark::kMillisecond);

}  // namespace
