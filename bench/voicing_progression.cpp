// Cost of voicing whole progressions: 128 slots one by one (the renderer's row limit), 16 chords
// through automatic voice leading cold, with a fresh session, and re-solved with a warm session, and
// 128 rich chords voice-led behind anchors of every size up to a twelve-note manual list.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tonquill/voicing/progression/voicing.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/voicing_shape.hpp"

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
        tonquill::clearVoicingShapeMemo();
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
        // A fresh session does not reach the thread's shape memo.
        tonquill::clearVoicingShapeMemo();
        tonquill::VoicerPortSessionState session;
        tonquill::CoreReply reply = tonquill::compileProgressionVoicings(request, &session);
        expectVoicings(state, reply);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_AutoProgression16AnthemFreshSession)->Unit(benchmark::kMillisecond);

// 128 altered and thirteenth chords in anthem style with bass changes, cold, behind a first slot of
// three kinds: the style's own anchor (six notes), the widest anchor a style generates (nine notes,
// spanning 38) and a twelve-note manual list. A manual list counts as at most nine notes, so the
// last costs about what the second does instead of asking twelve notes of every chord.
void BM_AutoProgression128RichAnchored(benchmark::State& state) {
    constexpr std::array<std::string_view, 8> kRich{"C13#11", "F7alt",   "Bb13b9",   "Eb9#11",
                                                    "Ab13",   "Db7#9b13", "Gb13sus4", "B7b9#11"};
    json slots = json::array();
    for (std::size_t i = 0; i < 128; ++i) {
        slots.push_back({{"chord", std::string(kRich[i % kRich.size()])}, {"style", "anthem"}});
    }
    switch (state.range(0)) {
        case 1:
            slots[0]["chord"] = "C11add13#5b9#9/G";
            slots[0]["inversion"] = 8;
            break;
        case 2:
            slots[0]["manual_midi"] = {36, 40, 43, 46, 50, 54, 57, 60, 64, 67, 70, 74};
            break;
        default:
            break;
    }
    json const request = {{"slots", std::move(slots)},
                          {"key", {{"root", "C"}}},
                          {"auto_voice_lead", true},
                          {"allow_bass_changes", true}};
    for (auto _ : state) {
        state.PauseTiming();
        tonquill::clearVoicerPortCaches();
        tonquill::clearVoicingShapeMemo();
        state.ResumeTiming();
        tonquill::CoreReply reply = tonquill::compileProgressionVoicings(request, nullptr);
        expectVoicings(state, reply);
        benchmark::DoNotOptimize(reply);
    }
    static constexpr std::array<char const*, 3> kLabels{"style anchor", "nine-note anchor", "twelve-note manual"};
    state.SetLabel(kLabels[static_cast<std::size_t>(state.range(0))]);
}
BENCHMARK(BM_AutoProgression128RichAnchored)->ArgName("anchor")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
